/*
 * Tests the code-point predicates, the limits of cursor movement and the methods that emit spans.
 * Most tests run a scanner over a short literal line and compare the collected spans as markup,
 * where class and text stand between guillemets. The cursor is checked separately, since the spans
 * alone would not show a wrong end position.
 */
#include "syntax/line_scanner.hpp"

#include <gtest/gtest.h>

#include "syntax/test_support.hpp"

namespace zg::syntax {
namespace {

using testing::Markup;

TEST(LineScannerTest, Predicates) {
  // Runs beyond 128, where the lookup table ends, so code points that must not index it are
  // covered too.
  for (char32_t r = 0; r < 0x300; ++r) {
    bool letter = (r >= U'a' && r <= U'z') || (r >= U'A' && r <= U'Z');
    bool digit = r >= U'0' && r <= U'9';
    EXPECT_EQ(IsLetter(r), letter) << static_cast<std::uint32_t>(r);
    EXPECT_EQ(IsDigit(r), digit) << static_cast<std::uint32_t>(r);
    EXPECT_EQ(IsWordRune(r), letter || digit || r == U'_') << static_cast<std::uint32_t>(r);
    EXPECT_EQ(IsOperatorRune(r), r != 0 && std::u32string_view(U"+-*/%=<>!&|^~?:").find(r) != std::u32string_view::npos) << static_cast<std::uint32_t>(r);
    EXPECT_EQ(IsPunctuationRune(r), r != 0 && std::u32string_view(U"()[]{},;.").find(r) != std::u32string_view::npos) << static_cast<std::uint32_t>(r);
  }
  // The second of these is U+0663, a digit in Unicode but above the loop's range; only ASCII
  // digits count.
  EXPECT_FALSE(IsLetter(U'é'));
  EXPECT_FALSE(IsDigit(U'٣'));
}

// Positions run from 0 to Len() inclusive, and Len() itself has no code point, so Peek(4) gives 0
// on this line of four.
TEST(LineScannerTest, CursorStaysInTheLine) {
  SpanList spans;
  LineScanner s(U"ab c", spans);
  EXPECT_EQ(s.Len(), 4);
  EXPECT_EQ(s.Peek(-1), 0U);
  EXPECT_EQ(s.Peek(0), U'a');
  EXPECT_EQ(s.Peek(4), 0U);
  // A negative count is ignored, not clamped: Advance never moves back.
  s.Advance(-3);
  EXPECT_EQ(s.Pos(), 0);
  s.Advance(10);
  EXPECT_EQ(s.Pos(), 4);
  EXPECT_TRUE(s.AtEnd());
  EXPECT_EQ(s.Peek(-1), U'c');
  EXPECT_FALSE(s.HasPrefix(-1, U"cd"));  // would run past the end
  // From position 4 the offset -2 gives index 2, where exactly two code points remain.
  EXPECT_TRUE(s.HasPrefix(-2, U" c"));
  // Index -1 lies before the line and is rejected before any comparison.
  EXPECT_FALSE(s.HasPrefix(-5, U"a"));
}

// The line has nine code points: two blanks, a tab, a no-break space, then "ab12;" from index 4.
// The identifier takes 4 to 6 and the number 6 to 9.
TEST(LineScannerTest, EmitAndTake) {
  SpanList spans;
  LineScanner s(U"  \t\u00a0ab12;", spans);
  s.Emit(2, 2, ClassKeyword);  // empty
  s.Emit(3, 1, ClassKeyword);  // reversed
  EXPECT_TRUE(spans.empty());
  s.SkipSpaces();
  EXPECT_EQ(s.Pos(), 3);  // a no-break space is not a blank
  s.Advance(1);
  s.TakeWhile(ClassNumber, IsDigit);  // does not move: no span
  EXPECT_TRUE(spans.empty());
  s.TakeWhile(ClassIdentifier, IsLetter);
  s.Take(9, ClassNumber);  // clamped to the line
  EXPECT_EQ(Markup(U"  \t\u00a0ab12;", spans), "  \t\u00a0«identifier:ab»«number:12;»");
  s.TakeRest(ClassComment);  // at the end: nothing
  // Still the identifier and the number: TakeRest at the end of the line added no empty span.
  EXPECT_EQ(spans.size(), 2U);
}

// In the second case the backslash at index 2 takes the one at 3 with it, so the quote at 4 closes
// the run and "x" is left over.
TEST(LineScannerTest, TakeQuoted) {
  struct Case {
    std::u32string_view line;
    std::string want;
  };
  const Case cases[] = {
      {U"\"a\\\"b", "«string:\"a\\\"b»"},            // the escaped quote does not close
      {U"\"a\\\\\"x", "«string:\"a\\\\\"»x"},         // an escaped backslash does not escape the quote
      {U"\"ab\\", "«string:\"ab\\»"},                 // a final backslash is ordinary
      {U"\"\"x", "«string:\"\"»x"},
      {U"\"", "«string:\"»"},
      {U"'a\"b'c", "«string:'a\"b'»c"},
  };
  for (const Case& c : cases) {
    SpanList spans;
    LineScanner s(c.line, spans);
    s.TakeQuoted(c.line[0], ClassString);
    EXPECT_EQ(Markup(c.line, spans), c.want);
    // back() is valid because even a lone quote produces a span.
    EXPECT_EQ(s.Pos(), static_cast<std::int64_t>(spans.back().End));
  }
}

// Opener and closer are the same four dashes, the hardest case for the search start: in "-----x"
// only one dash is left after the opener, so nothing closes it.
TEST(LineScannerTest, BlockConstructs) {
  struct Case {
    std::u32string_view line;
    bool finish;  // FinishBlockComment at the start of the line, else OpenBlockComment
    bool closed;
    std::string want;
  };
  const Case cases[] = {
      {U"--------", false, true, "«comment:--------»"},  // the second four dashes close it
      {U"----", false, false, "«comment:----»"},          // the opener never closes itself
      {U"-----x", false, false, "«comment:-----x»"},
      {U"---- a ---- b", false, true, "«comment:---- a ----» b"},
      {U"text", true, false, "«comment:text»"},
      {U"", true, false, ""},
      {U"a ---- b", true, true, "«comment:a ----» b"},
      {U"----", true, true, "«comment:----»"},
  };
  for (const Case& c : cases) {
    SpanList spans;
    LineScanner s(c.line, spans);
    bool closed = c.finish ? s.FinishBlockComment(U"----", ClassComment)
                           : s.OpenBlockComment(U"----", U"----", ClassComment);
    // Without spans Markup gives the plain line, which names the failing case.
    EXPECT_EQ(closed, c.closed) << Markup(c.line, {});
    EXPECT_EQ(Markup(c.line, spans), c.want);
    // The empty line yields no span, so its cursor is compared with 0.
    EXPECT_EQ(s.Pos(), spans.empty() ? 0 : spans.back().End);
  }
}

}  // namespace
}  // namespace zg::syntax
