#include "terminal/last_lines.hpp"

#include <gtest/gtest.h>

#include "terminal/parser.hpp"

namespace zg::terminal {
namespace {

using Lines = std::vector<std::string>;

Lines lastOf(std::string_view output, int count, int height = 3) {
  Screen screen(8, height);
  Parser parser(screen);
  parser.Write(output);
  return LastLines(screen, count);
}

TEST(LastLines, TheEndOfTheOutputAcrossScrollbackAndScreen) {
  struct Case {
    std::string_view output;
    int count;
    Lines want;
  } cases[] = {
      {"", 2, {}},
      {"one", 2, {"one"}},
      // Blank rows below the output do not count; blank lines inside it do.
      {"one\r\n\r\nthree  \r\n", 2, {"", "three"}},
      // Lines that scrolled off the top still count.
      {"1\r\n2\r\n3\r\n4\r\n5", 4, {"2", "3", "4", "5"}},
      {"1\r\n2\r\n3\r\n4\r\n5", 9, {"1", "2", "3", "4", "5"}},
      // What the screen shows, not the bytes that drew it: a rewritten line is its last text.
      {"50%\r99%\r\n", 1, {"99%"}},
      {"wrapping past eight", 2, {" past ei", "ght"}},
  };
  for (const auto& c : cases) EXPECT_EQ(lastOf(c.output, c.count), c.want) << c.output;
}

}  // namespace
}  // namespace zg::terminal
