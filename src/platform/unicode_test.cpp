/*
 * Checks the decoders, encoders, character classes and width functions against literal
 * expectations. Most tests walk a table of cases with EXPECT checks, so one wrong case is reported
 * and the rest still run. The escaped-byte test goes from bytes to runes and back, while the width
 * tests move from single runes to whole texts and then to what fits in a given space.
 */
#include "platform/unicode.hpp"

#include <gtest/gtest.h>

namespace zg::unicode {
namespace {

TEST(Unicode, DecodeReplacesEachInvalidByte) {
  struct Case {
    std::string in;
    std::u32string want;
  } cases[] = {
      {"a\xc3\xa9z", U"aéz"},
      {"\xe2\x82\xac", U"€"},
      {"\xf0\x9f\x98\x80", U"😀"},
      {"\xff", U"\uFFFD"},
      {"\xc3", U"\uFFFD"},                  // truncated
      {"\xe2\x82", U"\uFFFD\uFFFD"},        // truncated, one per byte
      {"\xc0\xaf", U"\uFFFD\uFFFD"},        // overlong
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xe2\x28\xa1", U"\uFFFD(\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.in), c.want) << c.in;
}

TEST(Unicode, EscapedBytesRoundTripAndShowAsReplacement) {
  // Each stray byte is followed by a space or another escape, since a hex escape in a literal
  // would otherwise swallow any hex digit after it.
  std::string latin1 = "caf\xe9 \xff\xfe ok \xe2\x82\xac";
  std::u32string runes = DecodeEscaped(latin1);
  EXPECT_EQ(EncodeRaw(runes), latin1);
  EXPECT_EQ(Encode(runes), "caf\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd ok \xe2\x82\xac");
  // The letters c, a and f take one rune each, so index 3 holds the byte 0xE9 as 0xDC00 + 0xE9 =
  // 0xDCE9.
  EXPECT_TRUE(IsEscapedByte(runes[3]));
  EXPECT_EQ(EscapedByteValue(runes[3]), 0xe9);
  EXPECT_EQ(Visible(runes[3]), ReplacementChar);
  EXPECT_EQ(Sanitize(latin1), Encode(runes));
  EXPECT_TRUE(IsValidUTF8(Sanitize(latin1)));
  EXPECT_FALSE(IsValidUTF8(latin1));
}

TEST(Unicode, ClassesCaseAndWidths) {
  EXPECT_TRUE(IsLetter(U'é'));
  EXPECT_TRUE(IsLetter(U'Ж'));
  EXPECT_FALSE(IsLetter(U'1'));
  EXPECT_TRUE(IsDigit(U'٣'));  // Arabic-Indic three
  EXPECT_TRUE(IsMark(U'\u0301'));
  EXPECT_TRUE(IsSpace(U'\u00A0'));
  EXPECT_TRUE(IsSpace(U'\u2003'));
  EXPECT_FALSE(IsSpace(U'x'));
  EXPECT_EQ(ToLower(U'Ä'), U'ä');
  EXPECT_EQ(ToLower(std::string("ÄBC")), "äbc");
  // The emoji lies above U+FFFF and needs two units: 1 + 2 + 1 = 4.
  EXPECT_EQ(UTF16Length(U"a😀é"), 4u);
  // The two bytes of é count once and the stray 0xFF counts as a rune of its own, so seven bytes
  // give six.
  EXPECT_EQ(RuneCount("h\xc3\xa9llo\xff"), 6u);
  EXPECT_EQ(TrimSpace("  \t x y \n"), "x y");
}

TEST(Unicode, DisplayWidthIsTheCellsATerminalGives) {
  struct Case {
    char32_t r;
    int want;
  } cases[] = {
      {U'a', 1}, {U'é', 1}, {U'中', 2}, {U'ｱ', 1} /* half-width katakana */, {U'Ａ', 2} /* full-width */,
      {U'가', 2}, {0x1F600, 2} /* emoji */, {U'✅', 2} /* emoji presentation */, {U'❤', 1} /* text presentation */,
      {0x0301, 0} /* combining acute */, {0xFE0F, 0} /* variation selector */, {0x200D, 0} /* joiner */,
      {0x200B, 0}, {U'\x01', 1} /* controls show as symbols */, {0x9B, 1}, {0x7F, 1},
      {U'±', 1} /* ambiguous */, {0x0378, 1} /* unassigned */, {0xE000, 1} /* private use */,
      {0xDCE9, 1} /* an escaped byte shows as U+FFFD */, {0x110000, 1},
  };
  // The cast makes a failure print the code point as a hex number.
  for (const Case& c : cases) EXPECT_EQ(DisplayWidth(c.r), c.want) << std::hex << std::uint32_t(c.r);
}

TEST(Unicode, TextWidthsAndWhatFits) {
  EXPECT_EQ(StringWidth(U"日本語x"), 7);
  // Four letters, a combining accent of width 0, a space and a two-cell emoji: 4 + 0 + 1 + 2 = 7.
  EXPECT_EQ(StringWidth("cafe\xcc\x81 \xf0\x9f\x98\x80"), 7);
  EXPECT_EQ(StringWidth(U""), 0);
  struct Case {
    std::u32string text;
    int width;
    std::size_t want;
  } cases[] = {
      {U"abc", 3, 3}, {U"abc", 2, 2}, {U"日本", 3, 1} /* the second does not fit */, {U"日本", 1, 0},
      {U"e\u0301x", 1, 2} /* the mark goes with its character */, {U"abc", 0, 0}, {U"abc", -1, 0},
  };
  // The result counts runes, not cells: e with its accent fills one cell but gives 2. A negative
  // width behaves like 0.
  for (const Case& c : cases) EXPECT_EQ(FitWidth(c.text, c.width), c.want) << Encode(c.text) << " in " << c.width;
}

}  // namespace
}  // namespace zg::unicode
