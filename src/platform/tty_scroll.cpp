#include "platform/tty_scroll.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace zg {
namespace {

// About what a scroll costs in bytes (region, scroll, region reset).
constexpr int kScrollCost = 16;
// Rows that only resemble the rows they replace are worth a search once many rows change, and
// are left in more pieces to draw than rows that came over exactly: a margin against that.
constexpr int kResemblingRows = 8;
constexpr int kResemblanceCost = 64;

// About the bytes that drawing row y of next takes over row ys of shown (a blank row when ys is
// out of the grid), as the renderer draws it: the characters that differ, short gaps between
// them written again, a move to each longer run of them, a pen change where the style changes,
// and long runs of blanks erased in one go.
int drawCost(const CellGrid& next, int y, const CellGrid& shown, int ys) {
  constexpr int kMove = 6, kPen = 6, kGap = 4, kErased = 4;
  const bool blank = ys < 0 || ys >= shown.Height();
  static const Cell empty{};
  int n = 0, blanks = 0;
  const Style* pen = nullptr;
  for (int x = 0, last = -kGap - 1; x < next.Width(); ++x) {
    const Cell& c = next.At(x, y);
    if (c == (blank ? empty : shown.At(x, ys))) continue;
    if (x - last > kGap) {
      n += kMove;
      blanks = 0;
    } else {
      n += x - last - 1;
    }
    last = x;
    const bool isBlank = c.rune == ' ' && c.style.attrs == 0;
    blanks = isBlank ? blanks + 1 : 0;
    if (blanks <= kErased) ++n;
    if (!pen || (isBlank ? pen->bg != c.style.bg : !(*pen == c.style))) {
      n += kPen;
      pen = &c.style;
    }
  }
  return n;
}

// A row's cells hashed as the bytes RowEquals compares.
std::uint64_t rowHash(const CellGrid& g, int y) {
  const auto* bytes = reinterpret_cast<const char*>(&g.At(0, y));
  return std::hash<std::string_view>{}(std::string_view(bytes, sizeof(Cell) * static_cast<std::size_t>(g.Width())));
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

// The band of a shift by k around rows a..b that the shift brings over: those rows and the
// blank rows that come in.
RowScroll band(int a, int b, int k) { return k > 0 ? RowScroll{a, b + k, k} : RowScroll{a + k, b, k}; }

// What drawing next costs less when the band scrolls, in drawCost's bytes.
int saved(const CellGrid& shown, const CellGrid& next, const RowScroll& s) {
  int n = 0;
  for (int y = s.top; y <= s.bottom; ++y) {
    int from = y + s.by;
    n += drawCost(next, y, shown, y) - drawCost(next, y, shown, from >= s.top && from <= s.bottom ? from : -1);
  }
  return n;
}

// What row y of next costs less to draw when it comes from row `from` of shown (a blank row when
// from is -1) rather than staying where it is.
int gain(const CellGrid& shown, const CellGrid& next, int y, int from) {
  return drawCost(next, y, shown, y) - drawCost(next, y, shown, from);
}

// The band around rows a..b grows over neighbouring rows while that saves more: a frame or a
// scroll bar drawn across the moving rows differs in a cell or two. Gives the band and what it
// saves. A step counts only the rows it changes: on the side the rows move away from, one more
// row comes over; on the other, a row that a blank came into is brought over instead, and the
// blank comes into the next row out.
std::pair<RowScroll, int> grow(const CellGrid& shown, const CellGrid& next, int a, int b, int k) {
  const int h = next.Height();
  auto over = [&](int y) { return gain(shown, next, y, y + k); };
  auto instead = [&](int y) { return over(y) - gain(shown, next, y, -1) + gain(shown, next, y + k, -1); };
  int best = saved(shown, next, band(a, b, k));
  for (bool grew = true; grew;) {
    grew = false;
    if (a > 0 && a - 1 + k >= 0) {
      if (int n = best + (k > 0 ? over(a - 1) : instead(a - 1)); n > best) {
        best = n;
        --a;
        grew = true;
      }
    }
    if (b + 1 < h && b + 1 + k < h) {
      if (int n = best + (k > 0 ? instead(b + 1) : over(b + 1)); n > best) {
        best = n;
        ++b;
        grew = true;
      }
    }
  }
  return {band(a, b, k), best};
}

// When no rows came over exactly (a page down, say), rows often still resemble rows shown a few
// rows away: the same indentation, keywords and punctuation, other names and numbers. For each
// small shift, the rows that gain by it most, taken together.
std::pair<RowScroll, int> likeliestResemblance(const CellGrid& shown, const CellGrid& next,
                                               const std::vector<bool>& changed, int worthIt) {
  constexpr int kMaxShift = 8, kSample = 8;
  const int h = next.Height();
  std::vector<int> inPlace(h);
  for (int y = 0; y < h; ++y) inPlace[y] = changed[y] ? drawCost(next, y, shown, y) : 0;
  std::pair<RowScroll, int> best{RowScroll{}, 0};
  for (int k = -kMaxShift; k <= kMaxShift; ++k) {
    const int from = std::max(0, -k), to = std::min(h, h - k);
    if (k == 0 || to - from < 2) continue;
    // The contiguous rows whose cost shrinks the most (Kadane's maximum sum), first over every
    // few rows only: most shifts bring nothing alike.
    auto bestRun = [&](int step, int& a, int& b) {
      int sum = 0, start = from, top = 0;
      for (int y = from; y < to; y += step) {
        if (sum <= 0) {
          sum = 0;
          start = y;
        }
        sum += inPlace[y] - drawCost(next, y, shown, y + k);
        if (sum > top) {
          top = sum;
          a = start;
          b = y;
        }
      }
      return top;
    };
    int a = 0, b = -1;
    if (bestRun(kSample, a, b) * kSample <= worthIt || bestRun(1, a, b) <= worthIt || b - a + 1 < 2) continue;
    if (auto candidate = grow(shown, next, a, b, k); candidate.second > best.second) best = candidate;
  }
  return best;
}

}  // namespace

std::optional<RowScroll> FindScroll(const CellGrid& shown, const CellGrid& next, const std::vector<bool>& changed) {
  const int h = next.Height();
  const int k = likelyShift(shown, next, changed);
  std::pair<RowScroll, int> best{RowScroll{}, 0};
  if (k != 0) {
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
    best = grow(shown, next, bestA, bestA + bestLen - 1, k);
  } else if (std::count(changed.begin(), changed.end(), true) >= kResemblingRows) {
    best = likeliestResemblance(shown, next, changed, kScrollCost + kResemblanceCost);
    best.second -= kResemblanceCost;
  }
  if (best.second <= kScrollCost) return std::nullopt;
  return best.first;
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
