/*
 * Feeds a Console text in pieces and checks the lines it holds afterwards. One test covers
 * joining, filtering and categories, the other the limits on line count and line length.
 */
#include "dap/console.hpp"

#include <gtest/gtest.h>

namespace zg::dap {
namespace {

std::vector<std::string> texts(const Console& c) {
  std::vector<std::string> out;
  for (const ConsoleLine& l : c.Lines()) out.push_back(l.Text);
  return out;
}

TEST(Console, PiecesJoinIntoLinesWithoutTerminalSequences) {
  Console c;
  c.Append(Category::Output, "hel");
  c.Append(Category::Output, "lo\x1b[31m red\x1b[0m\r\nnext");
  c.Append(Category::Error, "oops\n");
  // The error line came between, so " line" does not continue "next". The tab at the start of a
  // line gives eight spaces, and the title sequence goes up to its bell.
  c.Append(Category::Output, " line\n\ta\x1b]0;title\a!\n");
  EXPECT_EQ(texts(c), (std::vector<std::string>{"hello red", "next", "oops", " line", "        a!"}));
  EXPECT_EQ(c.Lines()[2].Kind, Category::Error);
  c.AppendLine(Category::Input, "> x");
  c.AppendLine(Category::Result, "");
  EXPECT_EQ(texts(c).back(), "");
  EXPECT_EQ(c.Lines()[c.Lines().size() - 2].Text, "> x");
}

TEST(Console, KeepsABoundedTailAndCutsEndlessLines) {
  Console c;
  std::string line(99, 'a');
  line += '\n';
  // 10000 lines of 99 bytes stay below MaxConsoleBytes, so the line limit alone decides what is
  // dropped.
  for (int i = 0; i < 30000; ++i) c.Append(Category::Output, line);
  c.Append(Category::Output, "last\n");
  EXPECT_EQ(c.Lines().size(), MaxConsoleLines);
  EXPECT_EQ(c.Lines().back().Text, "last");
  EXPECT_EQ(c.Dropped(), 30001 - MaxConsoleLines);

  Console endless;
  // Each chunk is 4097 bytes, as "é" takes two, so the fourth one passes the 16384 of
  // MaxLineBytes.
  std::string chunk = "é" + std::string(4095, 'b');
  for (int i = 0; i < 10; ++i) endless.Append(Category::Output, chunk);
  endless.Append(Category::Output, "\nafter\n");
  ASSERT_EQ(endless.Lines().size(), 2u);
  EXPECT_LE(endless.Lines()[0].Text.size(), MaxLineBytes + 3);
  EXPECT_TRUE(endless.Lines()[0].Text.ends_with("…"));
  EXPECT_EQ(endless.Lines()[1].Text, "after");
}

}  // namespace
}  // namespace zg::dap
