/*
 * Feeds YAML snippets to the "yaml" highlighter and compares the markup that comes back. In the
 * expected text a coloured span reads «kind:text», and characters left without a colour stand
 * bare. One table covers single lines; the other covers block scalars, where the colour of a line
 * depends on the lines before it. A mismatch prints its input and the loop goes on.
 */
#include "syntax/yaml.hpp"

#include <gtest/gtest.h>

#include "syntax/test_support.hpp"

namespace zg::syntax {
namespace {

TEST(YamlColourerTest, Lines) {
  // A colon ends a key only before white space or the end of the line, so "a:b: c" has the key a:b
  // and the URL keeps its colons. Likewise # opens a comment only at the start or after white
  // space: in "a: x#y" it stays bare.
  const testing::ColourCase cases[] = {
      {"- name: x", "«punctuation:-» «identifier:name»«punctuation::» «identifier:x»"},
      {"url: https://example.com:8080/path", "«identifier:url»«punctuation::» «identifier:https://example.com:8080/path»"},
      {"a: yes # c", "«identifier:a»«punctuation::» «constant:yes» «comment:# c»"},
      {"a: x#y", "«identifier:a»«punctuation::» «identifier:x»#«identifier:y»"},
      {"b: NULL Off no.", "«identifier:b»«punctuation::» «constant:NULL» «constant:Off» «identifier:no.»"},
      {"  # comment", "  «comment:# comment»"},
      {"#", "«comment:#»"},
      {"---", "«punctuation:---»"},
      {"... x", "«punctuation:... x»"},
      {"- - a", "«punctuation:-» «punctuation:-» «identifier:a»"},
      {"-", "«punctuation:-»"},
      {"-x: 1", "«identifier:-x»«punctuation::» «number:1»"},
      {"\"quoted key\": 1", "«identifier:\"quoted key\"»«punctuation::» «number:1»"},
      {"'a: b'", "«identifier:'a»«punctuation::» «identifier:b»«string:'»"},  // no quoted key: a plain one
      {"k: !tag &anc *ref", "«identifier:k»«punctuation::» «type:!tag» «builtin:&»«builtin:anc» «builtin:*»«builtin:ref»"},
      {"k: {a: 1, b: [x, y]}",
       "«identifier:k»«punctuation::» «punctuation:{»«identifier:a»«punctuation::» «number:1»«punctuation:,» "
       "«identifier:b»«punctuation::» «punctuation:[»«identifier:x»«punctuation:,» «identifier:y»«punctuation:]»"
       "«punctuation:}»"},
      {"v: -3.5e+2 'q' \"r", "«identifier:v»«punctuation::» «number:-3.5e+2» «string:'q'» «string:\"r»"},
      {"a:b: c", "«identifier:a:b»«punctuation::» «identifier:c»"},
      {"a # b: c", "«identifier:a» «comment:# b: c»"},
      {"key:\tx", "«identifier:key»«punctuation::»\t«identifier:x»"},
      {"k: |x", "«identifier:k»«punctuation::» |«identifier:x»"},
      {"time: 12:30 t", "«identifier:time»«punctuation::» «number:12:30» «identifier:t»"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::HighlightMarkup("yaml", c.text), c.want) << c.text;
}

TEST(YamlColourerTest, BlockScalars) {
  // The body lasts while lines are indented deeper than the key, not the dash: after "- k: |-2"
  // the key is in column 2, so "  other: 1" ends the scalar. Blank lines inside stay uncoloured
  // and do not end it.
  const testing::ColourCase cases[] = {
      {"key: |\n  line one\n\n  line two\n   \nnext: x",
       "«identifier:key»«punctuation::» «operator:|»\n«string:  line one»\n\n«string:  line two»\n   \n"
       "«identifier:next»«punctuation::» «identifier:x»"},
      {"k: >\nx: 1", "«identifier:k»«punctuation::» «operator:>»\n«identifier:x»«punctuation::» «number:1»"},
      {"- k: |-2 # c\n    body\n     more\n  other: 1",
       "«punctuation:-» «identifier:k»«punctuation::» «operator:|-2 # c»\n«string:    body»\n«string:     more»\n"
       "  «identifier:other»«punctuation::» «number:1»"},
      {"  k: |\n   a\n  b: 1", "  «identifier:k»«punctuation::» «operator:|»\n«string:   a»\n  «identifier:b»«punctuation::» «number:1»"},
      {"k: |\n\tx", "«identifier:k»«punctuation::» «operator:|»\n\t«identifier:x»"},  // tabs are no indentation
      {"- |\n  a", "«punctuation:-» «operator:|»\n«string:  a»"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::HighlightMarkup("yaml", c.text), c.want) << c.text;
}

}  // namespace
}  // namespace zg::syntax
