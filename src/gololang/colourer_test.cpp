/*
 * Checks the Golo colourer by turning its spans into marked-up text and comparing that with the
 * expected markup. Single-line tables cover the token rules and multi-line ones cover what passes
 * from one line to the next. The last two tests go through the syntax registry, so they call
 * Register first.
 */
#include "gololang/colourer.hpp"

#include <gtest/gtest.h>

#include "syntax/registry.hpp"
#include "syntax/test_support.hpp"

namespace zg::gololang {
namespace {

// In want, a coloured piece reads «class:text», and text that got no span stands bare, such as the
// @ in "@x".
struct Case {
  std::string_view text;
  std::string_view want;
};

// Uses EXPECT, so a failing case does not stop the rest, and the source text is printed to tell
// which one it was.
void expectColours(std::span<const Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(syntax::testing::Markup(c.text, Highlight(c.text)), c.want) << c.text;
}

// Many rows pin a boundary between two rules: "1..5" against "1.", "foo(" against "foo (", or
// three dashes against four.
TEST(GoloColourerTest, Lines) {
  const Case cases[] = {
      {"import gololang.Errors", "«keyword:import» «type:gololang.Errors»"},
      {"module a.b_2.C", "«keyword:module» «type:a.b_2.C»"},
      {"import \t x. y", "«keyword:import» \t «type:x»«punctuation:.» «identifier:y»"},
      {"import", "«keyword:import»"},
      {"import 1", "«keyword:import» «number:1»"},
      {"function main = |args| {",
       "«keyword:function» «function:main» «operator:=» «operator:|»«identifier:args»«operator:|» «punctuation:{»"},
      {"function  (", "«keyword:function»  «punctuation:(»"},
      {"println(x)", "«builtin:println»«punctuation:(»«identifier:x»«punctuation:)»"},
      {"foo(x)", "«function:foo»«punctuation:(»«identifier:x»«punctuation:)»"},
      {"Foo(x) Foo", "«type:Foo»«punctuation:(»«identifier:x»«punctuation:)» «type:Foo»"},
      {"foo (x)", "«identifier:foo» «punctuation:(»«identifier:x»«punctuation:)»"},
      {"true null orIfNull DynamicObject", "«constant:true» «constant:null» «keyword:orIfNull» «builtin:DynamicObject»"},
      {"# all comment", "«comment:# all comment»"},
      {"x = 1 # note", "«identifier:x» «operator:=» «number:1» «comment:# note»"},
      {"12 3.14 1e10 2.5E-3 10L 1.5f 7LF",
       "«number:12» «number:3.14» «number:1e10» «number:2.5E-3» «number:10L» «number:1.5f» «number:7LF»"},
      {"1. 1e 1else", "«number:1»«punctuation:.» «number:1e» «number:1e»«identifier:lse»"},
      {"1..5", "«number:1»«operator:..»«number:5»"},
      {"0x1F", "«number:0»«identifier:x1F»"},
      {"a...b a.b", "«identifier:a»«operator:...»«identifier:b» «identifier:a»«punctuation:.»«identifier:b»"},
      {"a->b == c", "«identifier:a»«operator:->»«identifier:b» «operator:==» «identifier:c»"},
      {"$x", "«punctuation:$»«identifier:x»"},
      {"@x `y", "@«identifier:x» `«identifier:y»"},
      {"😀 ☃ x", "«identifier:😀» ☃ «identifier:x»"},
      {"café_1 é \u0301x", "«identifier:café_1» «identifier:é» «identifier:\u0301x»"},
      {"'a' 'b", "«char:'a'» «char:'b»"},
      {"---", "«operator:---»"},
      {"x----y", "«identifier:x»«comment:----y»"},
      {"-----", "«comment:-----»"},
      {"\"\"\"\"\"\"x", "«string:\"\"\"\"\"\"»«identifier:x»"},
      {"\"a\\\"b\" c", "«string:\"a\\\"b\"» «identifier:c»"},
  };
  expectColours(cases);
}

// Each line carries its own spans, so a construct over three lines appears as three marked pieces.
// Empty lines in between have no markup but keep the string open, and a carriage return before the
// line break does not show up in the result.
TEST(GoloColourerTest, ConstructsAcrossLines) {
  const Case cases[] = {
      {"----\ndoc\nmore ---- x = 1\ny",
       "«comment:----»\n«comment:doc»\n«comment:more ----» «identifier:x» «operator:=» «number:1»\n«identifier:y»"},
      {"---- a ----\nb", "«comment:---- a ----»\n«identifier:b»"},
      {"s = \"\"\"one\ntwo\nthree\"\"\" + 1",
       "«identifier:s» «operator:=» «string:\"\"\"one»\n«string:two»\n«string:three\"\"\"» «operator:+» «number:1»"},
      {"x = \"abc\nde\\\"f\" g\nh",
       "«identifier:x» «operator:=» «string:\"abc»\n«string:de\\\"f\"» «identifier:g»\n«identifier:h»"},
      {"\"a\n\nb\"c", "«string:\"a»\n\n«string:b\"»«identifier:c»"},
      {"'a\nb'", "«char:'a»\n«char:b'»"},
      {"\"a\\\nb\"", "«string:\"a\\»\n«string:b\"»"},  // a final backslash leaves it open
      {"x\r\n", "«identifier:x»\n"},
  };
  expectColours(cases);
}

TEST(GoloColourerTest, Registration) {
  Register();
  // The extension matches whatever its case. A "#!" line with no program after it names no
  // language.
  EXPECT_EQ(syntax::LanguageOf("/src/Main.GOLO", ""), "golo");
  EXPECT_EQ(syntax::LanguageOf("script", "#!/usr/bin/env golo"), "golo");
  EXPECT_EQ(syntax::LanguageOf("script", "#!"), "");
  // The comment opened on the second line never closes, so the third line is all comment despite
  // its keyword and quote. Both routes must agree on that.
  std::string_view text = "module m\n----\nfunction f = -> \"x\n";
  EXPECT_EQ(syntax::Highlight("golo", text), Highlight(text));
}

TEST(GoloColourerTest, IncrementalColouringEqualsWholeText) {
  Register();
  // The seed is part of the call, so a failing one can be run again alone. ASSERT stops at the
  // first seed that gives a difference; an empty string means none was found.
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    std::string diff = syntax::testing::IncrementalDivergence("golo", seed, 25);
    ASSERT_EQ(diff, "");
  }
}

}  // namespace
}  // namespace zg::gololang
