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
  std::string latin1 = "caf\xe9 \xff\xfe ok \xe2\x82\xac";
  std::u32string runes = DecodeEscaped(latin1);
  EXPECT_EQ(EncodeRaw(runes), latin1);
  EXPECT_EQ(Encode(runes), "caf\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd ok \xe2\x82\xac");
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
  EXPECT_EQ(UTF16Length(U"a😀é"), 4u);
  EXPECT_EQ(DisplayWidth(U'a'), 1);
  EXPECT_EQ(DisplayWidth(U'中'), 2);
  EXPECT_EQ(DisplayWidth(U'\u0301'), 0);
  EXPECT_EQ(RuneCount("h\xc3\xa9llo\xff"), 6u);
  EXPECT_EQ(TrimSpace("  \t x y \n"), "x y");
}

}  // namespace
}  // namespace zg::unicode
