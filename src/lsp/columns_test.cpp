#include "lsp/columns.hpp"

#include <gtest/gtest.h>

namespace zg::lsp {
namespace {

// "a😀é" is three code points: one unit, a surrogate pair, one unit.
constexpr std::string_view line = "a\xf0\x9f\x98\x80\xc3\xa9";

TEST(Columns, RuneToUTF16CountsPairsAsTwo) {
  struct Case {
    int rune, utf16;
  } cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {99, 4}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(RuneToUTF16(line, c.rune), c.utf16) << c.rune;
  EXPECT_EQ(RuneToUTF16("\xf0\x9f\x98\x80x", 1), 2);  // one emoji before the cursor counts 2
}

TEST(Columns, UTF16ToRuneRoundsIntoPairsForward) {
  struct Case {
    int utf16, rune;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {99, 3}, {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(UTF16ToRune(line, c.utf16), c.rune) << c.utf16;
}

}  // namespace
}  // namespace zg::lsp
