/*
 * Runs the placeholder stripping over a table of inputs, with stray dollar signs, an unclosed
 * brace and multibyte text among them.
 */
#include "lsp/snippet.hpp"

#include <gtest/gtest.h>

namespace zg::lsp {
namespace {

TEST(Snippet, PlaceholdersLeaveTheirDefaults) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"fmt(${1:x}, $0)", "fmt(x, )"},
      {"foo(${1:x})", "foo(x)"},
      {"f(${1}, ${2:a:b})", "f(, a:b)"},
      {"cost $", "cost "},
      {"a$b", "ab"},
      {"$12tail", "tail"},
      {"open ${1:never closed", "open "},
      {"plain text", "plain text"},
      {"\xc3\xa9${1:\xc3\xa8}", "\xc3\xa9\xc3\xa8"},
  };
  // The input is printed on failure, since the loop shares one line.
  for (const auto& c : cases) EXPECT_EQ(stripSnippetPlaceholders(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zg::lsp
