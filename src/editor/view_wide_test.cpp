// Wide and combining characters in the editor view: what is drawn, where the cursor stands and
// where clicks land, in display cells.

#include <string>

#include <gtest/gtest.h>

#include "editor/test_support.hpp"

namespace zg::editor {
namespace {

using namespace testing;
using buffer::Position;

// A view 11 cells wide without line numbers: a text area of 10 cells, the scroll bar after it.
std::shared_ptr<View> narrowView(std::string_view text) {
  auto view = ViewOf(text, {0, 0, 11, 3});
  view->SetLineNumbers(false);
  return view;
}

TEST(ViewWide, LinesAreDrawnInTheCellsTheTerminalGivesThem) {
  struct Case {
    const char* name;
    std::string text;
    int col;           // of the cursor
    std::string row;   // the text area's ten cells
    int cursor;        // the cursor's cell
  } cases[] = {
      {"ascii", "abc", 3, "abc       ", 3},
      {"CJK", "日本語x", 4, "日本語x   ", 7},
      {"emoji", "(\"é😀\",x)", 8, "(\"é😀\",x) ", 9},
      {"a combining accent", "cafe\xcc\x81 ok", 8, "cafe\xcc\x81 ok   ", 7},
      {"a tab after a wide character", "日\tx", 3, "日      x ", 9},
      {"a wide character cut by the scroll bar", "abcdefghi日", 0, "abcdefghi ", 0},
      {"the cursor on it brings it in whole", "abcdefghi日", 9, "bcdefghi日", 8},
      {"a wide character cut at the left edge", "ab日本語cdefghij", 13, " cdefghij ", 9},
  };
  for (const Case& c : cases) {
    MemoryScreen screen(11, 3);
    auto view = narrowView(c.text);
    view->Buffer().SetCursor({0, c.col});
    DrawOn(screen, *view);
    EXPECT_EQ(screen.RowText(0, 0, 10), c.row) << c.name;
    EXPECT_EQ(screen.RowText(0, 10, 1), "▲") << c.name << ": the scroll bar stays";
    EXPECT_EQ(std::pair(screen.CursorX(), screen.CursorY()), std::pair(c.cursor, 0)) << c.name;
    EXPECT_EQ(view->CursorScreenPosition(), std::pair(c.cursor, 0)) << c.name;
    EXPECT_EQ(KeyAt(screen, c.cursor, 0), "editor.cursor") << c.name;
    EXPECT_EQ(view->CursorStatus(), "1:" + std::to_string(c.col + 1)) << c.name << ": the status counts runes";
  }
}

TEST(ViewWide, AClickOnEitherHalfOfAWideCharacterLandsBeforeIt) {
  auto view = narrowView("日本x");
  // Far apart in time, so that two clicks at one place are not a double click.
  View::Clock::time_point now{};
  view->SetClock([&now] { return now += std::chrono::seconds(1); });
  struct Case {
    int cell, col;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 3}, {9, 3}};
  for (const Case& c : cases) {
    view->HandleMouse({c.cell, 0, ButtonPrimary, ModNone});
    view->HandleMouse({c.cell, 0, ButtonNone, ModNone});
    EXPECT_EQ(view->Buffer().Cursor(), (Position{0, c.col})) << "cell " << c.cell;
  }
}

// A line far longer than the view, with the cursor at its end: drawn, placed and clicked from
// the measurements kept for it.
TEST(ViewWide, TheEndOfAVeryLongLine) {
  std::string line;
  for (int i = 0; i < 5000; ++i) line += "日";
  auto view = narrowView("top\n" + line + "xyz");
  view->Buffer().SetCursor({1, 5003});
  MemoryScreen screen(11, 3);
  DrawOn(screen, *view);
  EXPECT_EQ(view->Left(), 9994);
  EXPECT_EQ(screen.RowText(1, 0, 10), "日日日xyz ");
  EXPECT_EQ(view->CursorScreenPosition(), std::pair(9, 1));
  view->HandleMouse({1, 1, ButtonPrimary, ModNone});  // the right half of the first 日 shown
  EXPECT_EQ(view->Buffer().Cursor(), (Position{1, 4997}));
}

}  // namespace
}  // namespace zg::editor
