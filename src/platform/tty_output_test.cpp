#include "platform/tty_output.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/model_terminal.hpp"
#include "platform/unicode.hpp"

namespace zg {
namespace {

using testing::FrameBytes;
using testing::Mismatch;
using testing::Resized;
using testing::SendFrame;
using testing::ShiftText;
using testing::Terminal;

CursorState cursorAt(int x, int y, bool visible = true) {
  CursorState c;
  c.visible = visible;
  c.x = x;
  c.y = y;
  return c;
}

CellGrid grid(int w, int h) {
  CellGrid g;
  g.Resize(w, h);
  return g;
}

TEST(TtyOutput, UnchangedFramesWriteNothingAndSmallChangesLittle) {
  TtyOutput o(ColorMode::Colors256);
  CellGrid g = grid(20, 5);
  CursorState cursor = cursorAt(3, 1);
  EXPECT_EQ(FrameBytes(o, g, cursor), "\x1b[0m\x1b[H\x1b[2J\n\x1b[3C\x1b[?25h");
  EXPECT_EQ(FrameBytes(o, g, cursor), "");

  g.At(5, 2).rune = 'x';
  // Down and along, the cursor's place saved on leaving it and restored at the end.
  EXPECT_EQ(FrameBytes(o, g, cursor), "\x1b" "7\n\x1b[2Cx\x1b" "8");
  EXPECT_EQ(FrameBytes(o, g, cursor), "");

  // Typing at the cursor: the character, and the cursor is already where it goes next.
  g.At(3, 1).rune = 'a';
  cursor.x = 4;
  EXPECT_EQ(FrameBytes(o, g, cursor), "a");

  // Neighbours need no move; a short gap of unchanged text is cheaper written again.
  g.At(10, 4).rune = 'p';
  g.At(11, 4).rune = 'q';
  g.At(13, 4).rune = 's';
  cursor.visible = false;
  EXPECT_EQ(FrameBytes(o, g, cursor), "\x1b[5;11Hpq s\x1b[?25l");
  g.At(10, 4).rune = 'P';
  g.At(19, 4).rune = 'Z';
  EXPECT_EQ(FrameBytes(o, g, cursor), "\x1b[4DP\x1b[8CZ");

  o.Invalidate();  // a forced redraw clears and draws what is not blank
  EXPECT_EQ(FrameBytes(o, g, cursor), "\x1b[0m\x1b[H\x1b[2J\n\x1b[3Ca\n\x1b[Cx\x1b[5;11HPq s\x1b[5CZ\x1b[?25l");
}

// Typing in an editor: the typed character, the editor's own cursor cell after it and the
// column in a status row below. The cursor's place and pen are saved on the way and restored at
// the end, so each keystroke starts where the cursor stands, in the text's pen.
TEST(TtyOutput, TheCursorsPlaceIsSavedOnTheWayToRowsBelow) {
  TtyOutput o(ColorMode::Colors16);
  CellGrid g = grid(20, 4);
  const Style text{Color::Palette(11), Color::Palette(4)}, mark{Color::Palette(0), Color::Palette(14)},
      status{Color::Palette(4), Color::Palette(7)};
  auto type = [&](int column) {
    for (int x = 0; x < column; ++x) g.At(x, 1) = Cell{'a', text};
    g.At(column, 1) = Cell{' ', mark};
    g.At(19, 3) = Cell{static_cast<char32_t>('0' + column), status};
    return FrameBytes(o, g, cursorAt(column, 1));
  };
  type(1);
  EXPECT_EQ(type(2), "a\x1b" "7\x1b[30;106m \x1b[4;20H\x1b[34;47m2\x1b" "8");
  EXPECT_EQ(type(3), "a\x1b" "7\x1b[30;106m \x1b[4;20H\x1b[34;47m3\x1b" "8");
  // Nothing below the cursor changes: no save, the cursor is where the writing ended.
  g.At(3, 1) = Cell{'a', text};
  g.At(4, 1) = Cell{' ', mark};
  EXPECT_EQ(FrameBytes(o, g, cursorAt(4, 1)), "a\x1b[30;106m \b");
}

TEST(TtyOutput, StylesChangeOnlyWhenTheyDiffer) {
  struct Case {
    ColorMode mode;
    Style style;
    std::string want, back;  // the pen for the style; back to the default style afterwards
  } cases[] = {
      {ColorMode::Colors256, Style{Color::Palette(1), Color::Palette(12), AttrBold}, "\x1b[1;31;104m", "\x1b[0m"},
      {ColorMode::Colors256, Style{Color::RGB(255, 0, 0), {}, AttrNone}, "\x1b[38;5;196m", "\x1b[39m"},
      {ColorMode::Colors256, Style{{}, Color::Palette(200), AttrUnderline | AttrReverse}, "\x1b[4;7;48;5;200m", "\x1b[0m"},
      {ColorMode::TrueColor, Style{Color::RGB(1, 2, 3), Color::RGB(250, 251, 252), AttrItalic}, "\x1b[3;38;2;1;2;3;48;2;250;251;252m", "\x1b[0m"},
      {ColorMode::Colors16, Style{Color::RGB(250, 10, 10), Color::Palette(196), AttrDim | AttrBlink}, "\x1b[2;5;91;101m", "\x1b[0m"},
      {ColorMode::Colors16, Style{Color::Palette(7), Color::Palette(4), AttrNone}, "\x1b[37;44m", "\x1b[39;49m"},
      {ColorMode::Colors256, Style{{}, {}, AttrStrike}, "\x1b[9m", "\x1b[0m"},
  };
  for (const auto& c : cases) {
    TtyOutput o(c.mode);
    CellGrid g = grid(4, 1);
    FrameBytes(o, g);
    g.At(0, 0) = Cell{'a', c.style};
    g.At(1, 0) = Cell{'b', c.style};
    EXPECT_EQ(FrameBytes(o, g), c.want + "ab") << c.want.substr(1);
    // A colour change alone changes only the colour; losing an attribute needs a reset.
    g.At(0, 0).style = c.style.Foreground(Color::Palette(2));
    g.At(1, 0).style = Style{};
    EXPECT_EQ(FrameBytes(o, g), "\r\x1b[32ma" + c.back + "b") << c.want.substr(1);
  }

  // Bold ends by its own code when the colours stay; italic only by a reset.
  TtyOutput o(ColorMode::Colors256);
  CellGrid g = grid(3, 1);
  FrameBytes(o, g);
  const Color fg = Color::Palette(3), bg = Color::Palette(4);
  g.At(0, 0) = Cell{'a', Style{fg, bg, AttrBold}};
  g.At(1, 0) = Cell{'b', Style{fg, bg, AttrNone}};
  g.At(2, 0) = Cell{'c', Style{fg, bg, AttrItalic}};
  EXPECT_EQ(FrameBytes(o, g), "\x1b[1;33;44ma\x1b[22mb\x1b[3mc");
  g.At(2, 0).style = Style{fg, bg, AttrNone};
  EXPECT_EQ(FrameBytes(o, g), "\x1b[1;3H\x1b[0;33;44mc");  // after the last column the place is not sure
}

TEST(TtyOutput, ColoursReduceToWhatTheTerminalShows) {
  struct Case {
    ColorMode mode;
    Color in, want;
  } cases[] = {
      {ColorMode::Colors256, Color::RGB(0, 0, 0), Color::Palette(16)},
      {ColorMode::Colors256, Color::RGB(255, 255, 255), Color::Palette(231)},
      {ColorMode::Colors256, Color::RGB(95, 135, 175), Color::Palette(67)},
      {ColorMode::Colors256, Color::RGB(128, 128, 128), Color::Palette(244)},
      {ColorMode::Colors256, Color::RGB(100, 102, 99), Color::Palette(241)},  // near grey
      {ColorMode::Colors256, Color::RGB(200, 30, 40), Color::Palette(160)},
      {ColorMode::Colors256, Color::Palette(201), Color::Palette(201)},
      {ColorMode::Colors16, Color::RGB(250, 10, 10), Color::Palette(9)},
      {ColorMode::Colors16, Color::RGB(0, 0, 130), Color::Palette(4)},
      {ColorMode::Colors16, Color::RGB(120, 120, 120), Color::Palette(8)},
      {ColorMode::Colors16, Color::Palette(196), Color::Palette(9)},
      {ColorMode::Colors16, Color::Palette(232), Color::Palette(0)},
      {ColorMode::Colors16, Color::Palette(5), Color::Palette(5)},
      {ColorMode::Colors16, Color(), Color()},
      {ColorMode::TrueColor, Color::RGB(1, 2, 3), Color::RGB(1, 2, 3)},
      {ColorMode::TrueColor, Color::RGB(0, 0, 95), Color::Palette(17)},      // exactly in the cube
      {ColorMode::TrueColor, Color::RGB(138, 138, 138), Color::Palette(245)},  // exactly on the ramp
      {ColorMode::TrueColor, Color::RGB(143, 143, 143), Color::RGB(143, 143, 143)},
      {ColorMode::TrueColor, Color::RGB(0, 0, 0), Color::Palette(16)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColorFor(c.mode, c.in), c.want) << fmt::format("{:06x} {}", c.in.Hex(), int(c.mode));
  }
  EXPECT_EQ(ColorModeFor("xterm-256color", ""), ColorMode::Colors256);
  EXPECT_EQ(ColorModeFor("xterm", "truecolor"), ColorMode::TrueColor);
  EXPECT_EQ(ColorModeFor("screen-256color", "24bit"), ColorMode::TrueColor);
  EXPECT_EQ(ColorModeFor("xterm", ""), ColorMode::Colors16);
  EXPECT_EQ(ColorModeFor("linux", "yes"), ColorMode::Colors16);
}

// Puts the runes on row y as text is drawn: each at the next column, as wide as it is; a
// zero-width rune joins the one before it, or takes a cell of its own when it comes first.
void drawText(CellGrid& g, int y, std::u32string_view runes) {
  int x = 0, last = -1;
  for (char32_t r : runes) {
    if (unicode::DisplayWidth(r) == 0 && last >= 0) {
      g.Combine(last, y, r);
      continue;
    }
    g.Put(x, y, r, {});
    last = x;
    x += std::max(unicode::DisplayWidth(r), 1);
  }
}

TEST(TtyOutput, WideCombiningAndControlCharactersKeepTheTerminalInStep) {
  struct Case {
    std::u32string text;
  } cases[] = {
      {U"日x本a"},
      {U"abcde日"},                     // no room for a wide character in the last column
      {U"\x01\x1b\x7f\x9b\x85z"},        // controls show as symbols
      {U"a\u0301b\u200bc"},             // a mark with its character, a zero-width space not sent
      {U"\u0301b\u0302\u0303\u0304"},   // a lone mark on a space; a third mark is dropped
      {U"日\u0301\U0001F600\u0323x"},     // marks on wide characters
      {U"\U0001F600x\U0001F600"},
      {std::u32string{0xD800, 0x110000, 'q'}},
  };
  for (const auto& c : cases) {
    TtyOutput o(ColorMode::TrueColor);
    CellGrid g = grid(6, 2);
    drawText(g, 1, c.text);
    Terminal t(6, 2);
    std::string out = FrameBytes(o, g, cursorAt(5, 1));
    EXPECT_EQ(t.Run(out), "") << unicode::Encode(c.text);
    EXPECT_EQ(Mismatch(t, g, ColorMode::TrueColor), "") << unicode::Encode(c.text);
    EXPECT_EQ(t.x, 5);
  }
}

TEST(TtyOutput, WhereATerminalMayCountWidthsOtherwiseTheCursorMovesExplicitly) {
  struct Case {
    char32_t doubtful;
    bool narrowEmoji, spacingMarks;
  } cases[] = {{0x1F600, true, false}, {0x0301, false, true}};
  for (const auto& c : cases) {
    TtyOutput o(ColorMode::TrueColor);
    CellGrid g = grid(8, 1);
    Terminal t(8, 1);
    t.narrowEmoji = c.narrowEmoji;
    t.spacingMarks = c.spacingMarks;
    ASSERT_EQ(t.Run(FrameBytes(o, g)), "");
    g.Put(0, 0, c.doubtful, {});
    g.Put(2, 0, 'a', {});
    g.Put(3, 0, 'b', {});
    ASSERT_EQ(t.Run(FrameBytes(o, g, cursorAt(4, 0))), "");
    EXPECT_EQ(t.cells[0][2].text, U"a") << std::uint32_t(c.doubtful);
    EXPECT_EQ(t.cells[0][3].text, U"b") << std::uint32_t(c.doubtful);
    EXPECT_EQ(t.x, 4) << std::uint32_t(c.doubtful);
  }
}

// Random frames over cells full of awkward characters and styles, with parts of rows shifted
// sideways now and then: after every frame the terminal shows exactly the grid (and nothing past
// it when it is larger), and a frame without changes writes nothing.
TEST(TtyOutput, RandomFramesAlwaysLeaveTheTerminalShowingTheGrid) {
  const char32_t runes[] = {'a', 'Z', ' ', U'é', 0x0301, U'日', U'本', 0xFF21, 0x1F600, 0x200B,
                            0x01, 0x1B, 0x7F, 0x9B, 0x85, 0xD800, 0x110000, U'…', 0x00AD, 0x0323, 0xFE0F};
  const Style styles[] = {Style{}, Style{Color::Palette(3), {}, AttrBold},
                          Style{Color::RGB(10, 200, 30), Color::Palette(236), AttrNone},
                          Style{{}, Color::RGB(40, 40, 40), AttrReverse | AttrUnderline},
                          Style{Color::Palette(9), {}, AttrStrike}};
  int shifts = 0;
  // The last run on a terminal larger than the frames, which must stay blank past them.
  for (auto [mode, margin] : {std::pair{ColorMode::Colors16, 0}, {ColorMode::Colors256, 0},
                              {ColorMode::TrueColor, 0}, {ColorMode::TrueColor, 3}}) {
    std::mt19937 rng(7 + static_cast<int>(mode) + margin);
    int w = 16, h = 4;
    TtyOutput o(mode);
    CellGrid g = grid(w, h);
    Terminal t(w + margin, h + margin);
    if (margin > 0) o.SetTerminalSize(w + margin, h + margin);
    for (int step = 0; step < 400; ++step) {
      if (step % 97 == 96) {
        w = 5 + rng() % 16;
        h = 2 + rng() % 4;
        g.Resize(w, h);
        shifts += t.shifts;
        t = Resized(t, w + margin, h + margin);
        if (margin > 0) o.SetTerminalSize(w + margin, h + margin);
      } else if (step % 41 == 40) {
        o.Invalidate();
      }
      if (rng() % 2 == 0) {
        const int at = rng() % w, end = at + 1 + rng() % (w - at), by = 1 + rng() % 3;
        ShiftText(g, rng() % h, at, end, rng() % 2 ? by : -by, runes[rng() % std::size(runes)],
                  styles[rng() % std::size(styles)]);
      }
      for (int n = rng() % 6; n > 0; --n) {
        int x = rng() % w, y = rng() % h;
        char32_t r = runes[rng() % std::size(runes)];
        if (rng() % 4 == 0) {
          g.Combine(x, y, r);  // a no-op unless r is a zero-width rune
        } else {
          g.Put(x, y, r, styles[rng() % std::size(styles)]);
        }
      }
      CursorState cursor = cursorAt(int(rng() % w), int(rng() % h), rng() % 3 != 0);
      ASSERT_EQ(SendFrame(o, g, t, cursor, mode), "") << "step " << step;
    }
    shifts += t.shifts;
  }
  EXPECT_GT(shifts, 100) << "the frames should have moved cells sideways often";
}

// Puts the runes on row y from column x0 as text is drawn, clipped at column x1: a zero-width rune
// joins the character before it.
void putText(CellGrid& g, int x0, int x1, int y, std::u32string_view runes, const Style& style) {
  int x = x0;
  for (char32_t r : runes) {
    int w = unicode::DisplayWidth(r);
    if (w == 0 && x > x0) {
      g.Combine(x - 1, y, r);
      continue;
    }
    if (x + std::max(w, 1) > x1) break;
    g.Put(x, y, r, style);
    x += std::max(w, 1);
  }
}

// A line of coloured code in a window: typing or deleting in its middle moves the rest of the
// line on the terminal (ICH, DCH) instead of sending it again, and the window's frame, its scroll
// bar and the desktop to the right stay where they are. Where the rest is short it is drawn.
TEST(TtyOutput, CharactersTypedOrDeletedInARowMoveTheRestOfIt) {
  const Style frameStyle{Color::Palette(15), Color::Palette(4)}, plain{Color::Palette(7), Color::Palette(4)},
      keyword{Color::Palette(15), Color::Palette(4), AttrBold}, number{Color::Palette(13), Color::Palette(4)},
      bar{Color::Palette(0), Color::Palette(6)}, desktop{Color::Palette(8), Color::Palette(0)};
  const int w = 40;
  // The window spans columns 0 to `right` (its frame), the desktop the rest; with right past the
  // last column the text runs to the terminal's edge.
  auto draw = [&](CellGrid& g, std::u32string_view text, int right) {
    const int textEnd = right < w ? right - 1 : w;
    g.FillRow(0, w, 0, U'▒', desktop);
    g.Put(0, 0, U'║', frameStyle);
    g.FillRow(1, textEnd, 0, ' ', plain);
    for (int i = 0; i < static_cast<int>(text.size()) && 1 + i < textEnd; ++i) {
      const char32_t r = text[i];
      g.Put(1 + i, 0, r, r >= '0' && r <= '9' ? number : i < 3 ? keyword : plain);
    }
    g.Put(right - 1, 0, U'░', bar);
    g.Put(right, 0, U'║', frameStyle);
  };
  const std::u32string line = U"let total = sum(values) * 2 + 1024";
  struct Case {
    const char* name;
    int right;
    std::u32string after;
    int cursorBefore, cursorAfter;
    std::string want;
  } cases[] = {
      // The desktop right of the window: the rest of the line moves with a deletion where the
      // line ends, then an insertion at the cursor.
      // The last character falls off the text area at column 34.
      {"typed", 36, U"let toxtal = sum(values) * 2 + 1024", 7, 8, "\x1b[27C\x1b[P\r\x1b[7C\x1b[@\x1b[37;44mx"},
      // "to" deleted: the two blanks the insertion brings in are in the pen of the desktop
      // drawn last, and drawn again.
      {"deleted", 36, U"let tal = sum(values) * 2 + 1024", 7, 5, "\b\x1b[2P\x1b[27C\x1b[2@\x1b[37;44m  \r\x1b[5C"},
      // The text runs to the edge: the cells pushed over it are the ones to lose.
      {"typed at the edge", 41, U"let toxtal = sum(values) * 2 + 1024", 7, 8, "\x1b[@\x1b[37mx"},
      // Near the end of the line the rest is drawn again.
      {"typed near the end", 36, U"let total = sum(values) * 2 + 10x24", 33, 34, "\x1b[37;44mx\x1b[95m2\b"},
  };
  for (const auto& c : cases) {
    TtyOutput o(ColorMode::Colors256);
    CellGrid g = grid(w, 1);
    Terminal t(w, 1);
    draw(g, line, c.right);
    ASSERT_EQ(SendFrame(o, g, t, cursorAt(c.cursorBefore, 0), ColorMode::Colors256), "") << c.name;
    draw(g, c.after, c.right);
    std::string out = FrameBytes(o, g, cursorAt(c.cursorAfter, 0));
    EXPECT_EQ(out, c.want) << c.name;
    EXPECT_EQ(t.Run(out), "") << c.name;
    EXPECT_EQ(Mismatch(t, g, ColorMode::Colors256), "") << c.name;
    EXPECT_EQ(std::pair(t.x, t.y), std::pair(c.cursorAfter, 0)) << c.name;
  }
}

TEST(TtyOutput, RowsThatMoveAreScrolledAndBlankRunsErased) {
  const Style text{Color::Palette(7), Color::Palette(4), AttrNone};
  const Style bar{Color::Palette(0), Color::Palette(7), AttrNone};
  TtyOutput o(ColorMode::Colors256);
  CellGrid g = grid(12, 6);
  // A bar on the first and last rows, four rows of text on blue between them.
  auto draw = [&](int first) {
    g.Fill(Cell{' ', text});
    putText(g, 0, 12, 0, U"menu", bar);
    putText(g, 0, 12, 5, U"status", bar);
    static const std::u32string lines[] = {U"alpha", U"beta gamma", U"delta", U"epsilon", U"zeta eta", U"theta"};
    for (int y = 1; y <= 4; ++y) putText(g, 0, 12, y, lines[first + y - 1], text);
  };
  Terminal t(12, 6);
  auto shows = [&](std::string_view out) {
    std::string err = t.Run(out);
    return err.empty() ? Mismatch(t, g, ColorMode::Colors256) : err;
  };
  draw(0);
  ASSERT_EQ(shows(FrameBytes(o, g)), "");

  // Up by a row and back down: the row that comes in is drawn, and its blanks are erased.
  draw(1);
  std::string out = FrameBytes(o, g);
  EXPECT_EQ(out, "\x1b[0m\x1b[2;5r\x1b[S\x1b[r\x1b[5H\x1b[37;44mzeta eta\x1b[K");
  EXPECT_EQ(shows(out), "");
  draw(0);
  out = FrameBytes(o, g);
  EXPECT_EQ(out, "\x1b[0m\x1b[2;5r\x1b[T\x1b[r\n\x1b[37;44malpha\x1b[K");
  EXPECT_EQ(shows(out), "");

  // The whole screen moves without a region.
  g.Fill(Cell{' ', text});
  for (int y = 0; y < 6; ++y) putText(g, 0, 12, y, std::u32string(12, U'a' + y), text);
  ASSERT_EQ(shows(FrameBytes(o, g)), "");
  for (int y = 0; y < 6; ++y) putText(g, 0, 12, y, std::u32string(12, U'c' + y), text);
  out = FrameBytes(o, g);
  EXPECT_EQ(out, "\x1b[0m\x1b[2S\x1b[5H\x1b[37;44mgggggggggggg\x1b[6Hhhhhhhhhhhhh");
  EXPECT_EQ(shows(out), "");

  // Blanks inside a row are erased by count; a blank in another colour is written in the pen
  // that has its background.
  putText(g, 1, 11, 2, std::u32string(10, U' '), text);
  g.At(0, 3) = Cell{' ', Style{Color::Palette(1), Color::Palette(4), AttrBold}};
  out = FrameBytes(o, g);
  EXPECT_EQ(out, "\x1b[3;2H\x1b[10X\n\r ");
  EXPECT_EQ(shows(out), "");

  // On a terminal wider than the frames, blanks up to the frame's edge are erased by count:
  // erasing to the end of the terminal's row would colour what lies past the frame.
  TtyOutput narrow(ColorMode::Colors256);
  narrow.SetTerminalSize(20, 6);
  Terminal wide(20, 6);
  ASSERT_EQ(wide.Run(FrameBytes(narrow, g)), "");
  putText(g, 2, 12, 4, std::u32string(10, U' '), text);
  out = FrameBytes(narrow, g);
  EXPECT_EQ(out, "\x1b[5;3H\x1b[10X");
  EXPECT_EQ(wide.Run(out), "");
  EXPECT_EQ(Mismatch(wide, g, ColorMode::Colors256), "");
}

// A page down through code whose lines follow a pattern: no row comes over exactly, but moved
// by the page's remainder each row differs only in its numbers. Prose that only shares its
// blanks with the rows nearby is drawn in place.
TEST(TtyOutput, RowsThatResembleRowsShownNearbyAreScrolledWhenThatIsCheaper) {
  const Style plain{Color::Palette(7), Color::Palette(4)}, keyword{Color::Palette(15), Color::Palette(4), AttrBold},
      number{Color::Palette(13), Color::Palette(4)}, gutter{Color::Palette(6), Color::Palette(4)};
  const int w = 60, h = 24;
  CellGrid g = grid(w, h);
  auto code = [&](int first) {
    for (int y = 0; y < h; ++y) {
      const int line = first + y;
      g.FillRow(0, w, y, ' ', plain);
      putText(g, 0, 5, y, unicode::Decode(fmt::format("{:5}", line)), gutter);
      switch (line % 4) {
        case 0: putText(g, 6, w, y, U"function", keyword); putText(g, 15, w, y, unicode::Decode(fmt::format("f{:07} = |a, b| {{", line)), plain); break;
        case 1: putText(g, 8, w, y, U"let", keyword); putText(g, 12, w, y, U"x = a +", plain); putText(g, 20, w, y, unicode::Decode(fmt::format("{:7}", line)), number); break;
        case 2: putText(g, 8, w, y, U"return", keyword); putText(g, 15, w, y, U"x", plain); break;
        default: putText(g, 6, w, y, U"}", plain);
      }
    }
  };
  Terminal t(w, h);
  TtyOutput o(ColorMode::Colors256);
  code(1);
  ASSERT_EQ(t.Run(FrameBytes(o, g)), "");
  code(1 + h - 1);
  std::string paged = FrameBytes(o, g);
  ASSERT_EQ(t.Run(paged), "");
  EXPECT_EQ(Mismatch(t, g, ColorMode::Colors256), "");
  EXPECT_EQ(t.scrolls, 1);
  TtyOutput fresh(ColorMode::Colors256);
  EXPECT_LT(paged.size(), FrameBytes(fresh, g).size() / 2);

  std::mt19937 rng(5);
  auto prose = [&] {
    for (int y = 0; y < h; ++y) {
      g.FillRow(0, w, y, ' ', plain);
      for (int x = 0, end = int(rng() % w); x < end; ++x) g.Put(x, y, U'a' + rng() % 26, plain);
    }
  };
  prose();
  ASSERT_EQ(t.Run(FrameBytes(o, g)), "");
  prose();
  ASSERT_EQ(t.Run(FrameBytes(o, g)), "");
  EXPECT_EQ(Mismatch(t, g, ColorMode::Colors256), "");
  EXPECT_EQ(t.scrolls, 1);
}

// Frames like an editor's: a window whose text moves by whole rows under a scroll bar, as wide
// as the screen or not, with characters typed and deleted in its lines, on a desktop whose
// pattern differs from row to row or not, with a dialog on top now and then and resizes in
// between. Whatever the renderer scrolls, shifts, erases or writes, the terminal shows exactly
// the grid after every frame, and nothing past it when it is larger.
TEST(TtyOutput, ScrollingWindowsUnderDialogsAlwaysLeaveTheTerminalShowingTheGrid) {
  const std::u32string words[] = {U"let", U"x", U"=", U"日本", U"e\u0301t\u0323\u0302", U"\U0001F600",
                                  U"return", U"\"s\"", U"{", U"}", U"  ", U"\x01"};
  const Style styles[] = {Style{Color::Palette(7), Color::Palette(4), AttrNone},
                          Style{Color::Palette(15), Color::Palette(4), AttrBold},
                          Style{Color::RGB(200, 120, 0), Color::Palette(4), AttrUnderline},
                          Style{Color::Palette(0), Color::RGB(0, 170, 170), AttrNone}};
  const Style desktop{Color::Palette(12), Color::Palette(0), AttrNone};
  const Style dialog{Color::Palette(0), Color::Palette(7), AttrReverse};
  std::mt19937 rng(11);
  std::vector<std::vector<std::pair<std::u32string, Style>>> lines(300);
  for (auto& line : lines) {
    for (int n = rng() % 7; n > 0; --n) line.emplace_back(words[rng() % std::size(words)], styles[rng() % 3]);
  }
  int scrolls = 0, shifts = 0;
  // The last run on a terminal larger than the frames, which must stay blank past them.
  for (auto [mode, margin] : {std::pair{ColorMode::Colors16, 0}, {ColorMode::Colors256, 0},
                              {ColorMode::TrueColor, 0}, {ColorMode::Colors256, 5}}) {
    int w = 24, h = 12, top = 0;
    int left = 0, right = w, first = 1, last = h - 1, stagger = 0;
    Style paper = styles[0];
    TtyOutput o(mode);
    CellGrid g = grid(w, h);
    Terminal t(w + margin, h + margin);
    if (margin > 0) o.SetTerminalSize(w + margin, h + margin);
    for (int step = 0; step < 300; ++step) {
      if (step % 50 == 49) {
        w = 8 + rng() % 24;
        h = 5 + rng() % 12;
        g.Resize(w, h);
        scrolls += t.scrolls;
        shifts += t.shifts;
        t = Resized(t, w + margin, h + margin);
        if (margin > 0) o.SetTerminalSize(w + margin, h + margin);
      }
      if (step % 50 == 49 || rng() % 12 == 0) {
        bool wide = rng() % 2 == 0;
        left = wide ? 0 : rng() % 3;
        right = wide ? w : w - rng() % 3;
        first = rng() % 2;
        last = h - rng() % 2;
        stagger = rng() % 2;
        paper = rng() % 2 ? styles[0] : Style{};
      }
      const int moves[] = {1, 1, 1, -1, 2, -3, 5, 0, h - 2, 2 - h};
      top = std::clamp(top + moves[rng() % std::size(moves)], 0, static_cast<int>(lines.size()) - h);
      // Typing or deleting in a visible line moves the rest of its row.
      if (auto& line = lines[top + first + rng() % std::max(last - first, 1)]; !line.empty() && rng() % 3 == 0) {
        auto& word = line[rng() % line.size()].first;
        const std::size_t at = rng() % (word.size() + 1);
        if (at < word.size() && rng() % 2 == 0) {
          word.erase(at, 1);
        } else {
          word.insert(at, 1, U"ab日é"[rng() % 4]);
        }
      }

      for (int y = 0; y < h; ++y) g.FillRow(0, w, y, stagger && y % 2 ? U'▒' : U'░', desktop);
      for (int y = first; y < last; ++y) {
        g.FillRow(left, right, y, ' ', paper);
        int x = left;
        for (const auto& [word, style] : lines[top + y]) {
          putText(g, x, right - 1, y, word, style);
          x += unicode::StringWidth(word) + 1;
          if (x >= right - 1) break;
        }
        char32_t bar = y == first ? U'▲' : y == last - 1 ? U'▼' : y - first == top % std::max(last - first, 1) ? U'▓' : U'░';
        g.Put(right - 1, y, bar, styles[3]);
      }
      if (rng() % 4 == 0) {
        int dx = rng() % w, dy = rng() % h;
        for (int y = dy; y < std::min(h, dy + 3); ++y) g.FillRow(dx, std::min(w, dx + 7), y, ' ', dialog);
        putText(g, dx + 1, w, std::min(h - 1, dy + 1), U"OK", dialog);
      }
      CursorState cursor = cursorAt(int(rng() % w), int(rng() % h), rng() % 3 != 0);
      ASSERT_EQ(SendFrame(o, g, t, cursor, mode), "") << "step " << step;
    }
    scrolls += t.scrolls;
    shifts += t.shifts;
  }
  EXPECT_GT(scrolls, 100) << "the frames should have scrolled often";
  EXPECT_GT(shifts, 100) << "the frames should have moved cells sideways often";
}

TEST(TtyOutput, CursorShapeAndColourAreSentWhenTheyChange) {
  TtyOutput o(ColorMode::Colors256);
  CellGrid g = grid(3, 1);
  EXPECT_EQ(FrameBytes(o, g), "\x1b[0m\x1b[H\x1b[2J\x1b[?25l");
  CursorState block{false, 0, 0, CursorShape::SteadyBlock, Color::RGB(0xff, 0x80, 0x00)};
  EXPECT_EQ(FrameBytes(o, g, block), "\x1b[2 q\x1b]12;#ff8000\x07");
  EXPECT_EQ(FrameBytes(o, g, block), "");
  EXPECT_EQ(FrameBytes(o, g), "\x1b[0 q\x1b]112\x07");
}

TEST(TtyOutput, ClipboardTextTravelsAsBase64) {
  EXPECT_EQ(ClipboardSequence(""), "\x1b]52;c;\x07");
  EXPECT_EQ(ClipboardSequence("f"), "\x1b]52;c;Zg==\x07");
  EXPECT_EQ(ClipboardSequence("fo"), "\x1b]52;c;Zm8=\x07");
  EXPECT_EQ(ClipboardSequence("foobar"), "\x1b]52;c;Zm9vYmFy\x07");
  EXPECT_EQ(ClipboardSequence("\x1b\x07\xff"), "\x1b]52;c;Gwf/\x07");
}

}  // namespace
}  // namespace zg
