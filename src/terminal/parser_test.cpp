/*
 * Feeds byte streams to a Parser and checks what reaches the Screen behind it: cells, cursor,
 * styles, modes, titles and the answers to queries. In the table tests every case runs on a fresh
 * screen, so none depends on the one before; the others push several streams through a single
 * screen and rely on their order. Small screens bring wrapping, clamping and scrolling within
 * reach of short inputs. Expected rows leave out trailing blanks, so cursor positions and cell
 * widths are compared as well where blanks matter.
 */
#include "terminal/parser.hpp"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "terminal/screen_text_test.hpp"

namespace zg::terminal {
namespace {

using ::testing::ElementsAre;

// Rows without their trailing blanks, and without the blank rows at the bottom.
std::vector<std::string> trimmedRows(const Screen& s) {
  auto rows = rowsOf(s);
  // In a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased. For "ab  " it finds 1 and the row is cut from 2.
  for (auto& row : rows) row.erase(row.find_last_not_of(' ') + 1);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// A screen with the parser that drives it. The parser keeps a reference to the screen, so the
// screen is declared first: it is built before the parser and destroyed after it. In a copy the
// parser would still drive the first screen.
struct Fed {
  Screen screen;
  Parser parser;
  explicit Fed(int width = 10, int height = 4) : screen(width, height), parser(screen) {}
  Fed& feed(std::string_view bytes) {
    // Write has to take the whole input even when it ends inside a sequence or a character.
    EXPECT_EQ(parser.Write(bytes), bytes.size());
    return *this;
  }
};

// Runs each case on its own 10 by 4 screen. Clamping shows the rule at the edge: position 99;99
// lands on row 3, column 9, and after the x the cursor still reports column 9, because the wrap
// waits for the next character. Invalid UTF-8 is gathered up to four bytes before it is given up,
// so \xff\x80\x80\x80 yields one U+FFFD and not four.
TEST(Parser, BytesToCellsAndCursor) {
  struct Case {
    const char* name;
    // Fed one after another, so a case can split a character between two calls. Literals are
    // broken up, as in "\x1b" "7", because a hex escape takes in the hex digits that follow it and
    // would swallow the 7.
    std::vector<std::string> writes;
    std::vector<std::string> rows;  // trimmed, as trimmedRows gives them
    // Counted from 0, whereas the sequences count from 1: CSI 2;3 H and then x ends at {1, 3}.
    Cursor cursor;
  } cases[] = {
      {"text", {"abc"}, {"abc"}, {0, 3}},
      {"carriage return and line feed", {"ab\r\ncd"}, {"ab", "cd"}, {1, 2}},
      {"line feed, VT and FF keep the column", {"ab\ncd\x0b" "e\x0c" "f"}, {"ab", "  cd", "    e", "     f"}, {3, 6}},
      {"backspace and tab", {"abc\b\bX\tY"}, {"aXc     Y"}, {0, 9}},
      {"tab stops at the last column", {"\t\tZ"}, {"         Z"}, {0, 9}},
      {"bell and delete draw nothing", {"a\x07\x7f" "b"}, {"ab"}, {0, 2}},
      {"other controls draw nothing", {"a\x01\x05\x1c\x18\x1a" "b"}, {"ab"}, {0, 2}},
      {"erase display keeps the cursor", {"abc\x1b[2J"}, {}, {0, 3}},
      {"home", {"abc\x1b[2J\x1b[H"}, {}, {0, 0}},
      {"an unknown erase mode erases to the end", {"abcdef\x1b[1;3H\x1b[5J"}, {"ab"}, {0, 2}},
      {"erase 3 erases all", {"ab\r\ncd\x1b[3J"}, {}, {1, 2}},
      {"erase line to the start", {"abcdef\x1b[1;3H\x1b[1K"}, {"   def"}, {0, 2}},
      {"erase whole line", {"abcdef\r\nx\x1b[1;3H\x1b[2K"}, {"", "x"}, {0, 2}},
      {"cursor position", {"\x1b[2;3Hx"}, {"", "  x"}, {1, 3}},
      {"missing row parameter", {"\x1b[;5Hx"}, {"    x"}, {0, 5}},
      {"position clamps", {"\x1b[99;99Hx"}, {"", "", "", "         x"}, {3, 9}},
      {"f homes", {"\x1b[3;4f\x1b[fx"}, {"x"}, {0, 1}},
      {"relative moves", {"\x1b[3;5H\x1b[Ax\x1b[2Dy\x1b[Bz\x1b[3C!"}, {"", "   yx", "    z   !"}, {2, 9}},
      {"zero counts as one", {"\x1b[2;2H\x1b[0Ax"}, {" x"}, {0, 2}},
      {"column and row", {"\x1b[3Gx\x1b[3dy"}, {"  x", "", "   y"}, {2, 4}},
      {"next and previous line", {"\x1b[2;5H\x1b[2Ex\x1b[3Fy"}, {"y", "", "", "x"}, {0, 1}},
      {"huge counts saturate", {"\x1b[2;2H\x1b[99999999999999999999Ax"}, {" x"}, {0, 2}},
      {"huge position", {"\x1b[99999999999999999999;99999999999999999999Hx"}, {"", "", "", "         x"}, {3, 9}},
      {"huge insert", {"abcd\x1b[1;2H\x1b[99999999999999999999@"}, {"a"}, {0, 1}},
      {"huge left", {"abc\x1b[99999999999999999999Dx"}, {"xbc"}, {0, 1}},
      {"insert characters", {"abcdef\x1b[1;2H\x1b[2@"}, {"a  bcdef"}, {0, 1}},
      {"delete and erase characters", {"abcdef\x1b[1;2H\x1b[2P\x1b[X"}, {"a ef"}, {0, 1}},
      {"insert line", {"a\r\nb\r\nc\x1b[2;1H\x1b[L"}, {"a", "", "b", "c"}, {1, 0}},
      {"delete lines", {"a\r\nb\r\nc\x1b[1;1H\x1b[2M"}, {"c"}, {0, 0}},
      {"scroll up and down", {"a\r\nb\x1b[S\x1b[2T"}, {"", "", "b"}, {1, 1}},
      {"scroll region", {"a\r\nb\r\nc\r\nd\x1b[2;3r\x1b[3;1H\n"}, {"a", "c", "", "d"}, {2, 0}},
      {"setting the region homes the cursor", {"\x1b[2;2H\x1b[2;3r"}, {}, {0, 0}},
      {"save and restore", {"\x1b[2;3H\x1b" "7\x1b[H\x1b" "8x"}, {"", "  x"}, {1, 3}},
      {"save and restore by CSI", {"\x1b[2;3H\x1b[s\x1b[H\x1b[ux"}, {"", "  x"}, {1, 3}},
      {"index", {"ab\x1b" "Dc"}, {"ab", "  c"}, {1, 3}},
      {"next line", {"ab\x1b" "Ec"}, {"ab", "c"}, {1, 1}},
      {"reverse index at the top scrolls down", {"x\x1b[H\x1bMa"}, {"a", "x"}, {0, 1}},
      {"character set selection is swallowed", {"\x1b(Bx\x1b)0y"}, {"xy"}, {0, 2}},
      {"keypad modes are ignored", {"\x1b=x\x1b>y"}, {"xy"}, {0, 2}},
      {"a second escape starts again", {"\x1b\x1b[Bx"}, {"", "x"}, {1, 1}},
      {"a control inside a sequence acts at once", {"ab\x1b[1\nCx"}, {"ab", "   x"}, {1, 4}},
      {"escape abandons a sequence", {"\x1b[5\x1b[2Cx"}, {"  x"}, {0, 3}},
      {"a colon starts a sub-parameter and is never text", {"\x1b[3:1mX\x1b[1:2H"}, {"X"}, {0, 1}},
      {"a status request draws nothing", {"ab\x1b[6nc"}, {"abc"}, {0, 3}},
      {"a private marker selects another function", {"abc\x1b[?5Cx\x1b[>2J"}, {"abcx"}, {0, 4}},
      {"an intermediate selects another function", {"abc\x1b[1 D\x1b[1 @\x1b[2 A"}, {"abc"}, {0, 3}},
      {"a parameter after an intermediate spoils the sequence", {"abc\x1b[ 1D"}, {"abc"}, {0, 3}},
      {"a marker after a parameter spoils the sequence", {"abc\x1b[1?D"}, {"abc"}, {0, 3}},
      {"a cancelled sequence does nothing", {"abc\x1b[2\x18" "D"}, {"abcD"}, {0, 4}},
      {"keyboard protocol requests are not cursor restores", {"\x1b[2;3H\x1b[s\x1b[H\x1b[>1u\x1b[<u\x1b[?ux"}, {"x"}, {0, 1}},
      {"strings are swallowed", {"a\x1bPq#0;1\x1b\\b\x1b_apc\x07" "c\x1b^pm\x1b\\d\x1bXsos\x07" "e"}, {"abcde"}, {0, 5}},
      {"an escape in a string starts a sequence", {"\x1b]0;t\x1b[2Cx"}, {"  x"}, {0, 3}},
      {"UTF-8", {"caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80"}, {"caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80"}, {0, 8}},
      {"UTF-8 across writes", {"\xc3", "\xa9", "\xe2\x82", "\xac"}, {"\xc3\xa9\xe2\x82\xac"}, {0, 2}},
      {"four bytes that make nothing", {"\xff\x80\x80\x80"}, {"\xef\xbf\xbd"}, {0, 1}},
      {"an encoded replacement character", {"\xef\xbf\xbd"}, {"\xef\xbf\xbd"}, {0, 1}},
      {"a surrogate is one replacement", {"\xed\xa0\x80\x80"}, {"\xef\xbf\xbd"}, {0, 1}},
      {"ASCII in between leaves the pending bytes", {"\xc3" "a\xa9"}, {"a\xc3\xa9"}, {0, 2}},
      {"escape drops the pending bytes", {"\xc3\x1b" "7\xa9\x80\x80\x80"}, {"\xef\xbf\xbd"}, {0, 1}},
      {"an incomplete character waits", {"ab\xe2\x82"}, {"ab"}, {0, 2}},
  };
  for (const auto& c : cases) {
    Fed f;
    for (const auto& w : c.writes) f.feed(w);
    EXPECT_EQ(trimmedRows(f.screen), c.rows) << c.name;
    EXPECT_EQ(f.screen.CursorPos(), c.cursor) << c.name;
  }
}

// The widths of a row's cells: 1, 2 for a wide character, 0 for the half that continues it.
std::string widthsOf(const Screen& s, int row) {
  std::string out;
  // Adding the width to '0' gives one digit per column, so a row compares as one string: two wide
  // characters, an x and a blank on six columns read "202011".
  for (int c = 0; c < s.Width(); ++c) out += static_cast<char>('0' + s.CellAt(row, c).width);
  return out;
}

// Checks that half a wide character is not left behind: changing either column blanks the other.
// After "中文" an x on column 1 leaves a blank, x and 文, so the widths read 112011. At the right
// edge, "abcd中" fits columns 4 and 5 exactly and leaves a wrap pending, while "abcde中" has a
// single column left and moves to the next line.
TEST(Parser, WideAndCombiningCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> rows;  // trimmed
    Cursor cursor;
    std::string firstRowWidths;
  } cases[] = {
      {"wide characters take two columns", "中文x", {"中文x"}, {0, 5}, "202011"},
      {"emoji", "\xf0\x9f\x98\x80!", {"😀!"}, {0, 3}, "201111"},
      {"filling the row exactly waits to wrap", "abcd中", {"abcd中"}, {0, 5}, "111120"},
      {"no room in the last column wraps first", "abcde中", {"abcde", "中"}, {1, 2}, "111111"},
      {"without auto-wrap it is a blank", "\x1b[?7labcde中", {"abcde"}, {0, 5}, "111111"},
      {"a mark joins the character before the cursor", "cafe\xcc\x81!", {"cafe\xcc\x81!"}, {0, 5}, "111111"},
      {"a mark after a wide character joins it", "中\xcc\x81x", {"中\xcc\x81x"}, {0, 3}, "201111"},
      {"a mark with a wrap pending joins the last column", "abcdef\xcc\x81", {"abcdef\xcc\x81"}, {0, 5}, "111111"},
      {"a mark with nothing before it is dropped", "\xcc\x81" "a", {"a"}, {0, 1}, "111111"},
      {"writing the right half blanks the left", "中文\x1b[1;2Hx", {" x文"}, {0, 2}, "112011"},
      {"writing the left half blanks the right", "中文\x1b[1;3Hx", {"中x"}, {0, 3}, "201111"},
      {"deleting inside a wide character blanks it", "中文\x1b[1;2H\x1b[P", {" 文"}, {0, 1}, "120111"},
      {"inserting pushes a wide character off the end", "ab中文\x1b[1;1H\x1b[@", {" ab中"}, {0, 0}, "111201"},
      {"erasing half of a wide character blanks it", "中文\x1b[1;4H\x1b[K", {"中"}, {0, 3}, "201111"},
  };

  for (const auto& c : cases) {
    Fed f(6, 3);
    f.feed(c.bytes);
    EXPECT_EQ(trimmedRows(f.screen), c.rows) << c.name;
    EXPECT_EQ(f.screen.CursorPos(), c.cursor) << c.name;
    EXPECT_EQ(widthsOf(f.screen, 0), c.firstRowWidths) << c.name;
  }
}

// The same bytes fed whole and one at a time leave the same screen: the fast paths for text
// and whole characters agree with the byte-by-byte state machine.
TEST(Parser, FeedingByteByByteChangesNothing) {
  // Mixes styles, characters of two to four bytes, invalid bytes, a title, the alternate screen
  // and an ASCII letter inside an unfinished character, with a tail long enough to wrap on 12
  // columns and scroll 5 rows into the history.
  std::string stream =
      "plain text\r\n\x1b[1;31mred\x1b[0m \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xff\x80\x80\x80"
      "\x1b[2;5Hmoved\x1b[K\x1b]2;title\x07\x1b[?1049h\x1b[Halt\x1b[?1049l"
      "\xc3x\xa9\x1b[3:4mtail that wraps over the edge of the screen\n\x1b" "7\x1b" "8";
  Fed whole(12, 5), bytes(12, 5);
  whole.feed(stream);
  for (char b : stream) bytes.feed(std::string_view(&b, 1));
  EXPECT_EQ(rowsOf(whole.screen), rowsOf(bytes.screen));
  EXPECT_EQ(historyOf(whole.screen), historyOf(bytes.screen));
  EXPECT_EQ(whole.screen.CursorPos(), bytes.screen.CursorPos());
  EXPECT_EQ(whole.parser.Title(), bytes.parser.Title());
  // The row strings hold text only; the cells add style and width.
  for (int r = 0; r < 5; ++r) {
    for (int col = 0; col < 12; ++col) EXPECT_EQ(whole.screen.CellAt(r, col), bytes.screen.CellAt(r, col));
  }
}

// Each case starts from italic on background 4, so it shows what a code changes and also what it
// must leave alone. Colour values keep their low eight bits: 48;5;300 gives palette 44, since 300
// - 256 is 44. Codes from 90 and from 100 select the bright colours, which start at palette 8, so
// 102 is palette 10.
TEST(Parser, SelectGraphicRendition) {
  const Style base = Style{}.With(AttrItalic).Background(Color::Palette(4));  // set first by "3;44"
  struct Case {
    const char* sgr;
    Style want;
  } cases[] = {
      {"", Style{}},
      {"0", Style{}},
      {"1;2;4;5;7", base.With(AttrBold | AttrDim | AttrUnderline | AttrBlink | AttrReverse)},
      {"6", base.With(AttrBlink)},
      {"1;2;22", base},  // normal intensity: neither bold nor dim
      {"23;24;25;27", Style{}.Background(Color::Palette(4))},
      {"31;102", base.Foreground(Color::Palette(1)).Background(Color::Palette(10))},
      {"97;40", base.Foreground(Color::Palette(15)).Background(Color::Palette(0))},
      {"31;39;49", Style{}.With(AttrItalic)},
      {"38;5;196", base.Foreground(Color::Palette(196))},
      {"48;5;300", base.Background(Color::Palette(44))},
      {"38;2;255;0;0;1", base.Foreground(Color::RGB(255, 0, 0)).With(AttrBold)},
      {"48;2;256;257;258", base.Background(Color::RGB(0, 1, 2))},
      {"38;1", base},                      // the 1 goes with the 38
      {"38;1;4", base.With(AttrUnderline)},
      {"38", base},
      {"1;38;5", base.With(AttrBold)},     // the list ends
      {"38;5;1;38;2;1;2", base.Foreground(Color::Palette(1))},  // too few for RGB: ends
      {"9", base.With(AttrStrike)},
      {"9;29", base},
      {"53;99999999999999999999", base},  // unknown
      {"1;", Style{}},                     // the empty last parameter is 0
      {"4:3", base.With(AttrUnderline)},   // curly, shown as underline
      {"4:1;4:0", base},
      {"21", base.With(AttrUnderline)},
      {"38:2::10:20:30", base.Foreground(Color::RGB(10, 20, 30))},
      {"38:2:10:20:30;1", base.Foreground(Color::RGB(10, 20, 30)).With(AttrBold)},
      {"48:5:100", base.Background(Color::Palette(100))},
      {"58:2::1:2:3;1", base.With(AttrBold)},  // the underline colour is not shown
      {"58;5;3;1", base.With(AttrBold)},
      {"1:2", base},                       // sub-parameters a code does not take
  };
  for (const auto& c : cases) {
    Fed f;
    f.feed("\x1b[3;44m");
    // The x is printed so that the style can be checked in a cell as well as in the screen's
    // current style.
    f.feed(std::string("\x1b[") + c.sgr + "mx");
    EXPECT_EQ(f.screen.CurrentStyle(), c.want) << c.sgr;
    EXPECT_EQ(f.screen.CellAt(0, 0).style, c.want) << c.sgr;
  }
}

TEST(Parser, AtMostThirtyTwoParameters) {
  // 30 separators make 31 parameters, so "1;2" still fits: bold and dim.
  Fed fits;
  // The 30 empty parameters count as 0 and reset the style; 1 and 2 then take places 31 and 32,
  // the last ones there are.
  fits.feed("\x1b[" + std::string(30, ';') + "1;2m");
  EXPECT_EQ(fits.screen.CurrentStyle(), Style{}.With(AttrBold | AttrDim));
  // With 32 parameters the separator is dropped and the digits make "12", which means nothing.
  Fed full;
  full.feed("\x1b[" + std::string(31, ';') + "1;2m");
  EXPECT_EQ(full.screen.CurrentStyle(), Style{});
  // A thousand separators allocate nothing and act as 32 parameters.
  Fed many;
  // H reads the first two parameters, both empty, so the cursor goes home whatever becomes of the
  // 5.
  many.feed("\x1b[" + std::string(1000, ';') + "5H");
  EXPECT_EQ(many.screen.CursorPos(), (Cursor{0, 0}));
}

// One screen runs through the whole list, so each step starts from the modes the earlier ones
// left, and moving a step changes what the later ones see.
TEST(Parser, PrivateModes) {
  Fed f;
  f.feed("\x1b[?1h");
  EXPECT_TRUE(f.screen.ApplicationCursor());
  f.feed("\x1b[?1;25l");
  EXPECT_FALSE(f.screen.ApplicationCursor());
  EXPECT_FALSE(f.screen.CursorVisible());
  f.feed("\x1b[?25h\x1b[?h\x1b[?12345h");
  EXPECT_TRUE(f.screen.CursorVisible());
  // Thirteen characters on ten columns: without wrapping the last four land on column 9 in turn,
  // and the z stays.
  f.feed("\x1b[?7l" + std::string(12, 'a') + "z");
  EXPECT_FALSE(f.screen.AutoWrap());
  EXPECT_THAT(trimmedRows(f.screen), ElementsAre("aaaaaaaaaz"));
  // Turning auto-wrap on drops the pending wrap, so the b below overwrites the z in column 9
  // instead of starting row 1.
  f.feed("\x1b[?7h");
  EXPECT_FALSE(f.screen.WrapPending());
  f.feed("b");
  EXPECT_EQ(f.screen.CellAt(0, 9).rune, U'b');
  f.feed("\x1b[?47h");
  EXPECT_TRUE(f.screen.Alternate());
  f.feed("\x1b[?1047l");
  EXPECT_FALSE(f.screen.Alternate());
  f.feed("\x1b[2;3H\x1b[?1048h\x1b[H\x1b[?1048lx");
  EXPECT_EQ(f.screen.CellAt(1, 2).rune, U'x');
}

TEST(Parser, AlternateScreenBringsBackTheMainScreenExactly) {
  Fed f(10, 3);
  // Four lines on three rows push "one" into the scrollback, so the history to be compared is not
  // empty. The green style and the cursor on row 1, column 2 must return too.
  f.feed("one\r\ntwo\r\nthree\r\nfour\x1b[32m\x1b[2;3H");
  auto rows = rowsOf(f.screen);
  auto history = historyOf(f.screen);
  Style style = f.screen.CurrentStyle();
  // Five lines scroll the alternate screen by two rows, and style and cursor change as well; none
  // of it may show on the main screen or in its history.
  f.feed("\x1b[?1049h\x1b[1;41mfull\r\nscreen\r\n\r\n\r\nscrolls\x1b[5;5H");
  EXPECT_THAT(trimmedRows(f.screen), ElementsAre("", "", "scrolls"));
  f.feed("\x1b[?1049l");
  EXPECT_EQ(rowsOf(f.screen), rows);
  EXPECT_EQ(historyOf(f.screen), history);
  EXPECT_EQ(f.screen.CursorPos(), (Cursor{1, 2}));
  EXPECT_EQ(f.screen.CurrentStyle(), style);
}

TEST(Parser, Titles) {
  struct Case {
    std::vector<std::string> writes;
    std::string want;
  } cases[] = {
      {{"\x1b]0;hello\x07"}, "hello"},
      {{"\x1b]2;hi there\x1b\\"}, "hi there"},
      {{"\x1b]1;icon\x07"}, ""},
      {{"\x1b]2;a\x07\x1b]0;b\x1b\\"}, "b"},
      {{"\x1b]2;sp", "lit\x07"}, "split"},
      {{"\x1b]0;unfinished\x1b" "7"}, ""},
      {{"\x1bP0;not a title\x1b\\"}, ""},
      {{"\x1b]0;bad\xff\x07"}, "bad\xef\xbf\xbd"},
      {{"\x1b]2;kept\x07\x1b" "c"}, "kept"},
      {{"\x1b]0;" + std::string(4094, 'x') + "\x07"}, std::string(4094, 'x')},
  };
  for (const auto& c : cases) {
    Fed f;
    for (const auto& w : c.writes) f.feed(w);
    EXPECT_EQ(f.parser.Title(), c.want) << c.writes[0].substr(0, 20);
  }
}

TEST(Parser, OverlongStringIsReadToItsEndAndIgnored) {
  // One wide row makes bytes that leak out of the string visible. The string has 5002 bytes, more
  // than maxOSC, so the title stays empty, while "after" at the start of the row shows that the
  // BEL still ended it.
  Fed f(1000, 1);
  f.feed("\x1b]0;" + std::string(5000, 'a') + "\x07" "after");
  EXPECT_EQ(f.parser.Title(), "");
  EXPECT_EQ(trimmedRows(f.screen), std::vector<std::string>{"after"});
}

// Read as a rendition without its > marker, 4;2 would underline and dim the x.
TEST(Parser, ModifyOtherKeysIsNotARendition) {
  Fed f;
  f.feed("\x1b[>4;2m\x1b[>4mx");
  EXPECT_EQ(f.screen.CellAt(0, 0).style, Style{});
}

// Each input must give exactly the listed bytes. Positions are answered from 1, and in origin mode
// relative to the margins. Version 1.2.3 becomes 10203 in DA2, with two digits each for the 2 and
// the 3. The last three cases expect no bytes, because titles, clipboard and resource values must
// not come back as input.
TEST(Parser, AnswersQueriesAboutTheTerminal) {
  struct Case {
    const char* query;
    std::string bytes;
    std::string answer;
  } cases[] = {
      {"DA1", "\x1b[c\x1b[0c\x1bZ", "\x1b[?62;22c\x1b[?62;22c\x1b[?62;22c"},
      {"DA2", "\x1b[>c", "\x1b[>1;10203;0c"},
      {"DA3", "\x1b[=c", "\x1bP!|00000000\x1b\\"},
      {"XTVERSION", "\x1b[>q", "\x1bP>|zarvo-golo v1.2.3\x1b\\"},
      {"DSR 5", "\x1b[5n", "\x1b[0n"},
      {"CPR", "\x1b[3;5H\x1b[6n", "\x1b[3;5R"},
      {"CPR with a wrap pending", "\x1b[1;10Hx\x1b[6n", "\x1b[1;10R"},
      {"CPR in origin mode", "\x1b[2;4r\x1b[?6h\x1b[2;3H\x1b[6n\x1b[?6n", "\x1b[2;3R\x1b[?2;3R"},
      {"DECRQM of a set mode", "\x1b[?1049h\x1b[?1049$p\x1b[?7$p", "\x1b[?1049;1$y\x1b[?7;1$y"},
      {"DECRQM of reset modes", "\x1b[?6$p\x1b[4$p\x1b[20$p", "\x1b[?6;2$y\x1b[4;2$y\x1b[20;2$y"},
      {"DECRQM of an unknown mode", "\x1b[?9999$p\x1b[99$p", "\x1b[?9999;0$y\x1b[99;0$y"},
      {"text area in characters", "\x1b[18t", "\x1b[8;4;10t"},
      {"sizes in pixels are unknown", "\x1b[14t\x1b[16t", "\x1b[4;0;0t\x1b[6;0;0t"},
      {"foreground, ended as asked", "\x1b]10;?\x07\x1b]10;?\x1b\\",
       "\x1b]10;rgb:1010/2020/3030\x07\x1b]10;rgb:1010/2020/3030\x1b\\"},
      {"foreground and background at once", "\x1b]10;?;?\x07", "\x1b]10;rgb:1010/2020/3030\x07\x1b]11;rgb:fefe/fdfd/fcfc\x07"},
      {"palette colour", "\x1b]4;1;?\x07", "\x1b]4;1;rgb:cdcd/0000/0000\x07"},
      {"palette colour the program set", "\x1b]4;200;#ff8000;200;?\x07", "\x1b]4;200;rgb:ffff/8080/0000\x07"},
      {"DECRQSS of SGR", "\x1b[1;31;48;5;100m\x1bP$qm\x1b\\", "\x1bP1$r0;1;31;48;5;100m\x1b\\"},
      {"DECRQSS of the margins", "\x1b[2;3r\x1bP$qr\x1b\\", "\x1bP1$r2;3r\x1b\\"},
      {"DECRQSS of anything else", "\x1bP$qsecret\x1b\\", "\x1bP0$r\x1b\\"},
      {"never the title", "\x1b]2;secret\x07\x1b[21t\x1b[20t", ""},
      {"never the clipboard", "\x1b]52;c;?\x07\x1b]52;c;c2VjcmV0\x07", ""},
      {"never resource values", "\x1bP+q544e\x1b\\", ""},
  };
  for (const auto& c : cases) {
    Screen screen(10, 4);
    Parser parser(screen, "v1.2.3");
    // Different values in each channel make a swapped order visible. A report writes each byte
    // twice, so 0x102030 comes out as 1010/2020/3030.
    parser.SetReportedColours({0x102030, 0xFEFDFC, 0xFFFFFF});
    parser.Write(c.bytes);
    EXPECT_EQ(parser.TakeReplies(), c.answer) << c.query;
    EXPECT_FALSE(parser.HasReplies()) << c.query;
    // The query is compared as a std::string, because == on two char pointers would compare
    // addresses. Only the case with the pending wrap prints something, an x in column 9, so one
    // row is expected there and none elsewhere.
    EXPECT_EQ(trimmedRows(screen), std::vector<std::string>(c.query == std::string("CPR with a wrap pending") ? 1 : 0, "         x"))
        << c.query;
  }
}

TEST(Parser, AFloodOfQueriesKeepsABoundedAnswer) {
  Fed f;
  std::string flood;
  for (int i = 0; i < 2000; ++i) flood += "\x1b[c";
  f.feed(flood);
  std::string answers = f.parser.TakeReplies();
  // Whole answers only, as many as fit.
  const std::string one = "\x1b[?62;22c";
  // An answer has 9 bytes and 4096 / 9 is 455, so 4095 bytes are kept; the one byte left over is
  // not filled with part of another answer.
  EXPECT_EQ(answers.size(), maxReplies / one.size() * one.size());
  EXPECT_EQ(answers.substr(answers.size() - one.size()), one);
}

TEST(Parser, TheTitleStack) {
  Fed f;
  // CSI 22 pushes "shell" before the second string replaces it, and CSI 23 below brings it back.
  f.feed("\x1b]2;shell\x07\x1b[22;0t\x1b]2;vim\x07");
  EXPECT_EQ(f.parser.Title(), "vim");
  f.feed("\x1b[23;0t");
  EXPECT_EQ(f.parser.Title(), "shell");
  f.feed("\x1b[23;0t");  // nothing left to pop
  EXPECT_EQ(f.parser.Title(), "shell");
}

// The check before the BEL proves that the flag starts unset, and the cursor still at home proves
// that the byte took no cell.
TEST(Parser, BellIsRecordedAndNotDrawn) {
  Fed f;
  EXPECT_FALSE(f.parser.Bell());
  f.feed("\x07");
  EXPECT_TRUE(f.parser.Bell());
  EXPECT_EQ(f.screen.CursorPos(), (Cursor{0, 0}));
}

}  // namespace
}  // namespace zg::terminal
