#include "lsp/columns.hpp"

#include <gtest/gtest.h>

#include "platform/unicode.hpp"

namespace zg::lsp {
namespace {

// "a😀é" is three code points: one unit, a surrogate pair, one unit.
constexpr std::string_view line = "a\xf0\x9f\x98\x80\xc3\xa9";

// Both forms of each conversion, on the line as UTF-8 and as runes.
int toUTF16(std::string_view utf8, int rune) {
  int a = RuneToUTF16(utf8, rune);
  EXPECT_EQ(RuneToUTF16(unicode::Decode(utf8), rune), a) << utf8 << " " << rune;
  return a;
}
int toRune(std::string_view utf8, int units) {
  int a = UTF16ToRune(utf8, units);
  EXPECT_EQ(UTF16ToRune(unicode::Decode(utf8), units), a) << utf8 << " " << units;
  return a;
}

TEST(Columns, RuneToUTF16CountsPairsAsTwo) {
  struct Case {
    int rune, utf16;
  } cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {99, 4}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(toUTF16(line, c.rune), c.utf16) << c.rune;
  EXPECT_EQ(toUTF16("\xf0\x9f\x98\x80x", 1), 2);  // one emoji before the cursor counts 2
}

TEST(Columns, UTF16ToRuneRoundsIntoPairsForward) {
  struct Case {
    int utf16, rune;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {99, 3}, {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(toRune(line, c.utf16), c.rune) << c.utf16;
}

// The quick ASCII and rune paths agree with walking the line one code point at a time, with
// the first pair or multi-byte sequence anywhere in a long line (each side of the eight-byte
// steps), and with bytes that are not UTF-8.
TEST(Columns, LongLinesAgreeWithWalkingThem) {
  auto walkUnits = [](std::string_view text, int runes) {
    int units = 0;
    std::size_t pos = 0;
    for (int i = 0; i < runes && pos < text.size(); ++i) {
      auto [r, size] = unicode::DecodeRune(text, pos);
      units += unicode::UTF16Length(r);
      pos += size;
    }
    return units;
  };
  for (std::string odd : {"\xf0\x9f\x98\x80", "\xc3\xa9", "\xff"}) {
    for (std::size_t at : {0u, 7u, 8u, 9u, 1000u}) {
      std::string text = std::string(at, 'a') + odd + std::string(20, 'b') + odd + "c";
      int runes = static_cast<int>(unicode::Decode(text).size());
      for (int col : {0, 1, static_cast<int>(at), static_cast<int>(at) + 1, static_cast<int>(at) + 2, runes - 1, runes, runes + 5}) {
        int units = toUTF16(text, col);
        EXPECT_EQ(units, walkUnits(text, col)) << at << " " << col;
        EXPECT_EQ(toRune(text, units), std::min(col, runes)) << at << " " << col;
      }
    }
  }
}

}  // namespace
}  // namespace zg::lsp
