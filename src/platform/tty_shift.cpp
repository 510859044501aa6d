#include "platform/tty_shift.hpp"

#include <algorithm>

namespace zg {
namespace {

// Shifts by more cells than this are not looked for: a typed or deleted character, a tab, a
// word deleted at once.
constexpr int kMaxShift = 32;
// Fewer cells moved cannot pay for the sequences.
constexpr int kMinMoved = 4;

}  // namespace

bool LooksSame(const Cell& a, const Cell& b, ColorMode mode) {
  if (a == b) return true;
  return PlainBlank(a) && PlainBlank(b) &&
         (a.style.bg == b.style.bg || ColorFor(mode, a.style.bg) == ColorFor(mode, b.style.bg));
}

std::optional<RowShift> FindShift(std::span<const Cell> shown, std::span<const Cell> next,
                                  std::span<const int> starts, ColorMode mode) {
  const int w = static_cast<int>(next.size());
  int a = 0;
  while (a < w && LooksSame(shown[a], next[a], mode)) ++a;
  int b = w - 1;
  while (b > a && LooksSame(shown[b], next[b], mode)) --b;
  if (a >= b) return std::nullopt;
  auto whole = [&](int x) { return x >= w || starts[x] == x; };
  // Each sequence leaves whole characters: none is cut where cells go in or out.
  auto keepsCharactersWhole = [&](const RowShift& s) {
    const int n = std::abs(s.by);
    if (!whole(s.at)) return false;
    if (s.by > 0) return s.end < w ? whole(s.end - n) && whole(s.end) : whole(w - n);
    return whole(s.at + n) && whole(s.end);
  };
  std::optional<RowShift> best;
  int bestMoved = kMinMoved - 1;
  auto consider = [&](int n, int run, bool inserted) {
    // The part ends where the cells stop coming over, or after the last cell that differs.
    const int end = std::min(a + n + run, b + 1);
    RowShift s{a, end, inserted ? n : -n};
    if (end - a - n > bestMoved && keepsCharactersWhole(s)) {
      best = s;
      bestMoved = end - a - n;
    }
  };
  for (int n = 1; n <= kMaxShift && a + n + kMinMoved <= b + 1; ++n) {
    int run = 0;  // inserted at a: next[x] shows shown[x - n]
    while (a + n + run < w && LooksSame(shown[a + run], next[a + n + run], mode)) ++run;
    consider(n, run, true);
    run = 0;  // deleted at a: next[x] shows shown[x + n]
    while (a + n + run < w && LooksSame(shown[a + n + run], next[a + run], mode)) ++run;
    consider(n, run, false);
  }
  return best;
}

void InsertCells(std::span<Cell> row, int x, int n, const Cell& blank) {
  std::copy_backward(row.begin() + x, row.end() - n, row.end());
  std::fill_n(row.begin() + x, n, blank);
}

void DeleteCells(std::span<Cell> row, int x, int n, const Cell& blank) {
  std::copy(row.begin() + x + n, row.end(), row.begin() + x);
  std::fill(row.end() - n, row.end(), blank);
}

}  // namespace zg
