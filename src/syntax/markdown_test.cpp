/*
 * Checks Markdown colouring by running short texts through testing::HighlightMarkup and comparing
 * the marked-up result, where «class:text» encloses a coloured stretch and everything else stays
 * plain. One table holds single lines, the other texts whose lines depend on a fence opened above
 * them.
 */
#include "syntax/markdown.hpp"

#include <gtest/gtest.h>

#include "syntax/test_support.hpp"

namespace zg::syntax {
namespace {

TEST(MarkdownColourerTest, Lines) {
  // Emphasis needs a closing run of the same length: in "*a**" the run of two is skipped whole, so
  // the single star finds no partner and the line stays plain.
  const testing::ColourCase cases[] = {
      {"## Title", "«heading:## Title»"},
      {"  #x", "  «heading:#x»"},
      {"1. item", "«punctuation:1.» item"},
      {"12) x", "«punctuation:12)» x"},
      {"1.x", "1.x"},
      {"+ x", "«punctuation:+» x"},
      {"+x", "+x"},
      {"- a *b* c", "«punctuation:-» a «emphasis:*b*» c"},
      {"**bold** x", "«emphasis:**bold**» x"},
      {"*a**", "*a**"},
      {"a_b_c", "a«emphasis:_b_»c"},
      {"***", "«punctuation:***»"},
      {"- - -", "«punctuation:- - -»"},
      {"_ _ _  ", "«punctuation:_ _ _  »"},
      {"--", "--"},
      {"-- ", "--"" "},
      {"> quote `code`", "«punctuation:>» quote «string:`code`»"},
      {"``", "«string:``»"},
      {"`unclosed", "`unclosed"},
      {"see [a](b) and ![i](p.png)", "see «link:[a](b)» and «link:![i](p.png)»"},
      {"[a] (b) [c](d", "[a] (b) [c](d"},
      {"[a]x](b)", "[a]x](b)"},  // the first "]" decides
      {"[a] [b](c) [d](e) [f](g", "[a] «link:[b](c)» «link:[d](e)» [f](g"},
      {"[[a](b) [c](d", "«link:[[a](b)» [c](d"},
      {"[a](b [c](d) x)", "«link:[a](b [c](d)» x)"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::HighlightMarkup("markdown", c.text), c.want) << c.text;
}

TEST(MarkdownColourerTest, Fences) {
  // Only the fence character is carried, not its length, so four backticks close a block opened
  // with three, while "```" inside a "~~~" block is content.
  const testing::ColourCase cases[] = {
      {"```golo\nx = 1\n\n````\nafter", "«string:```golo»\n«string:x = 1»\n\n«string:````»\nafter"},
      {"~~~\n```\n~~~ \n# h", "«string:~~~»\n«string:```»\n«string:~~~ »\n«heading:# h»"},
      {"```\n``` x\n```", "«string:```»\n«string:``` x»\n«string:```»"},
      {"  ```\n\t```", "«string:  ```»\n«string:\t```»"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::HighlightMarkup("markdown", c.text), c.want) << c.text;
}

}  // namespace
}  // namespace zg::syntax
