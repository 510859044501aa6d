/*
 * Checks the text given for highlight classes and for languages, the two overloads of String.
 */
#include "syntax/class.hpp"

#include <gtest/gtest.h>

#include "syntax/language.hpp"

namespace zg::syntax {
namespace {

TEST(ClassTest, NamesAndStyleKeys) {
  struct Case {
    Class c;
    std::string_view name;
    std::string_view key;
  };
  // The expected texts are written out in full, so a swapped or missing table entry shows up at
  // its own class. 17 is the first value past ClassLink and 255 the largest the underlying type
  // holds; both must take the fallbacks.
  const Case cases[] = {
      {ClassIdentifier, "identifier", "syntax.identifier"},
      {ClassKeyword, "keyword", "syntax.keyword"},
      {ClassType, "type", "syntax.type"},
      {ClassBuiltin, "builtin", "syntax.builtin"},
      {ClassConstant, "constant", "syntax.constant"},
      {ClassFunction, "function", "syntax.function"},
      {ClassString, "string", "syntax.string"},
      {ClassChar, "char", "syntax.char"},
      {ClassNumber, "number", "syntax.number"},
      {ClassComment, "comment", "syntax.comment"},
      {ClassOperator, "operator", "syntax.operator"},
      {ClassPunctuation, "punctuation", "syntax.punctuation"},
      {ClassHeading, "heading", "syntax.heading"},
      {ClassTag, "tag", "syntax.tag"},
      {ClassAttribute, "attribute", "syntax.attribute"},
      {ClassEmphasis, "emphasis", "syntax.emphasis"},
      {ClassLink, "link", "syntax.link"},
      {Class(17), "unknown", "syntax.identifier"},
      {Class(255), "unknown", "syntax.identifier"},
  };
  for (const Case& c : cases) {
    // The cast makes a failure print the class as a number, since its underlying type is a
    // character type.
    EXPECT_EQ(String(c.c), c.name) << int(c.c);
    EXPECT_EQ(StyleKey(c.c), c.key) << int(c.c);
  }
}

// An empty language still gets a readable name.
TEST(ClassTest, LanguageNames) {
  EXPECT_EQ(String(Language()), "none");
  EXPECT_EQ(String(Language("toml")), "toml");
}

}  // namespace
}  // namespace zg::syntax
