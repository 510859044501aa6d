/*
 * Drives a Screen through its public operations and reads the result back as text, cell styles,
 * cursor position and scrollback. Most tests write known characters first and then apply one
 * operation, so that each surviving, moved or blanked cell can be told apart. Blanks look alike as
 * text, so several tests switch to a coloured style after writing and check which cells took it.
 * The tables hold expected values worked out by hand, while the randomised test compares two
 * screens fed the same input by different write paths.
 */
#include "terminal/screen.hpp"

#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "terminal/screen_text_test.hpp"

namespace zg::terminal {
namespace {

using ::testing::ElementsAre;

// A background colour makes a blank filled in by an operation differ from one left over from
// construction, which has the default style.
const Style Red = Style{}.Background(Color::Palette(1));

// Writes the numbers from up to but not including to, one per row. The carriage return is needed
// because a line feed alone keeps the column. The cursor ends at column 0 of the row after the
// last number, so that row counts towards what has scrolled off.
void writeLines(Screen& s, int from, int to) {
  for (int i = from; i < to; ++i) {
    s.WriteASCII(std::to_string(i));
    s.CarriageReturn();
    s.LineFeed();
  }
}

TEST(Screen, WritingTheLastColumnWrapsOnlyWithTheNextCharacter) {
  Screen s(80, 2);
  s.WriteASCII(std::string(80, 'a'));
  EXPECT_EQ(s.CursorPos(), (Cursor{0, 79}));
  EXPECT_TRUE(s.WrapPending());
  s.WriteRune(U'b');
  EXPECT_EQ(s.CursorPos(), (Cursor{1, 1}));
  EXPECT_EQ(s.CellAt(1, 0).rune, U'b');
  // On the region's bottom row the wrap scrolls.
  s.WriteASCII(std::string(79, 'c'));
  // Row 1 is already full with the b and 79 c's, so this character wraps on the bottom row: the
  // row of a's goes to the scrollback and d starts a fresh row.
  s.WriteRune(U'd');
  EXPECT_THAT(rowsOf(s), ElementsAre("b" + std::string(79, 'c'), "d" + std::string(79, ' ')));
  EXPECT_EQ(s.ScrollbackLen(), 1);

  // Without auto-wrap the cursor stays on the last column, and each further character overwrites
  // the one there.
  Screen off(80, 2);
  off.SetAutoWrap(false);
  off.WriteASCII(std::string(80, 'a'));
  off.WriteRune(U'z');
  EXPECT_EQ(off.CursorPos(), (Cursor{0, 79}));
  EXPECT_EQ(off.CellAt(0, 79).rune, U'z');
  EXPECT_EQ(off.CellAt(1, 0).rune, U' ');
}

// The run-at-a-time path must leave exactly what writing rune by rune leaves.
TEST(Screen, WritingRunsEqualsWritingRunes) {
  // A fixed seed gives the same trials on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int trial = 0; trial < 300; ++trial) {
    int width = 1 + static_cast<int>(rng() % 12);
    // Three rows and a limit of five lines are small enough for pieces of up to 29 characters to
    // scroll the screen and overrun the scrollback, which covers the reuse of its oldest lines
    // too.
    Screen runs(width, 3, 5), runes(width, 3, 5);
    bool wrap = rng() % 4 != 0;
    runs.SetAutoWrap(wrap);
    runes.SetAutoWrap(wrap);
    int col = static_cast<int>(rng() % static_cast<unsigned>(width));
    runs.MoveTo(1, col);
    runes.MoveTo(1, col);
    // The screens are not cleared between pieces, so a later run can start in mid-row or with a
    // wrap pending.
    for (int piece = 0; piece < 4; ++piece) {
      std::string text;
      // The range is '!' to 'z' (33 + 89 = 122): printable ASCII, as WriteASCII requires, and
      // without the space, which would look like an unwritten cell.
      for (unsigned n = rng() % 30; n > 0; --n) text.push_back(static_cast<char>('!' + rng() % 90));
      runs.WriteASCII(text);
      for (char c : text) runes.WriteRune(static_cast<char32_t>(c));
      ASSERT_EQ(rowsOf(runs), rowsOf(runes)) << "width " << width << " wrap " << wrap;
      ASSERT_EQ(runs.CursorPos(), runes.CursorPos());
      ASSERT_EQ(runs.WrapPending(), runes.WrapPending());
      ASSERT_EQ(historyOf(runs), historyOf(runes));
    }
  }
}

TEST(Screen, LineFeedBelowTheRegionNeitherScrollsNorMoves) {
  Screen s(10, 24);
  s.SetScrollRegion(1, 10);
  // The region covers rows 0 to 9, and MoveTo ignores it, so the cursor can be put on the screen's
  // last row, outside the region.
  s.MoveTo(23, 0);
  s.WriteASCII("x");
  s.LineFeed();
  EXPECT_EQ(s.CursorPos(), (Cursor{23, 1}));
  EXPECT_EQ(s.CellAt(23, 0).rune, U'x');
  EXPECT_EQ(s.ScrollbackLen(), 0);
}

TEST(Screen, ScrollingARegionMovesOnlyItsRowsAndKeepsNoHistoryUnlessAtTheTop) {
  Screen s(3, 6);
  for (int r = 0; r < 6; ++r) {
    s.MoveTo(r, 0);
    s.WriteASCII(std::string(1, static_cast<char>('a' + r)));
  }
  s.SetStyle(Red);
  s.SetScrollRegion(2, 5);  // rows 1 to 4
  // Rows 1 to 4 hold b, c, d, e. Moving up by two drops b and c and leaves two blanks in the
  // current style at the bottom. Nothing reaches the scrollback, because the top margin is not row
  // 0.
  s.ScrollUp(2);
  EXPECT_THAT(rowsOf(s), ElementsAre("a  ", "d  ", "e  ", "   ", "   ", "f  "));
  EXPECT_EQ(s.CellAt(3, 1).style, Red);
  EXPECT_EQ(s.ScrollbackLen(), 0);
  s.ScrollDown(1);
  EXPECT_THAT(rowsOf(s), ElementsAre("a  ", "   ", "d  ", "e  ", "   ", "f  "));
  s.ScrollUp(1000000);  // at most the region's height
  EXPECT_THAT(rowsOf(s), ElementsAre("a  ", "   ", "   ", "   ", "   ", "f  "));
  s.ScrollDown(-5);  // negative counts do nothing
  s.ScrollUp(0);
  EXPECT_THAT(rowsOf(s), ElementsAre("a  ", "   ", "   ", "   ", "   ", "f  "));

  // Now the top margin is row 0, so the row that leaves is kept even though the region ends above
  // the screen's last row.
  s.SetScrollRegion(1, 3);
  s.ScrollUp(1);
  EXPECT_THAT(historyOf(s), ElementsAre("a  "));
}

TEST(Screen, ScrollbackKeepsTheLatestLines) {
  Screen s(8, 4);
  // The 2103 numbers and the empty row make 2104 rows. Four stay on screen, so 0 to 2099 scroll
  // off, and the limit of 2000 keeps 100 to 2099.
  writeLines(s, 0, 2103);  // the last feed leaves the cursor on an empty row
  ASSERT_EQ(s.ScrollbackLen(), DefaultScrollback);
  EXPECT_EQ(lineText(s.ScrollbackLine(0)), "100     ");
  EXPECT_EQ(lineText(s.ScrollbackLine(1999)), "2099    ");
  EXPECT_THAT(rowsOf(s), ElementsAre("2100    ", "2101    ", "2102    ", "        "));

  Screen none(8, 2, 0);
  writeLines(none, 0, 10);
  EXPECT_EQ(none.ScrollbackLen(), 0);
}

TEST(Screen, InsertAndDeleteLinesStayInsideTheRegion) {
  Screen s(2, 5);
  for (int r = 0; r < 5; ++r) {
    s.MoveTo(r, 0);
    s.WriteASCII(std::string(1, static_cast<char>('a' + r)));
  }
  s.SetScrollRegion(1, 4);  // rows 0 to 3
  s.MoveTo(1, 1);
  s.WriteRune(U'x');  // leaves wrap pending
  // Rows 1 to 3 move down by two, so bx lands on row 3 while c and d are pushed out. The row below
  // the bottom margin keeps its e.
  s.InsertLines(2);
  EXPECT_THAT(rowsOf(s), ElementsAre("a ", "  ", "  ", "bx", "e "));
  EXPECT_EQ(s.CursorPos(), (Cursor{1, 1}));
  EXPECT_FALSE(s.WrapPending());
  s.DeleteLines(0);  // counts as 1
  EXPECT_THAT(rowsOf(s), ElementsAre("a ", "  ", "bx", "  ", "e "));
  s.DeleteLines(99);
  EXPECT_THAT(rowsOf(s), ElementsAre("a ", "  ", "  ", "  ", "e "));
  s.MoveTo(4, 0);  // outside the region: nothing happens
  s.InsertLines(1);
  EXPECT_THAT(rowsOf(s), ElementsAre("a ", "  ", "  ", "  ", "e "));
  // The region starts at row 0, yet deleted and pushed-out lines are dropped rather than kept as
  // history.
  EXPECT_EQ(s.ScrollbackLen(), 0);
}

TEST(Screen, CharacterOperationsOnTheCursorRow) {
  struct Case {
    const char* name;
    void (Screen::*op)(int);
    int n;
    const char* want;
  } cases[] = {
      {"insert", &Screen::InsertChars, 2, "ab  cdef"},
      {"insert past the end", &Screen::InsertChars, 100, "ab      "},
      {"insert zero is one", &Screen::InsertChars, 0, "ab cdefg"},
      {"delete", &Screen::DeleteChars, 2, "abefgh  "},
      {"delete past the end", &Screen::DeleteChars, 100, "ab      "},
      {"erase", &Screen::EraseChars, 3, "ab   fgh"},
      {"erase negative is one", &Screen::EraseChars, -4, "ab defgh"},
  };
  for (const auto& c : cases) {
    Screen s(8, 1);
    s.WriteASCII("abcdefgh");
    // Set after the text is written, so the letters keep the default style and only cells blanked
    // by the operation turn red.
    s.SetStyle(Red);
    s.MoveTo(0, 2);
    (s.*c.op)(c.n);
    EXPECT_EQ(lineText(s.Row(0)), c.want) << c.name;
    EXPECT_EQ(s.CursorPos(), (Cursor{0, 2})) << c.name;
    for (int col = 0; col < 8; ++col) {
      // The text contains no spaces, so a space here can only come from the operation.
      bool blank = lineText(s.Row(0))[static_cast<std::size_t>(col)] == ' ';
      EXPECT_EQ(s.CellAt(0, col).style, blank ? Red : Style{}) << c.name << " column " << col;
    }
  }
}

TEST(Screen, EraseModes) {
  struct Case {
    bool display;
    int mode;
    std::vector<std::string> want;
  } cases[] = {
      {true, EraseToEnd, {"abcd", "e   ", "    "}},
      {true, EraseToStart, {"    ", "  gh", "ijkl"}},
      {true, EraseAll, {"    ", "    ", "    "}},
      {true, 7, {"abcd", "efgh", "ijkl"}},
      {false, EraseToEnd, {"abcd", "e   ", "ijkl"}},
      {false, EraseToStart, {"abcd", "  gh", "ijkl"}},
      {false, EraseAll, {"abcd", "    ", "ijkl"}},
  };
  for (const auto& c : cases) {
    Screen s(4, 3);
    // Twelve letters fill the 4 by 3 grid exactly by wrapping. The last wrap stays pending, so
    // nothing scrolls. The cursor's own cell, the f, is erased both towards the end and towards
    // the start.
    s.WriteASCII("abcdefghijkl");
    s.SetStyle(Red);
    s.MoveTo(1, 1);
    if (c.display) {
      s.EraseDisplay(c.mode);
    } else {
      s.EraseLine(c.mode);
    }
    EXPECT_EQ(rowsOf(s), c.want) << c.display << " " << c.mode;
    EXPECT_EQ(s.CursorPos(), (Cursor{1, 1}));
    for (int r = 0; r < 3; ++r) {
      for (int col = 0; col < 4; ++col) {
        if (s.CellAt(r, col).rune == U' ') {
          EXPECT_EQ(s.CellAt(r, col).style, Red) << r << "," << col;
        }
      }
    }
  }
}

TEST(Screen, ScrollRegionRules) {
  struct Case {
    int top, bottom;
    int wantTop, wantBottom;  // -1: unchanged
  } cases[] = {
      {0, 0, 0, 9},      // both defaults: the whole screen
      {3, 6, 2, 5},
      {3, 0, 2, 9},      // bottom defaults to the last row
      {6, 3, 5, 9},      // bottom not below the top: the last row
      {10, 10, -1, -1},  // top on the last row: no region
      {-5, 4, 0, 3},     // clamped
      {2, 99999, 1, 9},
  };
  for (const auto& c : cases) {
    Screen s(2, 10);
    // Starting from a region other than the whole screen shows whether a request was ignored or
    // reset the margins.
    s.SetScrollRegion(5, 8);  // a previous region, rows 4 to 7
    s.MoveTo(9, 1);
    s.SetScrollRegion(c.top, c.bottom);
    int top = c.wantTop < 0 ? 4 : c.wantTop;
    int bottom = c.wantBottom < 0 ? 7 : c.wantBottom;
    // An accepted region homes the cursor; an ignored one leaves it where it was.
    EXPECT_EQ(s.CursorPos(), c.wantTop < 0 ? (Cursor{9, 1}) : (Cursor{0, 0})) << c.top << ";" << c.bottom;
    // Mark every row, scroll once and see which rows moved.
    for (int r = 0; r < 10; ++r) {
      s.MoveTo(r, 0);
      s.WriteRune(static_cast<char32_t>('0' + r));
    }
    s.ScrollUp(1);
    for (int r = 0; r < 10; ++r) {
      // With rows 2 to 5 as the region, row 2 shows 3, row 5 is blank, and rows 1 and 6 keep their
      // own digits.
      char32_t want = r < top || r > bottom ? '0' + r : r == bottom ? ' ' : '0' + r + 1;
      EXPECT_EQ(s.CellAt(r, 0).rune, want) << c.top << ";" << c.bottom << " row " << r;
    }
  }
}

TEST(Screen, CursorMovementClampsAndClearsWrapPending) {
  Screen s(5, 3);
  s.MoveBy(-7, 99);
  EXPECT_EQ(s.CursorPos(), (Cursor{0, 4}));
  s.MoveTo(1, 2);
  // Adding the largest int to row 1 would overflow, so the clamping has to cope with the full
  // range of int. The second argument is the smallest int, written as a difference because
  // 2147483648 does not fit in an int.
  s.MoveBy(2147483647, -2147483647 - 1);
  EXPECT_EQ(s.CursorPos(), (Cursor{2, 0}));
  s.Tab();
  EXPECT_EQ(s.CursorPos(), (Cursor{2, 4}));  // the next stop is past the last column
  s.WriteRune(U'x');
  ASSERT_TRUE(s.WrapPending());
  s.Backspace();
  EXPECT_EQ(s.CursorPos(), (Cursor{2, 3}));
  EXPECT_FALSE(s.WrapPending());
  s.MoveTo(0, 0);
  s.ReverseLineFeed();  // on the region's top: scrolls down
  EXPECT_EQ(s.CellAt(0, 4).rune, U' ');
  EXPECT_EQ(s.CellAt(2, 4), (Cell{U' ', Style{}}));  // the x was pushed out at the bottom
}

TEST(Screen, SavedCursorIsClampedOnRestore) {
  Screen s(10, 10);
  Style bold = Style{}.With(AttrBold);
  s.SetStyle(bold);
  s.MoveTo(8, 9);
  s.SaveCursor();
  s.SetStyle(Style{});
  // The saved position (8, 9) now lies outside the 5 by 5 grid, so restoring it unclamped would
  // put the cursor on a row that does not exist.
  s.Resize(5, 5);
  s.RestoreCursor();
  EXPECT_EQ(s.CursorPos(), (Cursor{4, 4}));
  EXPECT_EQ(s.CurrentStyle(), bold);
}

TEST(Screen, AlternateScreenLeavesNoTraceOnTheMainScreen) {
  Screen s(6, 3);
  Style green = Style{}.Foreground(Color::Palette(2));
  s.SetStyle(green);
  // Five numbers on three rows send 0, 1 and 2 to the scrollback, so there is history to compare
  // after the switch back.
  writeLines(s, 0, 5);
  s.WriteASCII("abc");
  auto rows = rowsOf(s);
  auto history = historyOf(s);

  s.SetStyle(Red);
  s.UseAlternate(true);
  EXPECT_TRUE(s.Alternate());
  EXPECT_THAT(rowsOf(s), ElementsAre("      ", "      ", "      "));
  EXPECT_EQ(s.CursorPos(), (Cursor{2, 3}));  // switching moves nothing, as in xterm
  EXPECT_EQ(s.ScrollbackLen(), 0);
  s.UseAlternate(true);  // already shown: nothing happens
  writeLines(s, 100, 120);  // scrolling here keeps no history
  s.UseAlternate(false);

  EXPECT_FALSE(s.Alternate());
  EXPECT_EQ(rowsOf(s), rows);
  EXPECT_EQ(historyOf(s), history);
  EXPECT_EQ(s.CellAt(2, 0).style, green);
  // The alternate screen keeps what it showed until a program clears it.
  s.UseAlternate(true);
  EXPECT_THAT(rowsOf(s), ElementsAre("118   ", "119   ", "      "));
}

TEST(Screen, ResizeDropsRowsFromTheBottomFirst) {
  struct Case {
    int cursorRow;
    int wantHistory;  // rows that went to the scrollback
    int wantCursorRow;
  } cases[] = {{5, 0, 5}, {20, 11, 9}, {23, 14, 9}};
  // Going from 24 to 10 rows removes 14. Rows below the cursor go first, and only what is still
  // too many leaves at the top. With the cursor on row 20, rows 21 to 23 are dropped and 0 to 10
  // go to the scrollback, which puts the cursor on row 9.
  for (const auto& c : cases) {
    Screen s(4, 24);
    for (int r = 0; r < 24; ++r) {
      s.MoveTo(r, 0);
      s.WriteASCII(std::to_string(r));
    }
    s.MoveTo(c.cursorRow, 1);
    s.Resize(4, 10);
    EXPECT_EQ(s.ScrollbackLen(), c.wantHistory) << c.cursorRow;
    EXPECT_EQ(s.CursorPos(), (Cursor{c.wantCursorRow, 1})) << c.cursorRow;
    for (int r = 0; r < 10; ++r) {
      EXPECT_EQ(lineText(s.Row(r)), fmt::format("{:<4}", r + c.wantHistory)) << c.cursorRow;
    }
    if (c.wantHistory > 0) {
      EXPECT_EQ(lineText(s.ScrollbackLine(c.wantHistory - 1)), fmt::format("{:<4}", c.wantHistory - 1));
    }
  }
}

TEST(Screen, ResizeCutsAndPadsRows) {
  Screen s(6, 2);
  s.WriteASCII("abcdefgh");
  s.Resize(3, 3);
  EXPECT_THAT(rowsOf(s), ElementsAre("abc", "gh ", "   "));
  s.SetStyle(Red);
  s.Resize(5, 3);
  // The letters cut off at width 3 do not come back when the row widens again.
  EXPECT_THAT(rowsOf(s), ElementsAre("abc  ", "gh   ", "     "));
  EXPECT_EQ(s.CellAt(1, 2).style, Style{});  // an old blank keeps its style
  EXPECT_EQ(s.CellAt(1, 3).style, Red);      // new columns are blanks in the current style
  EXPECT_EQ(s.CellAt(2, 0).style, Style{});
  EXPECT_EQ(s.CellAt(2, 4).style, Red);
  // Rows dropped to keep the cursor's row are re-made at the new width for the scrollback.
  s.Resize(0, -4);
  // Sizes below 1 become 1. The cursor is on row 1, so that row stays and the one above it goes to
  // the scrollback.
  EXPECT_EQ(s.Size(), (std::pair{1, 1}));
  EXPECT_THAT(rowsOf(s), ElementsAre("g"));
  EXPECT_THAT(historyOf(s), ElementsAre("a"));

  // Lines already in the scrollback keep the width they had when they left.
  Screen t(5, 1);
  t.WriteASCII("abcde");
  t.LineFeed();
  t.Resize(2, 1);
  EXPECT_THAT(historyOf(t), ElementsAre("abcde"));
}

TEST(Screen, ResizeOnTheAlternateScreenAlsoRemakesTheMainScreen) {
  Screen s(6, 4);
  s.WriteASCII("abcdef123");
  s.MoveTo(3, 5);
  s.UseAlternate(true);
  s.MoveTo(3, 0);
  s.Resize(4, 2);
  EXPECT_EQ(s.ScrollbackLen(), 0);
  EXPECT_EQ(s.CursorPos(), (Cursor{1, 0}));
  s.UseAlternate(false);
  // The hidden main screen loses rows from the bottom only: its first two stay although the cursor
  // was on row 3, and none go to the scrollback.
  EXPECT_THAT(rowsOf(s), ElementsAre("abcd", "123 "));
  EXPECT_EQ(s.CursorPos(), (Cursor{1, 0}));
  EXPECT_EQ(s.ScrollbackLen(), 0);
}

TEST(Screen, ResetClearsEverythingButTheScrollbackLimit) {
  Screen s(4, 2, 3);
  writeLines(s, 0, 5);
  s.SetStyle(Red);
  // Fills the main screen's slot with a red style, which would reappear at the restore below if
  // the reset left the slot alone.
  s.SaveCursor();
  s.SetAutoWrap(false);
  s.SetCursorVisible(false);
  s.SetApplicationCursor(true);
  s.UseAlternate(true);
  s.Reset();
  EXPECT_FALSE(s.Alternate());
  EXPECT_THAT(rowsOf(s), ElementsAre("    ", "    "));
  EXPECT_EQ(s.CellAt(0, 0).style, Style{});
  EXPECT_EQ(s.ScrollbackLen(), 0);
  EXPECT_EQ(s.CursorPos(), (Cursor{0, 0}));
  EXPECT_TRUE(s.AutoWrap());
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_FALSE(s.ApplicationCursor());
  // Moving away from the corner first makes the restored (0, 0) distinguishable from a restore
  // that does nothing.
  s.MoveTo(1, 1);
  s.RestoreCursor();
  EXPECT_EQ(s.CursorPos(), (Cursor{0, 0}));
  EXPECT_EQ(s.CurrentStyle(), Style{});
  // Nine lines scroll off the two-row screen, enough to show that the limit of three outlived the
  // reset.
  writeLines(s, 0, 10);
  EXPECT_EQ(s.ScrollbackLen(), 3);
}

}  // namespace
}  // namespace zg::terminal
