/*
 * Runs queries through Matcher::Compile and checks the spans, error messages, prefilter answers
 * and replacements that come back. The helpers literal and regex build queries, and all collects
 * the matched texts by stepping through ForEach. Together the cases reach both search paths:
 * memmem for literal texts with case, RE2 for the others. Both must give the same meaning to whole
 * words and to the text before the starting offset.
 */
#include "search/matcher.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zg::search {
namespace {

using ::testing::HasSubstr;

// Every match of the query in text, as the matched texts.
std::vector<std::string> all(const Query& q, std::string_view text) {
  // A failed compile is reported with its message but does not end the helper, which is why the
  // matcher is tested again before use; the caller then sees an empty list.
  auto m = Matcher::Compile(q);
  EXPECT_TRUE(m) << (m ? "" : m.error().Message());
  std::vector<std::string> out;
  if (m) {
    m->ForEach(text, [&](Span s) {
      out.emplace_back(text.substr(s.Start, s.End - s.Start));
      return true;
    });
  }
  return out;
}

// Case is ignored by default here but respected by regex below. This decides the path taken:
// literal("foo") is quoted and compiled by RE2, while literal("Foo", true) returns from Compile
// early and is searched with memmem.
Query literal(std::string text, bool matchCase = false, bool whole = false) { return {std::move(text), matchCase, whole, false}; }
Query regex(std::string text, bool matchCase = true, bool whole = false) { return {std::move(text), matchCase, whole, true}; }

struct Case {
  const char* name;
  Query query;
  std::string text;
  std::vector<std::string> want;
};

// The last row shows how empty matches end: x* on "ab" matches at 0, 1 and 2, then After moves to
// 3, past the text's size, and ForEach stops.
TEST(Matcher, FindsWhatEachKindOfQueryMeans) {
  const Case cases[] = {
      {"literal with case", literal("Foo", true), "Foo foo FOO", {"Foo"}},
      {"literal without case", literal("foo"), "Foo foo FOO", {"Foo", "foo", "FOO"}},
      {"without case beyond ASCII", literal("ÄRGER"), "ärger Ärger", {"ärger", "Ärger"}},
      {"regex metacharacters are literal", literal("a.b"), "axb a.b", {"a.b"}},
      {"whole words", literal("id", true, true), "id idx _id id2 (id) über_id", {"id", "id"}},
      {"whole words beside letters of any script", literal("id", true, true), "éid idé id", {"id"}},
      {"whole words without case", literal("ID", false, true), "id Id xid", {"id", "Id"}},
      {"regex", regex("[a-c]+\\d"), "ab1 zz c22", {"ab1", "c2"}},
      {"regex without case", regex("x[a-c]", false), "XA xb", {"XA", "xb"}},
      {"regex whole words", regex("\\w+_t", true, true), "size_t my_type uint8_t_x a_t", {"size_t", "a_t"}},
      {"regex whole words at the text's ends", regex("a+", true, true), "aa b aa", {"aa", "aa"}},
      {"regex whole words of punctuation", regex("-+", true, true), "a-b -- c", {"--"}},
      {"line ends are the ends for ^ and $", regex("^\\w+$"), "one\ntwo three\nfour", {"one", "four"}},
      {"no match spans a line break", regex("a[^x]b|a\\sb"), "a\nb a\tb", {"a\tb"}},
      {"a literal line break matches nothing", literal("a\nb"), "a\nb", {}},
      {"an empty text matches nothing", literal(""), "abc", {}},
      {"empty regex matches step over the text", regex("x*"), "ab", {"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(all(c.query, c.text), c.want);
  }
}

// Both whole-word paths are asked the same questions, since they look at the preceding rune
// differently: the literal one tests the neighbours of each hit, the wrapped one starts the search
// a rune early.
TEST(Matcher, FindingFromAnOffsetKeepsTheTextBeforeAsContext) {
  auto whole = Matcher::Compile(literal("id", true, true));
  ASSERT_TRUE(whole);
  // "xid": from offset 1 the "id" still has a word rune before it.
  EXPECT_FALSE(whole->Find("xid", 1));
  EXPECT_EQ(whole->Find("x id", 2), (Span{2, 4}));
  auto wrapped = Matcher::Compile(regex("id", true, true));
  ASSERT_TRUE(wrapped);
  EXPECT_FALSE(wrapped->Find("xid", 1));
  EXPECT_EQ(wrapped->Find("x id", 2), (Span{2, 4}));
  // A match at a line's start found from further on is not found again.
  EXPECT_EQ(wrapped->Find("id id", 1), (Span{3, 5}));
  auto anchored = Matcher::Compile(regex("^b"));
  ASSERT_TRUE(anchored);
  // Offset 1 is not a line start, because the search is given the whole text and "^" sees the "a"
  // before it. Passing only the rest of the text would wrongly match here.
  EXPECT_FALSE(anchored->Find("ab", 1));
  EXPECT_EQ(anchored->Find("a\nb", 1), (Span{2, 3}));
}

// For the wrapped pattern, Compile builds the user's text a second time by itself and takes the
// message from there.
TEST(Matcher, BadPatternSaysWhy) {
  auto m = Matcher::Compile(regex("(a"));
  ASSERT_FALSE(m);
  EXPECT_THAT(m.error().Message(), HasSubstr("Not a regular expression: missing )"));
  // The whole-word wrapping does not show in the message.
  auto w = Matcher::Compile(regex("a{2,1}", true, true));
  ASSERT_FALSE(w);
  EXPECT_THAT(w.error().Message(), HasSubstr("{2,1}"));
  EXPECT_THAT(w.error().Message(), ::testing::Not(HasSubstr("\\p{L}")));
}

TEST(Matcher, CatastrophicPatternAnswersAtOnce) {
  auto m = Matcher::Compile(regex("(a*)*b"));
  ASSERT_TRUE(m);
  // No "b" in the text, so the pattern fails only after all ways of sharing out the a's are ruled
  // out.
  std::string text(1 << 20, 'a');
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(m->Find(text, 0));
  // Linear time: a backtracking engine takes longer than the age of the universe here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A false answer from MayMatch must be certain, while a true one only means that the real search
// is needed. The first two texts each lack one of the required parts, "struct " or "_ops"; the
// third has both once lowered.
TEST(Matcher, LooksForTheLiteralPartsFirstWithoutLosingMatches) {
  std::string scratch;
  auto m = Matcher::Compile(regex("struct \\w+_ops", false));
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->MayMatch("struct a; int b;", scratch));
  EXPECT_FALSE(m->MayMatch("int b_ops;", scratch));
  EXPECT_TRUE(m->MayMatch("STRUCT x_OPS", scratch));
  // Without case the Kelvin sign matches k, and the long s matches s.
  auto k = Matcher::Compile(literal("kks"));
  ASSERT_TRUE(k);
  EXPECT_TRUE(k->Find("\u212A\u212A\u017F", 0));
  // Neither sign is ASCII, so the literal parts would not be found; MayMatch answers true on
  // seeing such bytes, before it looks for them.
  EXPECT_TRUE(k->MayMatch("\u212A\u212A\u017F", scratch));
  // A pattern with no literal part of three letters may match anything.
  auto any = Matcher::Compile(regex("\\d+"));
  ASSERT_TRUE(any);
  EXPECT_TRUE(any->MayMatch("no digits", scratch));
}

TEST(Matcher, ExpandsGroupsInRegexReplacements) {
  auto m = Matcher::Compile(regex("(\\w+)=(\\w+)", true, true));
  ASSERT_TRUE(m);
  Groups g;
  // The groups are views into this string, so it has to outlive their use in Expand below.
  std::string text = "x key=value y";
  ASSERT_EQ(m->Find(text, 0, &g), (Span{2, 11}));
  // Group 1 is "key" although the whole-word wrapper adds a group of its own in front. \9 names a
  // group the pattern lacks and expands to nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"\\2=\\1", "value=key"}, {"$2:$1", "value:key"}, {"[\\0]", "[key=value]"}, {"$$1 \\\\1", "$1 \\1"},
      {"a\\nb\\tc", "a\nb\tc"},  {"\\9|\\q", "|\\q"},
  };
  for (auto [replacement, want] : cases) EXPECT_EQ(m->Expand(replacement, g), want) << replacement;
  auto lit = Matcher::Compile(literal("key"));
  ASSERT_TRUE(lit);
  EXPECT_EQ(lit->Expand("\\1$1", g), "\\1$1");
}

}  // namespace
}  // namespace zg::search
