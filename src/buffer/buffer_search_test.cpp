#include <gtest/gtest.h>

#include "buffer/buffer.hpp"
#include "buffer/marked_text.hpp"

namespace zg::buffer {
namespace {

TEST(Search, FindAndFindPrevious) {
  struct Case {
    std::string text;  // the cursor mark is `from`
    std::string needle;
    bool forward, matchCase;
    std::optional<Range> want;
  } cases[] = {
      {"ab|c abc", "abc", true, true, Range{{0, 4}, {0, 7}}},
      {"|abc", "abc", true, true, Range{{0, 0}, {0, 3}}},
      {"x abc |y", "abc", true, true, Range{{0, 2}, {0, 5}}},  // only match before from: wraps
      {"abc\nx|\nabc", "abc", true, true, Range{{2, 0}, {2, 3}}},
      {"abc\nx\n|", "abc", true, true, Range{{0, 0}, {0, 3}}},
      {"abc|", "abd", true, true, std::nullopt},
      {"abc|", "", true, true, std::nullopt},
      {"ab\nab|", "b\na", true, true, std::nullopt},  // never across lines
      {"abc abc|", "abc", false, true, Range{{0, 4}, {0, 7}}},
      {"abc ab|c", "abc", false, true, Range{{0, 0}, {0, 3}}},
      {"x ab|c y", "abc", false, true, Range{{0, 2}, {0, 5}}},  // inside its only match: wraps
      {"abc\n|x\nabc", "abc", false, true, Range{{0, 0}, {0, 3}}},
      {"|x\nabc\nabc", "abc", false, true, Range{{2, 0}, {2, 3}}},
      {"abc|", "ABC", true, true, std::nullopt},
      {"xx abc|", "ABC", true, false, Range{{0, 3}, {0, 6}}},
      {"\xc3\xa9t\xc3\xa9| d\'\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", true, false, Range{{0, 6}, {0, 9}}},
      {"|Stra\xc3\x9f" "e \xe2\x82\xac uro", "\xe2\x82\xac UR", true, false, Range{{0, 7}, {0, 11}}},
      {"|\xe2\x82\xac\nabc", "b", true, true, Range{{1, 1}, {1, 2}}},
      {"|only narrow lines", "\xe2\x82\xac", true, false, std::nullopt},
      {"|\xce\xa3\xce\xbf\xcf\x86\xce\xaf\xce\xb1", "\xcf\x83\xce\xbf\xcf\x86", true, false, Range{{0, 0}, {0, 3}}},
  };
  for (const auto& c : cases) {
    Buffer buf = test::Marked(c.text);
    auto got = c.forward ? buf.Find(c.needle, buf.Cursor(), c.matchCase)
                         : buf.FindPrevious(c.needle, buf.Cursor(), c.matchCase);
    EXPECT_EQ(got, c.want) << (c.forward ? "Find " : "FindPrevious ") << ::testing::PrintToString(c.needle)
                           << " in " << ::testing::PrintToString(c.text);
  }
}

TEST(Search, FromIsClamped) {
  Buffer buf = test::Marked("abc\nabc");
  EXPECT_EQ(buf.Find("abc", {9, 9}, true), (Range{{0, 0}, {0, 3}}));
  EXPECT_EQ(buf.FindPrevious("abc", {-3, 0}, true), (Range{{1, 0}, {1, 3}}));
}

TEST(Search, WalksAcrossManyLines) {
  // Enough lines for the store to hold them in several chunks.
  std::string text;
  for (int i = 0; i < 5000; ++i) text += i == 4321 ? "needle here\n" : "hay\n";
  Buffer buf = test::Marked(text);
  EXPECT_EQ(buf.Find("NEEDLE", {100, 0}, false), (Range{{4321, 0}, {4321, 6}}));
  EXPECT_EQ(buf.Find("needle", {4500, 0}, true), (Range{{4321, 0}, {4321, 6}}));
  EXPECT_EQ(buf.FindPrevious("needle", {100, 0}, true), (Range{{4321, 0}, {4321, 6}}));
  EXPECT_EQ(buf.FindPrevious("needle", {4900, 0}, true), (Range{{4321, 0}, {4321, 6}}));
}

// A long line is held in pieces, and a match may run over the seam between two of them, here a
// piece of narrow runes and one that holds a wide rune.
TEST(Search, FindsMatchesOverTheSeamsOfALongLine) {
  std::string tail = std::string(4000, 'y') + "\xe2\x82\xac";  // ends in a euro sign
  std::size_t seam = PackedLine::FromText(std::string(5000, 'y') + tail).Pieces()[0].size();
  std::string text = std::string(seam - 3, 'y') + "needle" + std::string(5000 - seam - 3, 'y') + tail;
  ASSERT_TRUE(PackedLine::FromText(text).IsPieced());
  Buffer buf = test::Marked(text);
  int at = static_cast<int>(seam) - 3;
  Range want{{0, at}, {0, at + 6}};
  EXPECT_EQ(buf.Find("needle", {0, 0}, true), want);
  EXPECT_EQ(buf.Find("NEEDLE", {0, 9000}, false), want);  // after wrapping
  EXPECT_EQ(buf.FindPrevious("needle", {0, 9000}, true), want);
  EXPECT_EQ(buf.FindPrevious("Needle", {0, at + 5}, false), want);  // only after wrapping
  EXPECT_EQ(buf.Find("y\xe2\x82\xac", {0, 0}, true), (Range{{0, 8999}, {0, 9001}}));
}

}  // namespace
}  // namespace zg::buffer
