/*
 * Checks the JavaScript colourer through marked-up text, first on single lines and then on
 * constructs that run over several. Expected strings show each span as class and text between
 * guillemets, so neighbouring spans of one class stay distinguishable and uncoloured text is
 * compared as well.
 */
#include "syntax/javascript.hpp"

#include <gtest/gtest.h>

#include "syntax/test_support.hpp"

namespace zg::syntax {
namespace {

// "foo \t(1)" needs the look past blanks to become a function, and "s = \"open" shows an unclosed
// string taking the rest of its line.
TEST(JavaScriptColourerTest, Lines) {
  const testing::ColourCase cases[] = {
      {"console.log(x)", "«builtin:console»«punctuation:.»«function:log»«punctuation:(»«identifier:x»«punctuation:)»"},
      {"foo \t(1)", "«function:foo» \t«punctuation:(»«number:1»«punctuation:)»"},
      {"a/b/c", "«identifier:a»«operator:/»«identifier:b»«operator:/»«identifier:c»"},
      {"0x1F 1e5 1_000 10n 3.14", "«number:0x1F» «number:1e5» «number:1_000» «number:10n» «number:3.14»"},
      {"const $el = 'a\\'b' // c", "«keyword:const» «identifier:$el» «operator:=» «string:'a\\'b'» «comment:// c»"},
      {"x /* c */ y", "«identifier:x» «comment:/* c */» «identifier:y»"},
      {"this.NaN = async () => {};",
       "«constant:this»«punctuation:.»«constant:NaN» «operator:=» «keyword:async» «punctuation:(»«punctuation:)» "
       "«operator:=>» «punctuation:{»«punctuation:}»«punctuation:;»"},
      {"#x @y", "#«identifier:x» @«identifier:y»"},
      {"s = \"open", "«identifier:s» «operator:=» «string:\"open»"},
      {"`a ${b}` c", "«string:`a ${b}`» «identifier:c»"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::HighlightMarkup("javascript", c.text), c.want) << c.text;
}

TEST(JavaScriptColourerTest, ConstructsAcrossLines) {
  const testing::ColourCase cases[] = {
      {"a /* one\ntwo\nthree */ b", "«identifier:a» «comment:/* one»\n«comment:two»\n«comment:three */» «identifier:b»"},
      {"s = `a\nb ${x}\nc` + d", "«identifier:s» «operator:=» «string:`a»\n«string:b ${x}»\n«string:c`» «operator:+» «identifier:d»"},
      {"`a\\`b\\\n`", "«string:`a\\`b\\»\n«string:`»"},
      {"/*/ x\ny */ z", "«comment:/*/ x»\n«comment:y */» «identifier:z»"},
      {"'a\nb'", "«string:'a»\n«identifier:b»«string:'»"},  // quoted strings are never carried
      {"/*\n\n*/", "«comment:/*»\n\n«comment:*/»"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::HighlightMarkup("javascript", c.text), c.want) << c.text;
}

}  // namespace
}  // namespace zg::syntax
