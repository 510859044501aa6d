#include "syntax/lines.hpp"

#include <gtest/gtest.h>

namespace zg::syntax {
namespace {

TEST(LinesTest, SplitLines) {
  struct Case {
    std::string_view text;
    std::vector<std::u32string> lines;
  };
  const Case cases[] = {
      {"", {U""}},
      {"a\n", {U"a", U""}},
      {"x\r\n", {U"x", U""}},
      {"a\r", {U"a"}},                          // the last line loses its carriage return too
      {"a\rb\r\r\n\tc", {U"a\rb\r", U"\tc"}},   // only the final one goes
      {"\n\n", {U"", U"", U""}},
      {"é😀\n", {U"é😀", U""}},
      {"a\xff" "b", {U"a\uFFFDb"}},             // an invalid byte is one replacement character
      {"\xe2\x82\n", {U"\uFFFD\uFFFD", U""}},   // a truncated sequence, byte by byte
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(LinesTest, DecodeLineUpToALimit) {
  struct Case {
    std::string_view bytes;
    std::size_t limit;
    std::u32string want;
  };
  const Case cases[] = {
      {"abc", 2, U"ab"},
      {"ab\r", 3, U"ab"},      // the carriage return that ends the line goes
      {"abc\r", 3, U"abc"},    // one beyond the limit is not decoded at all
      {"a\rb", 2, U"a\r"},     // one that the limit cuts off is not at the line's end
      {"é😀x", 2, U"é😀"},     // the limit counts code points, not bytes
      {"\xff\xfe", 1, U"\uFFFD"},
      {"", 0, U""},
  };
  std::u32string out = U"left over";
  for (const Case& c : cases) {
    DecodeLine(c.bytes, out, c.limit);
    EXPECT_EQ(out, c.want) << c.bytes << " limit " << c.limit;
  }
}

TEST(LinesTest, LineIndex) {
  LineIndex index("ab\r\ncé\r\n\n\xff\r");
  ASSERT_EQ(index.Count(), 4);
  EXPECT_EQ(index.Start(0), 0);
  EXPECT_EQ(index.Start(1), 4);
  EXPECT_EQ(index.Start(2), 9);
  EXPECT_EQ(index.Start(3), 10);
  EXPECT_EQ(index.RuneLen(0), 2);  // the carriage return before the line feed is not counted
  EXPECT_EQ(index.RuneLen(1), 2);
  EXPECT_EQ(index.RuneLen(2), 0);
  EXPECT_EQ(index.RuneLen(3), 2);  // a last line without a line feed keeps it
  EXPECT_EQ(index.Bytes(1), "cé\r");
  EXPECT_EQ(index.Bytes(3), "\xff\r");

  EXPECT_EQ(LineIndex("").Count(), 1);
  EXPECT_EQ(LineIndex("a\n").Count(), 2);
}

}  // namespace
}  // namespace zg::syntax
