#include "acp/output_tail.hpp"

#include <gtest/gtest.h>

namespace zg::acp {
namespace {

TEST(OutputTail, KeepsTheEndWithinTheLimitFromACharacterBoundary) {
  struct Case {
    std::size_t limit;
    std::vector<std::string> writes;
    std::string output;
    bool truncated;
  } cases[] = {
      {10, {}, "", false},
      {10, {"one\r\n", "two\r\n"}, "one\ntwo\n", false},
      // A line end split between two writes is still one newline.
      {10, {"one\r", "\ntwo"}, "one\ntwo", false},
      // Only the pair is a line end; a lone carriage return stays.
      {10, {"50%\r99%"}, "50%\r99%", false},
      {5, {"abcdefgh"}, "defgh", true},
      // Cut at the limit, "é" (two bytes) would lose its first byte: it goes whole.
      {4, {"ab\xc3\xa9xyz"}, "xyz", true},
      {5, {"ab\xc3\xa9xyz"}, "\xc3\xa9xyz", true},
      // The limit counts what the agent gets, after the line ends are made newlines.
      {4, {"ab\r\ncd"}, "b\ncd", true},
      {0, {"x"}, "", true},
  };
  for (const auto& c : cases) {
    OutputTail tail(c.limit);
    for (const auto& w : c.writes) tail.Append(w);
    OutputTail::Text got = tail.Current();
    EXPECT_EQ(got.Output, c.output) << c.limit << " " << ::testing::PrintToString(c.writes);
    EXPECT_EQ(got.Truncated, c.truncated) << c.output;
  }
}

TEST(OutputTail, AnEndlessWriterKeepsOnlyItsLastBytes) {
  OutputTail tail(100);
  std::string all;
  for (int i = 0; i < 5000; ++i) {
    std::string line = "line " + std::to_string(i) + "\r\n";
    tail.Append(line);
    all += "line " + std::to_string(i) + "\n";
  }
  OutputTail::Text got = tail.Current();
  EXPECT_TRUE(got.Truncated);
  EXPECT_EQ(got.Output, all.substr(all.size() - 100));
}

}  // namespace
}  // namespace zg::acp
