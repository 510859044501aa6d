/*
 * Runs RewriteKey on small texts and compares the whole result, so a change to a part of the text
 * that should have stayed is caught along with a wrong value. The rows cover the three outcomes: a
 * key's line replaced, a line inserted after the header, and a table appended. One more test
 * covers a new value that itself needs escaping.
 */
#include "settings/rewrite.hpp"

#include <gtest/gtest.h>

namespace zg::settings {
namespace {

TEST(RewriteKey, ChangesOnlyTheKeyOfTheTable) {
  // Every row sets theme in [editor] to b. The first rows show what is normalised on a replaced
  // line: one blank after the equals sign and one before the comment, while the blanks before the
  // key and the equals sign stay. The later rows also fix the exact line feeds, as the result must
  // not gain or lose a final one when a line is replaced.
  struct Case {
    const char* what;
    std::string text, want;
  } cases[] = {
      {"keeps indentation, spacing before = and the comment",
       "[editor]\n  theme   = \"a\"   # the look\nautosave = true\n",
       "[editor]\n  theme   = \"b\" # the look\nautosave = true\n"},
      {"no comment", "[editor]\ntheme=\"a\"\n", "[editor]\ntheme= \"b\"\n"},
      {"a # inside quotes is no comment", "[editor]\ntheme = \"a#1\" # real\n",
       "[editor]\ntheme = \"b\" # real\n"},
      {"nor inside single quotes", "[editor]\ntheme = 'a#1'\n", "[editor]\ntheme = \"b\"\n"},
      {"an escaped quote does not end the string",
       "[editor]\ntheme = \"a\\\"# x\" # kept\n", "[editor]\ntheme = \"b\" # kept\n"},
      {"quoted key forms", "[editor]\n\"theme\" = \"a\"\n", "[editor]\n\"theme\" = \"b\"\n"},
      {"single-quoted key", "[editor]\n'theme'= \"a\"\n", "[editor]\n'theme'= \"b\"\n"},
      {"only the first line that sets it", "[editor]\ntheme = \"a\"\ntheme = \"c\"\n",
       "[editor]\ntheme = \"b\"\ntheme = \"c\"\n"},
      {"header forms", "[[ 'editor' ]]\ntheme = \"a\"\n", "[[ 'editor' ]]\ntheme = \"b\"\n"},
      {"a header followed by a comment", "[editor] # mine\ntheme = \"a\"\n",
       "[editor] # mine\ntheme = \"b\"\n"},
      {"inserted after the header", "# top\n[editor]\nautosave = true\n",
       "# top\n[editor]\ntheme = \"b\"\nautosave = true\n"},
      {"other tables and commented lines are left alone",
       "theme = \"top\"\n[other]\ntheme = \"a\"\n[editor]\n# theme = \"a\"\nthemes = 1\n",
       "theme = \"top\"\n[other]\ntheme = \"a\"\n[editor]\ntheme = \"b\"\n# theme = \"a\"\nthemes = 1\n"},
      {"key after another table is not in editor", "[editor]\n[other]\ntheme = \"a\"\n",
       "[editor]\ntheme = \"b\"\n[other]\ntheme = \"a\"\n"},
      {"empty text", "", "[editor]\ntheme = \"b\"\n"},
      {"white space only", "  \n", "  \n[editor]\ntheme = \"b\"\n"},
      {"one line without a final line feed", "autosave = true",
       "autosave = true\n\n[editor]\ntheme = \"b\"\n"},
      {"table missing, text ends with a line feed", "[other]\nx = 1\n",
       "[other]\nx = 1\n\n[editor]\ntheme = \"b\"\n"},
      {"no final line feed after the key", "[editor]\ntheme = \"a\"", "[editor]\ntheme = \"b\""},
      {"line ends stay CRLF", "[editor]\r\ntheme = \"a\"\r\nx = 1\r\n",
       "[editor]\r\ntheme = \"b\"\r\nx = 1\r\n"},
      {"inserted line in a CRLF file", "[editor]\r\nx = 1\r\n",
       "[editor]\r\ntheme = \"b\"\r\nx = 1\r\n"},
  };
  // The description is printed on failure, since the texts differ only in details that are hard to
  // tell apart.
  for (const auto& c : cases) EXPECT_EQ(RewriteKey(c.text, "editor", "theme", "b"), c.want) << c.what;
}

TEST(RewriteKey, QuotesTheValueAsATomlString) {
  // The quote in x"y must be written with a backslash, or the string would end early and the file
  // would no longer parse.
  EXPECT_EQ(RewriteKey("[editor]\ntheme = \"a\" # c\n", "editor", "theme", "x\"y"),
            "[editor]\ntheme = \"x\\\"y\" # c\n");
}

}  // namespace
}  // namespace zg::settings
