/*
 * Paints into small in-memory screens and checks the result twice over: as rows of text, for the
 * characters, and as maps of '#' and '.', for the styles. The label tests also check the
 * splitting, measuring and matching functions directly, without a screen.
 */
#include "ui/draw.hpp"

#include <gtest/gtest.h>

#include "platform/unicode.hpp"
#include "ui/test_support.hpp"

namespace zg::ui {
namespace {

using namespace testing;

// The three styles share no colour, so the style of a cell tells which argument painted it.
const Style paper{Color::Palette(1), Color::Palette(2)};
const Style ink{Color::Palette(3), Color::Palette(4)};
const Style thumb{Color::Palette(5), Color::Palette(6)};

// One string for each screen row, blanks included, so a failed comparison prints the whole
// picture.
std::vector<std::string> rows(const MemoryScreen& screen) {
  std::vector<std::string> out;
  for (int y = 0; y < screen.Height(); ++y) out.push_back(screen.RowText(y));
  return out;
}

// '#' where a cell has the style, '.' elsewhere.
std::vector<std::string> styleMap(const MemoryScreen& screen, const Style& style) {
  std::vector<std::string> out;
  for (int y = 0; y < screen.Height(); ++y) {
    std::string row;
    for (int x = 0; x < screen.Width(); ++x) row += screen.GetCell(x, y).style == style ? '#' : '.';
    out.push_back(row);
  }
  return out;
}

TEST(DrawFrame, Shapes) {
  struct Case {
    const char* name;
    Rect r;
    int kind;
    std::vector<std::string> want;
  } cases[] = {
      {"single", {1, 0, 4, 3}, FrameSingle, {" ┌──┐ ", " │  │ ", " └──┘ "}},
      {"double", {0, 0, 5, 3}, FrameDouble, {"╔═══╗ ", "║   ║ ", "╚═══╝ "}},
      {"any other kind is single", {0, 0, 3, 2}, 7, {"┌─┐   ", "└─┘   ", "      "}},
      {"2×2 is its corners", {2, 1, 2, 2}, FrameSingle, {"      ", "  ┌┐  ", "  └┘  "}},
      {"too narrow", {0, 0, 1, 3}, FrameSingle, {"      ", "      ", "      "}},
      {"too low", {0, 1, 6, 1}, FrameDouble, {"      ", "      ", "      "}},
  };
  for (const Case& c : cases) {
    MemoryScreen screen(6, 3);
    Painter p(screen);
    // The blank fill lets the boxes that are too small to draw be compared with plain spaces.
    p.Fill({0, 0, 6, 3}, U' ', paper);
    DrawFrame(p, c.r, c.kind, ink);
    EXPECT_EQ(rows(screen), c.want) << c.name;
  }
  MemoryScreen screen(6, 3);
  Painter p(screen);
  // The text spans the whole row, so the frame must replace "a" and "f" and nothing between them.
  p.Text(0, 1, std::u32string_view(U"abcdef"), paper);
  DrawFrame(p, {0, 0, 6, 3}, FrameSingle, ink);
  EXPECT_EQ(screen.RowText(1), "│bcde│") << "the interior is left alone";
  EXPECT_EQ(screen.GetCell(2, 1).style, paper);
}

TEST(DrawShadow, TwoColumnsRightAndOneRowBelowKeepingTheText) {
  MemoryScreen screen(9, 5);
  Painter root(screen);
  root.Fill({0, 0, 9, 5}, U'x', paper);
  DrawShadow(root, {1, 1, 4, 2}, ink);
  EXPECT_EQ(styleMap(screen, ink),
            (std::vector<std::string>{".........", ".........", ".....##..", "...####..", "........."}));
  // The shadow restyles cells and keeps their characters, so the row it crosses still reads as
  // x's.
  EXPECT_EQ(screen.RowText(3), "xxxxxxxxx");

  // Through a sub-painter the box is given in its coordinates; the shadow is clipped to it.
  MemoryScreen clipped(9, 5);
  // The sub-painter is six columns wide. The box below ends at its column 4, so the shadow would
  // take columns 5 and 6. Column 6 is cut off, and column 5 is column 7 of the screen.
  Painter sub = Painter(clipped).Sub({2, 1, 6, 3});
  sub.Fill({0, 0, 9, 9}, U'x', paper);
  DrawShadow(sub, {2, 0, 3, 2}, ink);
  EXPECT_EQ(styleMap(clipped, ink),
            (std::vector<std::string>{".........", ".........", ".......#.", "......##.", "........."}));
}

// The length counts both arrows. Length 6 leaves four track cells, and span 6 of total 20 leaves
// positions 0 to 14. Position 7 is halfway along the three steps, 1.5, and lands on the second
// cell, while -5 and 100 are held at the ends. A bar of length 1 draws nothing and one of length 2
// is just its arrows.
TEST(ScrollBars, ThumbPlacement) {
  struct Case {
    int length, position, span, total;
    std::u32string want;
  } cases[] = {
      {1, 0, 1, 10, U"      "},   {2, 5, 1, 10, U"▲▼    "},  {3, 0, 1, 10, U"▲▓▼   "},
      {3, 9, 1, 10, U"▲▓▼   "},   {6, 2, 6, 3, U"▲▓░░░▼"},   {6, 0, 6, 20, U"▲▓░░░▼"},
      {6, 7, 6, 20, U"▲░▓░░▼"},   {6, 14, 6, 20, U"▲░░░▓▼"}, {6, 100, 6, 20, U"▲░░░▓▼"},
      {6, -5, 6, 20, U"▲▓░░░▼"},  {4, 1, 1, 2, U"▲░▓▼  "},
  };
  for (const Case& c : cases) {
    // The screen keeps six cells whatever the length, so a bar that ran past its end would show.
    MemoryScreen screen(1, 6);
    DrawVScrollBar(Painter(screen), 0, 0, c.length, c.position, c.span, c.total, {paper, thumb});
    std::u32string column;
    for (int y = 0; y < 6; ++y) column += screen.GetCell(0, y).rune;
    EXPECT_EQ(unicode::Encode(column), unicode::Encode(c.want))
        << c.length << " " << c.position << "/" << c.span << "/" << c.total;

    MemoryScreen wide(6, 1);
    DrawHScrollBar(Painter(wide), 0, 0, c.length, c.position, c.span, c.total, {paper, thumb});
    // Both directions share one expected picture; the arrows are all that differs.
    std::u32string row = c.want;
    for (char32_t& r : row) {
      if (r == U'▲') r = U'◄';
      if (r == U'▼') r = U'►';
    }
    EXPECT_EQ(wide.RowText(0), unicode::Encode(row));
  }
  MemoryScreen screen(1, 5);
  DrawVScrollBar(Painter(screen), 0, 0, 5, 0, 1, 9, {paper, thumb});
  // The arrows take the thumb style, so three cells match here although the thumb is one cell.
  EXPECT_EQ(styleMap(screen, thumb), (std::vector<std::string>{"#", "#", ".", ".", "#"}));
  EXPECT_EQ(styleMap(screen, paper), (std::vector<std::string>{".", ".", "#", "#", "."}));
}

// The first marker picks the letter after it, closed or not: "~Über" marks ü. Later markers are
// dropped without marking anything, as in "a~b~c~d", and a marker with no letter after it marks
// none.
TEST(HotKeyLabels, Split) {
  struct Case {
    std::string label;
    std::string plain;
    char32_t rune;
    int index;
  } cases[] = {
      {"~F~ile", "File", U'f', 0},
      {"E~x~it", "Exit", U'x', 1},
      {"Save ~a~s…", "Save as…", U'a', 5},
      {"Plain", "Plain", 0, -1},
      {"Trail~", "Trail", 0, -1},
      {"~Über", "Über", U'ü', 0},
      {"a~b~c~d", "abcd", U'b', 1},
      {"", "", 0, -1},
  };
  for (const Case& c : cases) {
    HotKey hk = SplitHotKey(c.label);
    EXPECT_EQ(unicode::Encode(hk.plain), c.plain) << c.label;
    EXPECT_EQ(hk.rune, c.rune) << c.label;
    EXPECT_EQ(hk.index, c.index) << c.label;
    EXPECT_EQ(PlainLabel(c.label), c.plain) << c.label;
    // Width is in cells and size in runes; they agree here because these labels have no wide
    // characters.
    EXPECT_EQ(LabelWidth(c.label), static_cast<int>(hk.plain.size())) << c.label;
  }
  EXPECT_EQ(LabelWidth("Save ~a~s…"), 8);
  EXPECT_EQ(ButtonWidth("~C~ancel"), 10);
}

TEST(HotKeyLabels, MatchIgnoresCase) {
  EXPECT_TRUE(MatchesHotKey("E~x~it", U'x'));
  EXPECT_TRUE(MatchesHotKey("E~x~it", U'X'));
  EXPECT_FALSE(MatchesHotKey("E~x~it", U'e'));
  EXPECT_TRUE(MatchesHotKey("~Über", U'Ü'));
  // A label without a hot letter has rune 0, so a key of 0 must not count as a match for it.
  for (char32_t r : {U'p', U'P', U'~', char32_t{0}}) {
    EXPECT_FALSE(MatchesHotKey("Plain", r)) << static_cast<int>(r);
    EXPECT_FALSE(MatchesHotKey("Trail~", r)) << static_cast<int>(r);
  }
}

TEST(HotKeyLabels, DrawLabelMarksTheHotLetter) {
  MemoryScreen screen(12, 1);
  // Starting at column 1, the eight cells end before column 9. The hot letter has index 5, hence
  // column 6 in the map below.
  EXPECT_EQ(DrawLabel(Painter(screen), 1, 0, "Save ~a~s…", {paper, ink}), 9);
  EXPECT_EQ(screen.RowText(0), " Save as…   ");
  EXPECT_EQ(styleMap(screen, ink), (std::vector<std::string>{"......#....."}));
  EXPECT_EQ(styleMap(screen, paper), (std::vector<std::string>{".#####.##..."}));
}

}  // namespace
}  // namespace zg::ui
