/*
 * Draws on small in-memory screens and compares what a row reads as with how wide its cells are.
 * Each case of the table runs on a fresh screen of six columns and one row, so no case sees what
 * another drew. The row text leaves out the half that continues a wide character, while the widths
 * string has one digit per cell. The two together show both what is visible and which cells it
 * occupies.
 */
#include "platform/screen.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "platform/unicode.hpp"

namespace zg {
namespace {

// The widths of a row's cells: 1, 2 for a wide character, 0 for the half that continues it.
std::string widths(const MemoryScreen& s, int y) {
  std::string out;
  for (int x = 0; x < s.Width(); ++x) out += static_cast<char>('0' + s.GetCell(x, y).width);
  return out;
}

TEST(CellGrid, WideCharactersStayWholeAndMarksJoinTheirCharacter) {
  struct Case {
    const char* name;
    std::function<void(MemoryScreen&)> draw;
    std::u32string row;
    std::string widths;
  } cases[] = {
      {"a wide character covers the next cell", [](MemoryScreen& s) { s.SetCell(1, 0, U'日', {}); },
       U" 日   ", "120111"},
      {"writing the right half blanks the left",
       [](MemoryScreen& s) {
         // The wide character takes cells 0 and 1; the x replaces its right half, so cell 0
         // becomes a blank instead of keeping half a character.
         s.SetCell(0, 0, U'日', {});
         s.SetCell(1, 0, U'x', {});
       },
       U" x    ", "111111"},
      {"writing the left half blanks the right",
       [](MemoryScreen& s) {
         s.SetCell(0, 0, U'日', {});
         s.SetCell(0, 0, U'x', {});
       },
       U"x     ", "111111"},
      {"a wide character over the right half of another",
       [](MemoryScreen& s) {
         s.SetCell(0, 0, U'日', {});
         s.SetCell(2, 0, U'本', {});
         // Columns 1 and 2 are the right half of the first character and the left half of the
         // second, so both are broken up and cells 0 and 3 turn blank.
         s.SetCell(1, 0, U'語', {});
       },
       U" 語   ", "120111"},
      {"no room in the last column", [](MemoryScreen& s) { s.SetCell(5, 0, U'日', {}); }, U"      ", "111111"},
      {"marks join the character, through its right half too",
       [](MemoryScreen& s) {
         s.SetCell(0, 0, U'e', {});
         s.Combine(0, 0, 0x0301);
         s.SetCell(1, 0, U'日', {});
         // Column 2 is the right half of the character at column 1, so the mark lands on that
         // character.
         s.Combine(2, 0, 0x0323);
       },
       U"e\u0301日\u0323   ", "120111"},
      {"two marks are kept, a third and anything with a width are not",
       [](MemoryScreen& s) {
         s.SetCell(0, 0, U'a', {});
         for (char32_t m : {char32_t(0x0301), char32_t(0x0302), char32_t(0x0303), U'b'}) s.Combine(0, 0, m);
       },
       U"a\u0301\u0302     ", "111111"},
      {"a new character drops the old marks",
       [](MemoryScreen& s) {
         s.SetCell(0, 0, U'a', {});
         s.Combine(0, 0, 0x0301);
         s.SetCell(0, 0, U'b', {});
       },
       U"b     ", "111111"},
      {"restyling keeps what a cell shows",
       [](MemoryScreen& s) {
         s.SetCell(0, 0, U'日', {});
         s.Combine(0, 0, 0x0301);
         s.Restyle(0, 0, Style{}.With(AttrBold));
         // Column 1 is the continuing half; styling it must leave the character, its mark and the
         // widths 2 and 0 alone.
         s.Restyle(1, 0, Style{}.With(AttrBold));
       },
       U"日\u0301    ", "201111"},
      {"controls become symbols", [](MemoryScreen& s) { s.SetCell(0, 0, U'\x1b', {}); }, U"\u241b     ", "111111"},
  };
  for (const Case& c : cases) {
    MemoryScreen s(6, 1);
    c.draw(s);
    EXPECT_EQ(s.Row(0), c.row) << c.name;
    EXPECT_EQ(widths(s, 0), c.widths) << c.name;
  }
}

TEST(CellGrid, OutsideTheScreenNothingIsWrittenOrRead) {
  MemoryScreen s(3, 1);
  // The right half would fall on column 0, which is on the screen, yet the character is dropped
  // whole.
  s.SetCell(-1, 0, U'日', {});
  s.SetCell(3, 0, U'x', {});
  s.Combine(5, 0, 0x0301);
  s.Restyle(0, 4, Style{}.With(AttrBold));
  EXPECT_EQ(s.Row(0), U"   ");
  EXPECT_EQ(s.GetCell(7, 0), Cell{});
}

}  // namespace
}  // namespace zg
