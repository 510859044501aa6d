/*
 * Checks in one table which lines of a body receive the cursor line's indentation and which stay
 * untouched.
 */
#include "snippets/indent.hpp"

#include <gtest/gtest.h>

namespace zg::snippets {
namespace {

TEST(Indented, LaterLinesTakeTheCursorLinesIndentation) {
  // Empty means without characters, a carriage return aside: a line of two blanks under an
  // indentation of one blank comes out with three. A no-break space does not count as indentation.
  struct Case {
    const char* what;
    std::string_view body, line;
    std::string want;
  } cases[] = {
      {"blanks and a tab; an empty middle line stays empty", "first\n\nthird", "  \tlet x = 1",
       "first\n\n  \tthird"},
      {"the final line feed gives an empty last line", "a\nb\n", "    x", "a\n    b\n"},
      {"a line with only a carriage return is empty too", "a\r\n\r\nb\r\n", "\tx", "a\r\n\r\n\tb\r\n"},
      {"a line of blanks only is indented", "a\n  \nb", " ", "a\n   \n b"},
      {"no indentation, nothing changes", "a\n b\n", "x  ", "a\n b\n"},
      {"other white space is no indentation", "a\nb", "\u00a0x", "a\nb"},
      {"one line is never indented", "one", "\t\t", "one"},
  };
  for (const auto& c : cases) EXPECT_EQ(Indented(c.body, c.line), c.want) << c.what;
}

}  // namespace
}  // namespace zg::snippets
