/*
 * Colours short shell snippets under the language name "bash" and compares each complete rendering
 * with an expected string. In the expected text a coloured run appears as «class:text» and
 * whatever stays uncoloured stands bare, so a missing span shows up as much as a wrong one.
 */
#include "syntax/shell.hpp"

#include <gtest/gtest.h>

#include "syntax/test_support.hpp"

namespace zg::syntax {
namespace {

// The first plain word of a line is a function, unless an assignment came before it: "cmd" after
// "NAME=value" is an identifier, and so is "b" after a pipe. Nested brackets inside "$(...)" and
// "${...}" are counted, and an unclosed one runs to the line's end.
TEST(ShellColourerTest, Lines) {
  const testing::ColourCase cases[] = {
      {"NAME=value cmd --flag", "«identifier:NAME»«operator:=»«identifier:value» «identifier:cmd» «identifier:--flag»"},
      {"echo \"home: $HOME/x\" done",
       "«builtin:echo» «string:\"home: »«builtin:$HOME»«string:/x\"» «keyword:done»"},
      {"echo hi", "«builtin:echo» «identifier:hi»"},
      {"ls -la # list", "«function:ls» «identifier:-la» «comment:# list»"},
      {"a#b", "«function:a»«comment:#b»"},
      {"x=$(ls (a)) y", "«identifier:x»«operator:=»«builtin:$(ls (a))» «identifier:y»"},
      {"${a{b}c} ${x", "«builtin:${a{b}c}» «builtin:${x»"},
      {"$? $@ $1x $", "«builtin:$?» «builtin:$@» «builtin:$1x» «builtin:$»"},
      {"'it''s' 'open", "«string:'it'»«string:'s'» «string:'open»"},
      {"if [ -f x ]; then fi",
       "«keyword:if» «punctuation:[» «identifier:-f» «identifier:x» «punctuation:]»«punctuation:;» «keyword:then» «keyword:fi»"},
      {"a | b && c", "«function:a» «operator:|» «identifier:b» «operator:&&» «identifier:c»"},
      {"- x 42abc", "«operator:-» «function:x» «number:42»«identifier:abc»"},
      {"\"a\\\"b\" \"open $x", "«string:\"a\\\"b\"» «string:\"open »«builtin:$x»"},
      {"true false", "«constant:true» «constant:false»"},
      {"é x", "é «function:x»"},
      {"a\nb", "«function:a»\n«function:b»"},  // every line starts without a word
  };
  for (const auto& c : cases) EXPECT_EQ(testing::HighlightMarkup("bash", c.text), c.want) << c.text;
}

}  // namespace
}  // namespace zg::syntax
