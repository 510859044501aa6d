/*
 * Checks the rectangle arithmetic and the clipped drawing built on it by painting onto a small
 * MemoryScreen and reading back its rows, cells and cursor. Several tests narrow a root painter
 * with Sub and draw past its edges, so that both what appears and what stays untouched is
 * compared. Cases with many inputs sit in tables whose loops name the failing input.
 */
#include "ui/painter.hpp"

#include <gtest/gtest.h>

#include "platform/unicode.hpp"
#include "ui/draw.hpp"
#include "ui/test_support.hpp"

namespace zg::ui {
namespace {

using namespace testing;

const Style red{Color::Palette(1), Color::Palette(2)};
const Style blue{Color::Palette(4), Color::Palette(5)};

// Touching rectangles share no cell, since Right() is one past the last column: {0, 0, 3, 3} ends
// before column 3, where {3, 0, 3, 3} starts.
TEST(Rect, Operations) {
  struct Case {
    const char* name;
    Rect got, want;
  } cases[] = {
      {"intersect overlapping", Rect{0, 0, 10, 5}.Intersect({4, 2, 10, 10}), {4, 2, 6, 3}},
      {"intersect disjoint keeps the larger corner", Rect{0, 0, 3, 3}.Intersect({5, 1, 2, 2}),
       {5, 1, 0, 0}},
      {"intersect touching edges", Rect{0, 0, 3, 3}.Intersect({3, 0, 3, 3}), {3, 0, 0, 0}},
      {"inset", Rect{2, 3, 10, 6}.Inset(1, 1), {3, 4, 8, 4}},
      {"move", Rect{2, 3, 10, 6}.Move(-4, 1), {-2, 4, 10, 6}},
      {"centred", Rect{0, 0, 10, 4}.CenteredIn({0, 1, 80, 23}), {35, 10, 10, 4}},
      {"centred, larger than outer", Rect{0, 0, 13, 9}.CenteredIn({0, 0, 10, 4}), {-1, -2, 13, 9}},
      {"clamp inside", Rect{70, 20, 20, 10}.ClampInto({0, 1, 80, 23}), {60, 14, 20, 10}},
      {"clamp larger than outer", Rect{-5, 9, 100, 50}.ClampInto({0, 1, 80, 23}), {0, 1, 80, 23}},
      {"clamp left of outer", Rect{-5, 0, 10, 3}.ClampInto({0, 1, 80, 23}), {0, 1, 10, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;

  Rect r{2, 3, 4, 2};
  EXPECT_EQ(r.Right(), 6);
  EXPECT_EQ(r.Bottom(), 5);
  EXPECT_TRUE(r.Contains(2, 3));
  EXPECT_TRUE(r.Contains(5, 4));
  EXPECT_FALSE(r.Contains(6, 4));
  EXPECT_FALSE(r.Contains(5, 5));
  EXPECT_FALSE(r.IsEmpty());
  EXPECT_TRUE((Rect{0, 0, 0, 5}).IsEmpty());
  EXPECT_TRUE((Rect{0, 0, 5, -1}).IsEmpty());
}

TEST(Painter, SubUsesScreenCoordinatesAndOnlyNarrowsTheClip) {
  MemoryScreen screen(20, 6);
  Painter root(screen);
  EXPECT_EQ(root.Size(), (Rect{0, 0, 20, 6}));

  Painter outer = root.Sub({2, 1, 10, 3});
  EXPECT_EQ(outer.Size(), (Rect{0, 0, 10, 3}));
  // The inner rectangle is in screen coordinates, not relative to outer, and reaches past it.
  Painter inner = outer.Sub({8, 2, 10, 3});
  // Outer covers columns 2 to 11 and rows 1 to 3, so from (8, 2) only four columns and two rows
  // remain of the ten by three asked for.
  EXPECT_EQ(inner.Clip(), (Rect{8, 2, 4, 2}));
  inner.Text(0, 0, std::u32string_view(U"abcdefgh"), red);
  inner.Text(0, 1, std::u32string_view(U"ijkl"), red);
  inner.Text(0, 2, std::u32string_view(U"mnop"), red);
  EXPECT_EQ(screen.RowText(2), "        abcd        ");
  EXPECT_EQ(screen.RowText(3), "        ijkl        ");
  EXPECT_EQ(screen.RowText(4), std::string(20, ' '));
  // Screen column 7 lies inside outer but left of inner's clip, so the cell must keep its default.
  inner.SetCell(-1, 0, U'x', red);
  EXPECT_EQ(screen.GetCell(7, 2), Cell{});
}

TEST(Painter, SubOutsideTheClipWritesNothingAndHidesTheCursor) {
  MemoryScreen screen(10, 4);
  Painter root(screen);
  // The cursor is shown first so that its absence later proves the clipped ShowCursor hid it.
  screen.ShowCursor(1, 1);
  // The first clip ends before column 5 and row 2, the second starts at (6, 3), so nothing is left
  // to draw in.
  Painter off = root.Sub({0, 0, 5, 2}).Sub({6, 3, 3, 3});
  EXPECT_TRUE(off.Clip().IsEmpty());
  off.Fill({0, 0, 3, 3}, U'#', red);
  off.Text(0, 0, std::u32string_view(U"xyz"), red);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(screen.RowText(y), std::string(10, ' '));
  off.ShowCursor(0, 0);
  EXPECT_FALSE(screen.CursorVisible());

  root.Sub({3, 1, 4, 2}).ShowCursor(1, 1);
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(screen.CursorX(), 4);
  EXPECT_EQ(screen.CursorY(), 2);
}

TEST(Painter, CellAtAndShadeStayInsideTheClip) {
  MemoryScreen screen(6, 3);
  Painter root(screen);
  root.Text(0, 0, std::u32string_view(U"abcdef"), red);
  Painter p = root.Sub({2, 0, 3, 3});
  EXPECT_EQ(p.CellAt(0, 0), (Cell{U'c', red}));
  EXPECT_EQ(p.CellAt(3, 0), Cell{}) << "outside the clip: a space in the default style";
  EXPECT_EQ(p.CellAt(-1, 0), Cell{});

  // The origin moves this to columns 0 to 9 and the clip leaves columns 2 to 4 of it, so b and f
  // on either side must stay red.
  p.Shade({-2, 0, 10, 10}, blue);
  EXPECT_EQ(screen.RowText(0), "abcdef") << "the runes stay";
  EXPECT_EQ(screen.GetCell(1, 0).style, red);
  EXPECT_EQ(screen.GetCell(2, 0).style, blue);
  EXPECT_EQ(screen.GetCell(4, 0).style, blue);
  EXPECT_EQ(screen.GetCell(5, 0).style, red);
  EXPECT_EQ(screen.GetCell(3, 2), (Cell{U' ', blue}));
}

// Each text starts at column 2, so next is 2 plus the cells used, and a width of zero or less
// leaves it at 2. The two invalid bytes decode to one U+FFFD each, which with a and b makes four
// cells, too many for width 3. That literal is split because b would otherwise be read as part of
// the hex escape. The combining accent takes no cell, so é, x and "…" fill exactly three.
TEST(Painter, TextLimited) {
  struct Case {
    int width;
    std::string text;
    std::string drawn;
    int next;
  } cases[] = {
      {0, "ab", "", 2},         {-3, "ab", "", 2},        {1, "ab", "…", 3},
      {2, "ab", "ab", 4},       {3, "ab", "ab", 4},       {4, "éèêëa", "éèê…", 6},
      {5, "éèêëa", "éèêëa", 7}, {3, "a\xff\xfe" "b", "a\uFFFD…", 5},
      // Widths count cells: a wide character that does not fit leaves a blank after "…".
      {4, "日本語", "日… ", 6},   {5, "日本語", "日本…", 7},  {6, "日本語", "日本語", 8},
      {2, "日本", "… ", 4},       {3, "e\xcc\x81xyz", "e\xcc\x81x…", 5},
  };
  for (const Case& c : cases) {
    MemoryScreen screen(12, 1);
    int next = Painter(screen).TextLimited(2, 0, c.width, c.text, red);
    EXPECT_EQ(next, c.next) << c.text << " in " << c.width;
    EXPECT_EQ(screen.RowText(0, 2, unicode::StringWidth(c.drawn)), c.drawn)
        << c.text << " in " << c.width;
    EXPECT_EQ(screen.GetCell(next, 0), Cell{}) << "nothing past the width";
  }
  MemoryScreen screen(12, 1);
  EXPECT_EQ(Painter(screen).TextLimited(0, 0, 3, std::u32string_view(U"abcd"), red), 3);
  EXPECT_EQ(screen.RowText(0, 0, 3), "ab…");
}

// The returned column also counts cells the clip cut off: "abcd日" under a clip of five columns
// returns 6, although its last character shows only as a blank in column 4.
TEST(Painter, TextTakesTheCellsTheTerminalGivesEachCharacter) {
  struct Case {
    const char* text;
    Rect clip;  // of the painter drawing, in screen coordinates
    int x;
    std::string row;  // the screen's row afterwards, '.' where nothing was drawn
    int next;
  } cases[] = {
      {"ab", {0, 0, 10, 1}, 0, "ab........", 2},
      {"日本語x", {0, 0, 10, 1}, 0, "日本語x...", 7},
      {"\"é😀\",x", {0, 0, 10, 1}, 0, "\"é😀\",x...", 7},
      {"cafe\xcc\x81!", {0, 0, 10, 1}, 0, "cafe\xcc\x81!.....", 5},
      {"\xcc\x81" "ab", {0, 0, 10, 1}, 0, "ab........", 2},  // a mark with nothing to join
      {"abcd日", {0, 0, 5, 1}, 0, "abcd .....", 6},       // cut by the clip's right edge
      {"日x", {2, 0, 8, 1}, -1, ".. x......", 2},         // cut by its left edge
      {"abcdefghi日", {0, 0, 10, 1}, 0, "abcdefghi ", 11},  // no room at the screen's edge
  };
  for (const Case& c : cases) {
    MemoryScreen screen(10, 1);
    Painter root(screen);
    root.Fill({0, 0, 10, 1}, U'.', {});
    EXPECT_EQ(root.Sub(c.clip).Text(c.x, 0, std::string_view(c.text), red), c.next) << c.text;
    EXPECT_EQ(screen.RowText(0), c.row) << c.text;
  }

  // Inside a framed box, a wide character at the interior's last column leaves the frame alone.
  MemoryScreen screen(7, 3);
  Painter root(screen);
  DrawFrame(root, {0, 0, 7, 3}, FrameSingle, blue);
  // The interior is columns 1 to 5. The last character would take columns 5 and 6, so column 5
  // turns blank and the frame in column 6 survives.
  root.Sub({1, 1, 5, 1}).Text(0, 0, std::string_view("ab日本"), red);
  EXPECT_EQ(screen.RowText(1), "│ab日 │");
  EXPECT_EQ(screen.GetCell(6, 1), (Cell{U'│', blue}));
}

TEST(Painter, FillLinesAndClear) {
  MemoryScreen screen(8, 4);
  Painter p = Painter(screen).Sub({1, 1, 5, 2});
  p.Clear(blue);
  // Starts at screen column 0, outside the clip, so three of its four dashes appear.
  p.HLine(-1, 0, 4, U'-', red);
  // Runs over screen rows 0 to 4 in column 5, past the screen's last row; only rows 1 and 2 are in
  // the clip.
  p.VLine(4, -1, 5, U'|', red);
  EXPECT_EQ(screen.RowText(0), "        ");
  EXPECT_EQ(screen.RowText(1), " --- |  ");
  EXPECT_EQ(screen.RowText(2), "     |  ");
  EXPECT_EQ(screen.RowText(3), "        ");
  EXPECT_EQ(screen.GetCell(2, 2).style, blue);
  EXPECT_EQ(screen.GetCell(6, 2), Cell{});
}

}  // namespace
}  // namespace zg::ui
