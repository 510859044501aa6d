/*
 * Checks slot filling and TOML quoting by comparing whole output strings, including text that only
 * resembles a slot and must come out untouched.
 */
#include "projectfile/fill.hpp"

#include <gtest/gtest.h>

namespace zg::projectfile {
namespace {

TEST(FillTemplate, FillsTheSlotsInOrder) {
  struct Case {
    const char* what;
    std::string_view text;
    std::string want;
  } cases[] = {
      {"plain and quoted values", "a = %s\nb = %q\n", "a = one\nb = \"t\\\"wo\"\n"},
      {"numbered slots, and the next one follows the last number", "%[2]s %[1]q %s",
       "t\"wo \"one\" t\"wo"},
      {"a doubled % is one", "100%% %s", "100% one"},
      {"other uses of % stay as written", "x % 2 == 0, 50%, %d %[x]s %[0]s %[]s %",
       "x % 2 == 0, 50%, %d %[x]s %[0]s %[]s %"},
      {"slots without a value stay as written", "%s %s %s %[9]q", "one t\"wo %s %[9]q"},
  };
  // Every case gets the same two values, and the second contains a quote, so "%s" and "%q" give
  // visibly different results for it.
  for (const auto& c : cases) EXPECT_EQ(FillTemplate(c.text, {"one", "t\"wo"}), c.want) << c.what;
}

TEST(FillTemplate, QuotesValuesAsTomlStrings) {
  EXPECT_EQ(QuoteBasicString("plain é"), "\"plain é\"");
  EXPECT_EQ(QuoteBasicString("say \"hi\"\\"), "\"say \\\"hi\\\"\\\\\"");
  EXPECT_EQ(QuoteBasicString("a\tb\nc\rd"), "\"a\\tb\\nc\\rd\"");
  // These are the edges of the escaped set: low control characters and 0x7F, with hex digits in
  // upper case.
  EXPECT_EQ(QuoteBasicString(std::string("\x01\x1b\x7f", 3)), "\"\\u0001\\u001B\\u007F\"");
}

}  // namespace
}  // namespace zg::projectfile
