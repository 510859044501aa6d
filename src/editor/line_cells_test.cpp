#include "editor/line_cells.hpp"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/unicode.hpp"

namespace zg::editor {
namespace {

// Long lines answer from their checkpoints exactly as a walk from the line's start would, and
// keep doing so as edits change and move them.
TEST(LineCells, LongLinesAnswerAsAWalkFromTheStartWould) {
  std::mt19937 rng(3);
  const char* pieces[] = {"a", "\t", "日", "\xf0\x9f\x98\x80", "\xcc\x81", "bc", "\x01"};
  std::string line;
  while (unicode::RuneCount(line) < 3 * LineCells::checkpointEvery + LineCells::longLine) {
    line += pieces[rng() % std::size(pieces)];
  }
  buffer::Buffer buf;
  buf.SetText("short\t日\n" + line + "\n" + line);
  LineCells cells;

  auto check = [&](int ln) {
    std::u32string runes = buf.LineRunes(ln);
    const int n = static_cast<int>(runes.size());
    std::vector<int> start(runes.size() + 1);
    for (int i = 0, cell = 0; i <= n; ++i) {
      start[i] = cell;
      if (i < n) cell += runes[i] == U'\t' ? 8 - cell % 8 : unicode::DisplayWidth(runes[i]);
    }
    ASSERT_EQ(cells.Width(buf, ln), start[n]) << "line " << ln;
    for (int k = 0; k < 200; ++k) {
      int col = static_cast<int>(rng() % (n + 1));
      ASSERT_EQ(cells.Column(buf, ln, col), start[col]) << "line " << ln << " col " << col;
    }
    for (int k = 0; k < 200; ++k) {
      int cell = static_cast<int>(rng() % (start[n] + 4));
      int want = 0;
      while (want < n && start[want + 1] <= cell) ++want;
      ASSERT_EQ(cells.RuneAt(buf, ln, cell), want) << "line " << ln << " cell " << cell;
    }
  };
  check(0);
  check(1);
  check(2);
  buf.ReplaceRange({1, 0}, {1, 0}, "\t日");  // every later rune of line 1 moves
  check(1);
  check(2);
  buf.ReplaceRange({0, 0}, {0, 0}, "new\n");  // the long lines move down a line
  check(2);
  check(3);
  buf.ReplaceRange({3, 5}, {3, 9}, "x");
  check(3);
  ASSERT_TRUE(buf.Undo());
  check(3);
  // Edits announced with the runes they replace measure only those.
  cells.Edit(buf, 3, 5000, 5000, [&] { buf.ReplaceRange({3, 5000}, {3, 5000}, "日\t"); });
  check(3);
  cells.Edit(buf, 3, 2047, 2049, [&] { buf.ReplaceRange({3, 2047}, {3, 2049}, ""); });
  check(3);
  cells.Edit(buf, 3, 0, 1024, [&] { buf.ReplaceRange({3, 0}, {3, 1024}, ""); });  // up to a checkpoint
  check(3);
  cells.Edit(buf, 2, 100, 100, [&] { buf.ReplaceRange({2, 100}, {3, 10}, ""); });  // more than the line
  check(2);
  cells.Edit(buf, 2, 3000, 3000, [] {});  // nothing at all
  check(2);
  // Typing, deleting and pasting anywhere in the line, with and without tabs after the edit.
  const char* typed[] = {"a", "日", "\t", "\xcc\x81", "xy\tz", ""};
  for (int k = 0; k < 300; ++k) {
    const int n = buf.LineLen(2);
    const int from = static_cast<int>(rng() % (n + 1)), to = std::min(n, from + static_cast<int>(rng() % 3));
    const std::string text = k % 50 == 49 ? std::string(3000, 'p') : typed[rng() % std::size(typed)];
    cells.Edit(buf, 2, from, to, [&] { buf.ReplaceRange({2, from}, {2, to}, text); });
    if (k % 10 == 0) check(2);
  }
  check(2);
  buf.SetText("x");  // nothing of the old text is left
  check(0);
}

}  // namespace
}  // namespace zg::editor
