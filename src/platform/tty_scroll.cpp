#include "platform/tty_scroll.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace zg {
namespace {

// About what a scroll costs in bytes (region, scroll, region reset), counted as cells to draw.
constexpr int kScrollCost = 16;

// Cells of row y of next that differ from row ys of shown, or from a blank row when ys is out
// of the grid.
int differing(const CellGrid& next, int y, const CellGrid& shown, int ys) {
  const bool blank = ys < 0 || ys >= shown.Height();
  static const Cell empty{};
  int n = 0;
  for (int x = 0; x < next.Width(); ++x) n += !(next.At(x, y) == (blank ? empty : shown.At(x, ys)));
  return n;
}

std::uint64_t rowHash(const CellGrid& g, int y) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (int x = 0; x < g.Width(); ++x) {
    const Cell& c = g.At(x, y);
    mix(c.rune);
    mix(c.style.fg.Hex() | std::uint64_t(c.style.bg.Hex()) << 32);
    mix(c.style.attrs | c.width << 8 | c.marks << 16);
  }
  return h;
}

// The shift most changed rows of next agree on: a row votes for the place of the one changed
// shown row with its content, so that repeated rows (blank ones above all) do not vote. A row
// that does not change cannot be the source of one that does, unless they are repeats.
int likelyShift(const CellGrid& shown, const CellGrid& next, const std::vector<bool>& changed) {
  const int h = next.Height();
  std::vector<std::pair<std::uint64_t, int>> shownRows;
  for (int y = 0; y < h; ++y) {
    if (changed[y]) shownRows.emplace_back(rowHash(shown, y), y);
  }
  std::sort(shownRows.begin(), shownRows.end());
  std::vector<int> votes(2 * h + 1);
  for (int y = 0; y < h; ++y) {
    if (!changed[y]) continue;
    auto [from, to] = std::equal_range(shownRows.begin(), shownRows.end(), std::pair(rowHash(next, y), -1),
                                       [](const auto& a, const auto& b) { return a.first < b.first; });
    if (to - from == 1 && from->second != y && next.RowEquals(y, shown, from->second)) {
      ++votes[from->second - y + h];
    }
  }
  auto best = std::max_element(votes.begin(), votes.end());
  return *best >= 2 ? static_cast<int>(best - votes.begin()) - h : 0;
}

}  // namespace

std::optional<RowScroll> FindScroll(const CellGrid& shown, const CellGrid& next, const std::vector<bool>& changed) {
  const int h = next.Height();
  const int k = likelyShift(shown, next, changed);
  if (k == 0) return std::nullopt;

  // The longest run of rows that the shift brings over exactly.
  int bestA = 0, bestLen = 0;
  for (int y = std::max(0, -k), run = 0; y < std::min(h, h - k); ++y) {
    run = next.RowEquals(y, shown, y + k) ? run + 1 : 0;
    if (run > bestLen) {
      bestLen = run;
      bestA = y - run + 1;
    }
  }
  if (bestLen < 2) return std::nullopt;
  // The band around the run: the rows that move with it and the blank rows that come in.
  auto band = [k](int a, int b) { return k > 0 ? RowScroll{a, b + k, k} : RowScroll{a + k, b, k}; };
  // Cells that no longer need drawing when the band scrolls.
  auto saved = [&](const RowScroll& s) {
    int n = 0;
    for (int y = s.top; y <= s.bottom; ++y) {
      int from = y + k;
      n += differing(next, y, shown, y) -
           differing(next, y, shown, from >= s.top && from <= s.bottom ? from : -1);
    }
    return n;
  };
  // The band grows over neighbouring rows while that saves more: a frame or a scroll bar drawn
  // across the moving rows differs in a cell or two.
  int a = bestA, b = bestA + bestLen - 1;
  int best = saved(band(a, b));
  for (bool grew = true; grew;) {
    grew = false;
    if (a > 0 && a - 1 + k >= 0) {
      if (int n = saved(band(a - 1, b)); n > best) {
        best = n;
        --a;
        grew = true;
      }
    }
    if (b + 1 < h && b + 1 + k < h) {
      if (int n = saved(band(a, b + 1)); n > best) {
        best = n;
        ++b;
        grew = true;
      }
    }
  }
  if (best <= kScrollCost) return std::nullopt;
  return band(a, b);
}

void ApplyScroll(CellGrid& grid, const RowScroll& scroll) {
  const int w = grid.Width();
  auto row = [&](int y) { return &grid.At(0, y); };
  if (scroll.by > 0) {
    for (int y = scroll.top; y + scroll.by <= scroll.bottom; ++y) std::copy_n(row(y + scroll.by), w, row(y));
    for (int y = std::max(scroll.top, scroll.bottom - scroll.by + 1); y <= scroll.bottom; ++y) {
      std::fill_n(row(y), w, Cell{});
    }
  } else {
    for (int y = scroll.bottom; y + scroll.by >= scroll.top; --y) std::copy_n(row(y + scroll.by), w, row(y));
    for (int y = scroll.top; y <= std::min(scroll.bottom, scroll.top - scroll.by - 1); ++y) {
      std::fill_n(row(y), w, Cell{});
    }
  }
}

}  // namespace zg
