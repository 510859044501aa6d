/*
 * Checks the HTML colourer through marked-up text, including inputs of several lines whose result
 * depends on the carried state. An expected string shows each span as class and text between
 * guillemets and leaves uncoloured text bare.
 */
#include "syntax/html.hpp"

#include <gtest/gtest.h>

#include "syntax/test_support.hpp"

namespace zg::syntax {
namespace {

// The script case shows the effect of a bare "<": it opens a tag, so the "</" that follows is
// skipped inside that tag and "script" becomes an attribute.
TEST(HtmlColourerTest, Lines) {
  // The ";" is at offset 32 from "&" here and at 33 in tooLong, one on each side of entityLimit.
  std::string longest = "&" + std::string(31, 'a') + ";";
  std::string tooLong = "&" + std::string(32, 'a') + ";";
  const testing::ColourCase cases[] = {
      {"<div class=\"x\" disabled>", "«tag:<div» «attribute:class»«operator:=»«string:\"x\"» «attribute:disabled»«tag:>»"},
      {"a &amp; b & c", "a «constant:&amp;» b & c"},
      {"&#x27; &; &a-b;", "«constant:&#x27;» «constant:&;» &a-b;"},
      {longest, "«constant:" + longest + "»"},
      {tooLong, tooLong},
      {"</p><br/>", "«tag:</p»«tag:>»«tag:<br»«tag:/>»"},
      {"<!DOCTYPE html> x", "«keyword:<!DOCTYPE html>» x"},
      {"<!open", "«keyword:<!open»"},
      {"<a href='u' @click=f v-if=\"x\">",
       "«tag:<a» «attribute:href»«operator:=»«string:'u'» «attribute:@click»«operator:=»«attribute:f» "
       "«attribute:v-if»«operator:=»«string:\"x\"»«tag:>»"},
      {"<p\nclass=x>", "«tag:<p»\nclass=x>"},  // a tag is not carried to the next line
      {"x <!-- c --> y", "x «comment:<!-- c -->» y"},
      {"<!--a\nb\nc-->d<b>", "«comment:<!--a»\n«comment:b»\n«comment:c-->»d«tag:<b»«tag:>»"},
      {"<script>if (a < b)</script>", "«tag:<script»«tag:>»if (a «tag:<» «attribute:b»)</«attribute:script»«tag:>»"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::HighlightMarkup("html", c.text), c.want) << c.text;
}

}  // namespace
}  // namespace zg::syntax
