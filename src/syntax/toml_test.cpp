/*
 * Runs TOML snippets through the highlighter and compares the full rendering of each with the
 * expected one. One group holds single lines, the other holds strings that stay open over a line
 * break, where the state handed from line to line matters.
 */
#include "syntax/toml.hpp"

#include <gtest/gtest.h>

#include "syntax/test_support.hpp"

namespace zg::syntax {
namespace {

// A name right after the opening bracket is a type, and the names after it are identifiers. A
// float comes out as three spans, "3", "." and "14", whereas a date with a time is one number
// because "-", ":" and letters belong to bare words. A backslash escapes a quote in a
// double-quoted string but not in a single-quoted one, so 'C:\x' ends at its second quote.
TEST(TomlColourerTest, Lines) {
  const testing::ColourCase cases[] = {
      {"[a.b]", "«punctuation:[»«type:a»«punctuation:.»«identifier:b»«punctuation:]»"},
      {" [[items]]", " «punctuation:[»«punctuation:[»«type:items»«punctuation:]»«punctuation:]»"},
      {"[ server ]", "«punctuation:[» «identifier:server» «punctuation:]»"},
      {"[a[b]", "«punctuation:[»«type:a»«punctuation:[»«identifier:b»«punctuation:]»"},  // only the first name
      {"key = 'x'", "«identifier:key» «operator:=» «string:'x'»"},
      {"a.b = true # c", "«identifier:a»«punctuation:.»«identifier:b» «operator:=» «constant:true» «comment:# c»"},
      {"x = -inf", "«identifier:x» «operator:=» «identifier:-inf»"},
      {"v = [+1, -2, inf, nan, 1979-05-27T07:32:00Z, no]",
       "«identifier:v» «operator:=» «punctuation:[»«number:+1»«punctuation:,» «number:-2»«punctuation:,» "
       "«number:inf»«punctuation:,» «number:nan»«punctuation:,» «number:1979-05-27T07:32:00Z»«punctuation:,» "
       "«identifier:no»«punctuation:]»"},
      {"pi = 3.14", "«identifier:pi» «operator:=» «number:3»«punctuation:.»«number:14»"},
      {"s = \"a\\\"b\" # c", "«identifier:s» «operator:=» «string:\"a\\\"b\"» «comment:# c»"},
      {"p = 'C:\\x' q", "«identifier:p» «operator:=» «string:'C:\\x'» «identifier:q»"},
      {"e = \"\"", "«identifier:e» «operator:=» «string:\"\"»"},
      {"u = \"open", "«identifier:u» «operator:=» «string:\"open»"},
      {"t = {x = 1}", "«identifier:t» «operator:=» «punctuation:{»«identifier:x» «operator:=» «number:1»«punctuation:}»"},
      {"a = \"\"\"x\"\"\" b", "«identifier:a» «operator:=» «string:\"\"\"x\"\"\"» «identifier:b»"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::HighlightMarkup("toml", c.text), c.want) << c.text;
}

// Spans never cross a line, so each line of a string has its own. The last case shows that the
// carried state remembers which delimiter opened the string: three double quotes inside ''' are
// plain content.
TEST(TomlColourerTest, MultilineStrings) {
  const testing::ColourCase cases[] = {
      {"s = \"\"\"\nline\nend\"\"\" x", "«identifier:s» «operator:=» «string:\"\"\"»\n«string:line»\n«string:end\"\"\"» «identifier:x»"},
      {"t = '''a\\'''\nb", "«identifier:t» «operator:=» «string:'''a\\'''»\n«identifier:b»"},
      {"t = '''\n\"\"\"\n'''", "«identifier:t» «operator:=» «string:'''»\n«string:\"\"\"»\n«string:'''»"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::HighlightMarkup("toml", c.text), c.want) << c.text;
}

}  // namespace
}  // namespace zg::syntax
