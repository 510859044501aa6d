/*
 * Checks finding, stepping and replacing over an in-memory buffer, with positions given as line
 * and rune column from 0 and ranges that exclude their end. Each test builds its buffer with
 * bufferOf and its matcher with compile, then compares exact ranges or the whole text. Replacing
 * changes the buffer, so later expectations in a test rest on earlier calls.
 */
#include "search/buffer_matches.hpp"

#include <gtest/gtest.h>

namespace zg::search {
namespace {

using buffer::Position;
using buffer::Range;

buffer::Buffer bufferOf(std::string_view text) {
  buffer::Buffer b;
  b.SetText(text);
  return b;
}

Matcher compile(Query q) {
  auto m = Matcher::Compile(q);
  EXPECT_TRUE(m);
  return *m;
}

TEST(BufferMatches, ColumnsCountRunesAsTheBufferDoes) {
  // "é" is two bytes, the lone 0xFF one rune of its own.
  auto b = bufferOf("é\xFFx ab x");
  auto m = compile({"x", true});
  EXPECT_EQ(MatchesOnLine(b, 0, m), (std::vector<Range>{{{0, 2}, {0, 3}}, {{0, 7}, {0, 8}}}));
}

TEST(BufferMatches, StepForwardsAndBackwardsWithWrapping) {
  auto b = bufferOf("one two\ntwo\nthree two");
  auto m = compile({"two", true});
  EXPECT_EQ(FindForwards(b, m, {0, 0}), (Range{{0, 4}, {0, 7}}));
  // Column 5 lies inside the match at 4 to 7, which is passed over because it starts before the
  // position.
  EXPECT_EQ(FindForwards(b, m, {0, 5}), (Range{{1, 0}, {1, 3}}));
  EXPECT_EQ(FindForwards(b, m, {2, 7}), (Range{{0, 4}, {0, 7}}));  // wraps
  EXPECT_EQ(FindBackwards(b, m, {2, 9}), (Range{{2, 6}, {2, 9}}));
  EXPECT_EQ(FindBackwards(b, m, {2, 6}), (Range{{1, 0}, {1, 3}}));
  EXPECT_EQ(FindBackwards(b, m, {0, 4}), (Range{{2, 6}, {2, 9}}));  // wraps
  // The only match, with from inside it: found after wrapping.
  auto one = bufferOf("abc");
  auto bc = compile({"bc", true});
  EXPECT_EQ(FindBackwards(one, bc, {0, 2}), (Range{{0, 1}, {0, 3}}));
  EXPECT_FALSE(FindForwards(one, compile({"zz"}), {0, 0}));
}

TEST(BufferMatches, ReplaceAllIsOneUndoStepAndExpandsGroups) {
  auto b = bufferOf("a=1, b=2\nnone\nc=3");
  b.SetCursor({1, 2});
  auto m = compile({"(\\w)=(\\d)", true, false, true});
  EXPECT_EQ(ReplaceAll(b, m, "$2:\\1"), 3);
  EXPECT_EQ(b.Text(), "1:a, 2:b\nnone\n3:c");
  EXPECT_EQ(b.Cursor(), (Position{1, 2}));
  EXPECT_TRUE(b.Undo());
  EXPECT_EQ(b.Text(), "a=1, b=2\nnone\nc=3");
  // The step before is the text's setting.
  EXPECT_TRUE(b.Undo());
  EXPECT_EQ(b.Text(), "");
}

TEST(BufferMatches, ReplaceAllWithLineBreaksAndEmptyMatches) {
  auto b = bufferOf("x,y\nz");
  EXPECT_EQ(ReplaceAll(b, compile({",", true}), "\n"), 1);
  EXPECT_EQ(b.Text(), "x\ny\nz");
  EXPECT_EQ(ReplaceAll(b, compile({"^", true, false, true}), "> "), 3);
  EXPECT_EQ(b.Text(), "> x\n> y\n> z");
  EXPECT_EQ(ReplaceAll(b, compile({"nothing"}), "!"), 0);
}

TEST(BufferMatches, ReplacementAtAMatchFoundBefore) {
  auto b = bufferOf("k1=v1 k2=v2");
  auto m = compile({"(\\w+)=(\\w+)", true, false, true});
  EXPECT_EQ(ReplacementAt(b, m, {{0, 6}, {0, 11}}, "\\2=\\1"), "v2=k2");
  // The tail "2=v2" would fit the pattern by itself, but the search finds the match from column 6,
  // so this range gets no replacement.
  EXPECT_EQ(ReplacementAt(b, m, {{0, 7}, {0, 11}}, "x"), std::nullopt);
}

}  // namespace
}  // namespace zg::search
