// What xterm-256color's terminfo entry promises a program, capability by capability: the bytes
// the entry gives, the screen before, and the screen after as xterm leaves it.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/parser.hpp"
#include "terminal/screen_text_test.hpp"

namespace zg::terminal {
namespace {

// Rows without their trailing blanks, and without the blank rows at the bottom.
std::vector<std::string> trimmed(const Screen& s) {
  // The rows are this function's own list, so cutting them below leaves the screen untouched.
  auto rows = rowsOf(s);
  // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased. For "ab" followed by eight blanks the last match is at 1 and the cut starts at 2. Only
  // the plain space is cut: a no-break space is made of other bytes and stays.
  for (auto& row : rows) row.erase(row.find_last_not_of(' ') + 1);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  // A screen with nothing visible comes out as an empty list, which the cases write as {}. Blank
  // rows above some text stay as empty strings, so "ri" expects {"", "x"}.
  return rows;
}

// Four full rows, the cursor left after the last character (a wrap pending).
const std::string grid = "AAAAAAAAAA\r\nBBBBBBBBBB\r\nCCCCCCCCCC\r\nDDDDDDDDDD";
// Ten different letters fill exactly one row, so the result shows which cells moved and which fell
// off. Deleting two at the second column turns it into "adefghij", and inserting two there gives
// "a  bcdefgh" with i and j lost.
const std::string row = "abcdefghij";

// Sequences count rows and columns from one, the expected cursor from zero: "cup" sends 3;4 and
// lands on {2, 3}. A full row leaves the cursor on its last column, 9, until the next character
// wraps. Margins bound both the wrap and the scroll: in "smglr" columns 3 to 6 are set, the text
// starts left of them, runs through column 6 as "abcdef", and goes on at column 3 of the next row
// as "  gh". In "csr" a line feed on the region's last row drops the B row, lifts the C row and
// leaves the D row alone.
TEST(Capabilities, EveryStringCapabilityActsAsInXterm) {
  struct Case {
    const char* capability;
    // What puts the screen in its starting state: text, but also modes, a region or a character
    // set. "DECSTR keeps the text" turns on insert mode and line drawing here, and setting the
    // region homes the cursor. The q sent after the reset then replaces the a and gives "qbc";
    // insert mode left on would keep the a, and line drawing would show ─.
    std::string before;
    // A hex escape takes in every hex digit after it, so where the next character is a digit or a
    // letter from a to f in either case the literal is split, as in "\x1b" "7" or "\x1b" "Ec". The
    // string is built from a plain literal, so a zero byte would end it early.
    std::string bytes;
    // Compared after trimming, so blanks at the right end and blank rows at the bottom cannot be
    // told from cells never written. Cases that only move the cursor expect {} here and rest on
    // the cursor alone.
    std::vector<std::string> rows;
    // Row first, then column. It catches what the rows cannot: "ht" draws nothing and ends at {0,
    // 8}, while a tab with no stops left runs to the last column, 9.
    Cursor cursor;
  } cases[] = {
      {"acsc smacs rmacs", "", "\x1b(0lqqk\x1b(Bq", {"┌──┐q"}, {0, 5}},
      {"acsc, every character", "",
       "\x1b(0`afgjklmnopqrstuvwxyz{|}~", {"◆▒°±┘┐┌└┼⎺", "⎻─⎼⎽├┤┴┬│≤", "≥π≠£·"}, {2, 5}},
      {"SO and SI switch to G1 and back", "\x1b)0", "\x0eqx\x0fq", {"─│q"}, {0, 3}},
      {"the UK set", "", "\x1b(A#\x1b(B#", {"£#"}, {0, 2}},
      {"Latin-1 in G1, or the UK set in national mode", "", "\x1b)A\x0e#i \x1b[?42h\x1b)A#i\x0f", {"£é\u00a0£i"}, {0, 5}},
      {"bel", "ab", "\x07", {"ab"}, {0, 2}},
      {"cbt", "", "\x1b[1;10H\x1b[Zx", {"        x"}, {0, 9}},
      {"cbt stops at column 0", "", "\x1b[1;4H\x1b[3Zx", {"x"}, {0, 1}},
      {"clear", grid, "\x1b[H\x1b[2J", {}, {0, 0}},
      {"cr", "abc", "\r", {"abc"}, {0, 0}},
      {"csr", grid, "\x1b[2;3r\x1b[3;1H\n", {"AAAAAAAAAA", "CCCCCCCCCC", "", "DDDDDDDDDD"}, {2, 0}},
      {"cub", "abcdef", "\x1b[3D", {"abcdef"}, {0, 3}},
      {"cub1", "ab", "\b", {"ab"}, {0, 1}},
      {"cud", "", "\x1b[2B", {}, {2, 0}},
      {"cud stops at the bottom margin", "\x1b[1;2r", "\x1b[9B", {}, {1, 0}},
      {"cud1", "ab", "\n", {"ab"}, {1, 2}},
      {"cuf", "", "\x1b[3C", {}, {0, 3}},
      {"cuf1", "", "\x1b[C", {}, {0, 1}},
      {"cup", "", "\x1b[3;4H", {}, {2, 3}},
      {"cuu", "", "\x1b[4;1H\x1b[2A", {}, {1, 0}},
      {"cuu stops at the top margin", "\x1b[2;4r\x1b[4;1H", "\x1b[9A", {}, {1, 0}},
      {"cuu1", "", "\x1b[2;1H\x1b[A", {}, {0, 0}},
      {"dch", row, "\x1b[1;2H\x1b[2P", {"adefghij"}, {0, 1}},
      {"dch1", row, "\x1b[1;2H\x1b[P", {"acdefghij"}, {0, 1}},
      {"dl", grid, "\x1b[2;1H\x1b[2M", {"AAAAAAAAAA", "DDDDDDDDDD"}, {1, 0}},
      {"dl1", grid, "\x1b[2;1H\x1b[M", {"AAAAAAAAAA", "CCCCCCCCCC", "DDDDDDDDDD"}, {1, 0}},
      {"dl in a region", grid, "\x1b[1;3r\x1b[1;1H\x1b[M", {"BBBBBBBBBB", "CCCCCCCCCC", "", "DDDDDDDDDD"}, {0, 0}},
      {"ech", row, "\x1b[1;2H\x1b[3X", {"a   efghij"}, {0, 1}},
      {"ed", grid, "\x1b[2;5H\x1b[J", {"AAAAAAAAAA", "BBBB"}, {1, 4}},
      {"el", grid, "\x1b[2;5H\x1b[K", {"AAAAAAAAAA", "BBBB", "CCCCCCCCCC", "DDDDDDDDDD"}, {1, 4}},
      {"el1", grid, "\x1b[2;5H\x1b[1K", {"AAAAAAAAAA", "     BBBBB", "CCCCCCCCCC", "DDDDDDDDDD"}, {1, 4}},
      {"home", "abc", "\x1b[H", {"abc"}, {0, 0}},
      {"hpa", "", "\x1b[5G", {}, {0, 4}},
      {"ht", "", "\t", {}, {0, 8}},
      {"hts", "", "\x1b[1;4H\x1bH\r\tx", {"   x"}, {0, 4}},
      {"tbc", "", "\x1b[3g\t", {}, {0, 9}},
      {"tbc of one stop", "", "\x1b[1;9H\x1b[g\r\t", {}, {0, 9}},
      {"ich", row, "\x1b[1;2H\x1b[2@", {"a  bcdefgh"}, {0, 1}},
      {"il", grid, "\x1b[2;1H\x1b[2L", {"AAAAAAAAAA", "", "", "BBBBBBBBBB"}, {1, 0}},
      {"il1", grid, "\x1b[2;1H\x1b[L", {"AAAAAAAAAA", "", "BBBBBBBBBB", "CCCCCCCCCC"}, {1, 0}},
      {"il outside the region does nothing", grid, "\x1b[1;2r\x1b[4;1H\x1b[L",
       {"AAAAAAAAAA", "BBBBBBBBBB", "CCCCCCCCCC", "DDDDDDDDDD"}, {3, 0}},
      {"ind", grid, "\n", {"BBBBBBBBBB", "CCCCCCCCCC", "DDDDDDDDDD"}, {3, 9}},
      {"indn", grid, "\x1b[2S", {"CCCCCCCCCC", "DDDDDDDDDD"}, {3, 9}},
      {"rin", grid, "\x1b[2T", {"", "", "AAAAAAAAAA", "BBBBBBBBBB"}, {3, 9}},
      {"ri", "x", "\x1b[H\x1bM", {"", "x"}, {0, 0}},
      {"nel", "ab", "\x1b" "Ec", {"ab", "c"}, {1, 1}},
      {"mc0 mc4 mc5 print nothing", "a", "\x1b[i\x1b[4i\x1b[5ib", {"ab"}, {0, 2}},
      {"meml", grid, "\x1b[2;1H\x1bl\x1b[4;1H\n", {"AAAAAAAAAA", "CCCCCCCCCC", "DDDDDDDDDD"}, {3, 0}},
      {"memu", grid, "\x1b[2;1H\x1bl\x1bm\x1b[4;1H\n", {"BBBBBBBBBB", "CCCCCCCCCC", "DDDDDDDDDD"}, {3, 0}},
      {"sc rc", "", "\x1b[2;3H\x1b" "7\x1b[H\x1b" "8x", {"", "  x"}, {1, 3}},
      {"sc rc keep the character sets and origin mode", "\x1b[2;3r",
       "\x1b(0\x1b[?6h\x1b" "7\x1b(B\x1b[?6l\x1b" "8\x1b[1;1Hq", {"", "─"}, {1, 1}},
      {"rep", "", "a\x1b[3b", {"aaaa"}, {0, 4}},
      {"rep of a line-drawing character", "", "\x1b(0q\x1b[4b", {"─────"}, {0, 5}},
      {"rep wraps like text", "", "x\x1b[11b", {"xxxxxxxxxx", "xx"}, {1, 2}},
      {"rmam", "", "\x1b[?7labcdefghijkl", {"abcdefghil"}, {0, 9}},
      {"smam", "", "\x1b[?7l\x1b[?7habcdefghijk", {"abcdefghij", "k"}, {1, 1}},
      {"smcup rmcup", "main", "\x1b[?1049h\x1b[22;0;0talt\x1b[?1049l\x1b[23;0;0t", {"main"}, {0, 4}},
      {"47 keeps what the alternate screen showed", "main", "\x1b[?47halt\x1b[?47l\x1b[?47h", {"    alt"}, {0, 7}},
      {"1047 clears it on leaving", "main", "\x1b[?1047halt\x1b[?1047l\x1b[?1047h", {}, {0, 7}},
      {"1049 clears it on entering", "main", "\x1b[?47halt\x1b[?47l\x1b[?1049h", {}, {0, 7}},
      {"smir rmir", "abc", "\x1b[1;1H\x1b[4hxy\x1b[4lz", {"xyzbc"}, {0, 3}},
      {"insert mode pushes text off the end", row, "\x1b[1;1H\x1b[4hXY", {"XYabcdefgh"}, {0, 2}},
      {"smm rmm", "a", "\x1b[?1034hb\x1b[?1034l", {"ab"}, {0, 2}},
      {"rs1", "abc", "\x1b" "c\x1b]104\x07", {}, {0, 0}},
      {"smglr", "", "\x1b[?69h\x1b[3;6s\x1b[1;1Habcdefgh", {"abcdef", "  gh"}, {1, 4}},
      {"smglp", "", "\x1b[?69h\x1b[8s\x1b[1;9Hxyz", {"        xy", "       z"}, {1, 8}},
      {"smgrp", "", "\x1b[?69h\x1b[;3s\x1b[1;1Habcd", {"abc", "d"}, {1, 1}},
      {"mgc", "", "\x1b[?69h\x1b[3;5s\x1b[?69l\x1b[1;5Habcdefg", {"    abcdef", "g"}, {1, 1}},
      {"ich within margins", row, "\x1b[?69h\x1b[2;5s\x1b[1;3H\x1b[@", {"ab cdfghij"}, {0, 2}},
      {"dch within margins", row, "\x1b[?69h\x1b[2;5s\x1b[1;3H\x1b[P", {"abde fghij"}, {0, 2}},
      {"il within a region and margins", grid, "\x1b[?69h\x1b[2;3r\x1b[2;4s\x1b[2;2H\x1b[L",
       {"AAAAAAAAAA", "B   BBBBBB", "CBBBCCCCCC", "DDDDDDDDDD"}, {1, 1}},
      {"dl within a region and margins", grid, "\x1b[?69h\x1b[2;3r\x1b[2;4s\x1b[2;2H\x1b[M",
       {"AAAAAAAAAA", "BCCCBBBBBB", "C   CCCCCC", "DDDDDDDDDD"}, {1, 1}},
      {"scrolling within margins", grid, "\x1b[?69h\x1b[2;3s\x1b[S",
       {"ABBAAAAAAA", "BCCBBBBBBB", "CDDCCCCCCC", "D  DDDDDDD"}, {0, 0}},
      {"vpa", "", "\x1b[3d", {}, {2, 0}},
      {"vpr", "", "\x1b[2e", {}, {2, 0}},
      {"hpr", "", "\x1b[3a", {}, {0, 3}},
      {"hpa by grave accent", "", "\x1b[4`", {}, {0, 3}},
      {"cht", "", "\x1b[2I", {}, {0, 9}},
      {"cnl cpl", "", "\x1b[1;5H\x1b[2E", {}, {2, 0}},
      {"origin mode counts from the region", "\x1b[2;3r", "\x1b[?6h\x1b[1;1Hx\x1b[9;1Hy", {"", "x", "y"}, {2, 1}},
      {"origin mode is left by homing to the screen", "\x1b[2;3r\x1b[?6h", "\x1b[?6lx", {"x"}, {0, 1}},
      {"newline mode", "", "\x1b[20hab\ncd\x1b[20l\nx", {"ab", "cd", "  x"}, {2, 3}},
      {"DECALN", "abc", "\x1b#8", {"EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE"}, {0, 0}},
      {"DECSTR keeps the text", "abc\x1b[4h\x1b[2;3r\x1b(0", "\x1b[!pq", {"qbc"}, {0, 1}},
      {"invis", "", "a\x1b[8mbc\x1b[28md", {"a  d"}, {0, 4}},
      {"ENQ and other controls draw nothing", "", "a\x05\x01\x0e\x0f" "b", {"ab"}, {0, 2}},
  };
  for (const auto& c : cases) {
    // A new screen for each case keeps modes, margins and tab stops from leaking into the next.
    // The expected rows depend on this size: four rows of ten make the grid exactly full, and
    // twelve repeated characters wrap into ten and two.
    Screen screen(10, 4);
    Parser parser(screen);
    parser.Write(c.before);
    // The same parser goes on from the first write, so the character sets and modes chosen there
    // still hold here.
    parser.Write(c.bytes);
    // A mismatch does not stop the loop, so one run reports each failing case, and the label tells
    // which entry it was.
    EXPECT_EQ(trimmed(screen), c.rows) << c.capability;
    EXPECT_EQ(screen.CursorPos(), c.cursor) << c.capability;
  }
}

// Checks state that the text on the screen does not show, such as cursor visibility, keypad modes
// and palette. Many cases first set the opposite of what they expect, so a sequence that did
// nothing would fail: "cnorm" hides the cursor before showing it. Colours of two and of four
// digits a channel reach the same value, FF/80/00 and ffff/8080/0000 both giving 0xFF8000.
TEST(Capabilities, ModesTheEntrySetsAndResets) {
  struct Case {
    const char* capability;
    std::string bytes;
    // Each lambda has a type of its own; std::function lets them share one table. It gets a const
    // screen, so a check can only look.
    std::function<bool(const Screen&)> holds;
  } cases[] = {
      {"civis", "\x1b[?25l", [](const Screen& s) { return !s.CursorVisible(); }},
      {"cnorm", "\x1b[?25l\x1b[?12l\x1b[?25h", [](const Screen& s) { return s.CursorVisible() && !s.CursorBlink(); }},
      {"cvvis", "\x1b[?25l\x1b[?12;25h", [](const Screen& s) { return s.CursorVisible() && s.CursorBlink(); }},
      {"flash, first half", "\x1b[?5h", [](const Screen& s) { return s.ReverseVideo(); }},
      {"flash", "\x1b[?5h\x1b[?5l", [](const Screen& s) { return !s.ReverseVideo(); }},
      {"smkx", "\x1b[?1h\x1b=", [](const Screen& s) { return s.ApplicationCursor() && s.ApplicationKeypad(); }},
      {"rmkx", "\x1b[?1h\x1b=\x1b[?1l\x1b>",
       [](const Screen& s) { return !s.ApplicationCursor() && !s.ApplicationKeypad(); }},
      {"is2 and rs2", "\x1b[4h\x1b[?6h\x1b[?1h\x1b=\x1b[?25l\x1b[!p\x1b[?3;4l\x1b[4l\x1b>",
       [](const Screen& s) {
         // The case turns on or hides all five of these before the reset strings begin, so each
         // term fails if its part of the reset is lost.
         return !s.InsertMode() && !s.OriginMode() && !s.ApplicationCursor() && !s.ApplicationKeypad() &&
                s.CursorVisible();
       }},
      {"DECSTR resets margins, character sets and rendition", "\x1b[2;3r\x1b(0\x1b[1m\x1b[8m\x1b[!p",
       [](const Screen& s) {
         // Bottom is the index of the last row of the region, so 0 and 3 mean the whole of a
         // four-row screen. Hidden text is checked apart from the style because the screen reports
         // it separately.
         return s.Top() == 0 && s.Bottom() == 3 && s.CharacterSets() == Charsets{} && s.CurrentStyle() == Style{} &&
                !s.Hidden();
       }},
      {"bracketed paste", "\x1b[?2004h", [](const Screen& s) { return s.BracketedPaste(); }},
      {"initc", "\x1b]4;1;rgb:FF/80/00\x1b\\",
       [](const Screen& s) { return s.PaletteColour(1) == 0xFF8000u && !s.PaletteColour(2); }},
      {"initc with four digits and #", "\x1b]4;1;rgb:ffff/8080/0000\x07\x1b]4;2;#102030\x07",
       [](const Screen& s) { return s.PaletteColour(1) == 0xFF8000u && s.PaletteColour(2) == 0x102030u; }},
      {"a bad colour changes nothing", "\x1b]4;1;rgb:zz/00/00\x07\x1b]4;300;#000000\x07",
       [](const Screen& s) { return !s.PaletteChanged(); }},
      {"oc", "\x1b]4;1;#ff0000\x07\x1b]104\x07", [](const Screen& s) { return !s.PaletteChanged(); }},
      {"oc of one colour", "\x1b]4;1;#ff0000;2;#00ff00\x07\x1b]104;1\x07",
       [](const Screen& s) { return !s.PaletteColour(1) && s.PaletteColour(2) == 0x00FF00u; }},
      {"DECSCUSR", "\x1b[4 q", [](const Screen& s) { return s.CursorShape() == 4; }},
  };
  for (const auto& c : cases) {
    // Four rows here are what make 3 the bottom row after a margin reset.
    Screen screen(10, 4);
    Parser parser(screen);
    parser.Write(c.bytes);
    // The predicate gives only true or false, so the label is the one clue to which sequence
    // failed.
    EXPECT_TRUE(c.holds(screen)) << c.capability;
  }
}

}  // namespace
}  // namespace zg::terminal
