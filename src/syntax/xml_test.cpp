/*
 * Compares the rendering of XML snippets with expected markup, first for constructs within a line
 * and then for comments and CDATA sections that span several.
 */
#include "syntax/xml.hpp"

#include <gtest/gtest.h>

#include "syntax/test_support.hpp"

namespace zg::syntax {
namespace {

TEST(XmlColourerTest, Lines) {
  // With 31 letters the ";" sits at offset 32, the last one takeEntity tries; with 32 letters it
  // is out of reach and the text stays bare. Both strings depend on maxEntityLength.
  std::string longest = "&" + std::string(31, 'x') + ";";
  std::string tooLong = "&" + std::string(32, 'x') + ";";
  const testing::ColourCase cases[] = {
      {"<?xml version=\"1.0\" encoding='UTF-8'?>",
       "«keyword:<?xml» «attribute:version»«operator:=»«string:\"1.0\"» «attribute:encoding»«operator:=»"
       "«string:'UTF-8'»«keyword:?>»"},
      {"<?pi x>", "«keyword:<?pi» «attribute:x»>"},
      {"<a:b x.y=\"1\"/>", "«tag:<a:b» «attribute:x.y»«operator:=»«string:\"1\"»«tag:/>»"},
      {"</root> <x a = 'v' >", "«tag:</root»«tag:>» «tag:<x» «attribute:a» «operator:=» «string:'v'» «tag:>»"},
      {"<!DOCTYPE x> <!-- c -->", "«keyword:<!DOCTYPE x>» «comment:<!-- c -->»"},
      {"&lt; & x &a b; &a<", "«constant:&lt;» & x &a b; &a«tag:<»"},
      {"&a#-.;", "«constant:&a#-.;»"},
      {longest, "«constant:" + longest + "»"},
      {tooLong, tooLong},
      {"<x", "«tag:<x»"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::HighlightMarkup("xml", c.text), c.want) << c.text;
}

// A comment closer inside CDATA is content, and text after a closer is scanned again as ordinary
// XML.
TEST(XmlColourerTest, ConstructsAcrossLines) {
  const testing::ColourCase cases[] = {
      {"<![CDATA[ a\nb\nc ]]> <x>", "«string:<![CDATA[ a»\n«string:b»\n«string:c ]]>» «tag:<x»«tag:>»"},
      {"<!-- a\n-- b -->c", "«comment:<!-- a»\n«comment:-- b -->»c"},
      {"<![CDATA[-->\n]]>", "«string:<![CDATA[-->»\n«string:]]>»"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::HighlightMarkup("xml", c.text), c.want) << c.text;
}

}  // namespace
}  // namespace zg::syntax
