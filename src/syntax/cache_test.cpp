#include "syntax/cache.hpp"

#include <gtest/gtest.h>

#include "syntax/registry.hpp"
#include "syntax/test_support.hpp"

namespace zg::syntax {
namespace {

// A language that counts the lines it colours: "<<" opens a block that ">>" closes, block lines
// are comments, and outside one every "x" is an identifier.
int scannedLines = 0;

LineState blockLines(std::u32string_view line, LineState carry, SpanList& spans) {
  ++scannedLines;
  auto len = static_cast<std::int64_t>(line.size());
  if (carry.bits != 0) {
    auto close = line.find(U">>");
    if (close == std::u32string_view::npos) {
      if (len > 0) spans.push_back({0, len, ClassComment});
      return carry;
    }
    spans.push_back({0, static_cast<std::int64_t>(close) + 2, ClassComment});
    return {};
  }
  for (std::int64_t i = 0; i < len; ++i) {
    if (line.substr(i, 2) == U"<<") {
      spans.push_back({i, len, ClassComment});
      return {1};
    }
    if (line[i] == U'x') spans.push_back({i, i + 1, ClassIdentifier});
  }
  return {};
}

const Language counted = [] {
  Register({"zz-counted", {}, {}, {}, {}, {blockLines, {}}});
  return Language("zz-counted");
}();

// Lines held as the editor's buffer holds them.
class Lines final : public LineSource {
 public:
  explicit Lines(std::int64_t n, std::u32string_view fill = U"x") : lines_(n, std::u32string(fill)) {}
  std::int64_t LineCount() const override { return static_cast<std::int64_t>(lines_.size()); }
  void CopyLine(std::int64_t i, std::u32string& out, std::size_t limit) const override {
    out = lines_[i].substr(0, limit);
  }
  std::vector<std::u32string> lines_;
};

std::string markup(const Cache& c, const Lines& lines, std::int64_t i) {
  return testing::Markup(lines.lines_[i], c.Line(i));
}

TEST(CacheTest, WholeTextUpdateColoursOncePerRevision) {
  Cache c(counted);
  EXPECT_TRUE(c.Enabled());
  EXPECT_EQ(c.LineCount(), 0);
  scannedLines = 0;
  c.Update("x\n<<\nx>>x", 1);
  EXPECT_EQ(scannedLines, 3);
  EXPECT_EQ(c.LineCount(), 3);
  EXPECT_EQ(testing::Markup(U"x>>x", c.Line(2)), "«comment:x>>»x");
  EXPECT_TRUE(c.Line(3).empty());
  EXPECT_TRUE(c.Line(-1).empty());
  c.Update("x\n<<\nx>>x", 1);
  EXPECT_EQ(scannedLines, 3);
  c.Update("x\nx", 2);
  EXPECT_EQ(scannedLines, 5);
  EXPECT_EQ(c.LineCount(), 2);
  c.SetLanguage(counted);
  EXPECT_TRUE(c.Line(0).empty());
  c.Update("x\nx", 2);
  EXPECT_EQ(scannedLines, 7);
}

TEST(CacheTest, DisabledAndUncolouredLanguages) {
  Cache none;
  EXPECT_FALSE(none.Enabled());
  none.Update("x\ny", 1);
  EXPECT_EQ(none.LineCount(), 0);
  EXPECT_TRUE(none.Line(0).empty());

  Cache unknown("no-such-language");
  EXPECT_TRUE(unknown.Enabled());
  Lines lines(3);
  unknown.Update(lines, 0, 3);
  EXPECT_TRUE(unknown.Line(0).empty());
}

TEST(CacheTest, ColoursOnlyTheLinesAskedFor) {
  Lines lines(100000);
  Cache c(counted);
  scannedLines = 0;
  c.Update(lines, 0, 40);
  EXPECT_EQ(scannedLines, 40);
  EXPECT_EQ(c.LineCount(), 100000);
  EXPECT_EQ(markup(c, lines, 39), "«identifier:x»");
  EXPECT_TRUE(c.Line(40).empty());  // not asked for

  // Scrolling by a line colours one line.
  scannedLines = 0;
  c.Update(lines, 1, 41);
  EXPECT_EQ(scannedLines, 1);
  // Jumping ahead has to run the states through the lines in between, but keeps no spans
  // for them.
  scannedLines = 0;
  c.Update(lines, 5000, 5040);
  EXPECT_EQ(scannedLines, 5000 - 41 + 40);
  EXPECT_TRUE(c.Line(100).empty());
  EXPECT_EQ(markup(c, lines, 5000), "«identifier:x»");
  // Lines within a window's height of the last window keep their spans.
  scannedLines = 0;
  c.Update(lines, 4990, 5030);
  EXPECT_EQ(scannedLines, 10);
}

TEST(CacheTest, AnEditThatLeavesTheStateAloneColoursOnlyItsLine) {
  Lines lines(100000);
  Cache c(counted);
  c.Update(lines, 99960, 100000);
  for (std::int64_t at : {99999, 99970}) {
    lines.lines_[at] = U"ax";
    c.Invalidate(at, at + 1, 0);
    scannedLines = 0;
    c.Update(lines, 99960, 100000);
    EXPECT_EQ(scannedLines, 1);
    EXPECT_EQ(markup(c, lines, at), "a«identifier:x»");
  }
  c.Update(lines, 50000, 50040);
  lines.lines_[50010] = U"xx";
  c.Invalidate(50010, 50011, 0);
  scannedLines = 0;
  c.Update(lines, 50000, 50040);
  EXPECT_EQ(scannedLines, 1);
  EXPECT_EQ(markup(c, lines, 50010), "«identifier:x»«identifier:x»");
}

TEST(CacheTest, AStateChangeCarriesOnlyAsFarAsAsked) {
  Lines lines(1000);
  Cache c(counted);
  c.Update(lines, 0, 1000);

  lines.lines_[10] = U"<<";  // everything below becomes a comment
  c.Invalidate(10, 11, 0);
  scannedLines = 0;
  c.Update(lines, 0, 40);
  EXPECT_EQ(scannedLines, 30);
  EXPECT_EQ(markup(c, lines, 39), "«comment:x»");
  EXPECT_TRUE(c.Line(40).empty());  // its old colouring is stale and not shown

  scannedLines = 0;
  c.Update(lines, 900, 940);
  EXPECT_EQ(scannedLines, 900);
  EXPECT_EQ(markup(c, lines, 939), "«comment:x»");
}

TEST(CacheTest, ColouringStopsWhereTheOldStatesHoldAgain) {
  Lines lines(1000);
  Cache c(counted);
  c.Update(lines, 0, 1000);

  // A block opened and closed again two lines further down, in two separate edits.
  lines.lines_[10] = U"<<";
  c.Invalidate(10, 11, 0);
  lines.lines_[12] = U">>";
  c.Invalidate(12, 13, 0);
  scannedLines = 0;
  c.Update(lines, 990, 1000);
  EXPECT_EQ(scannedLines, 3);
  EXPECT_EQ(markup(c, lines, 999), "«identifier:x»");

  c.Update(lines, 0, 20);
  EXPECT_EQ(markup(c, lines, 11), "«comment:x»");
  EXPECT_EQ(markup(c, lines, 12), "«comment:>>»");
  EXPECT_EQ(markup(c, lines, 13), "«identifier:x»");
}

TEST(CacheTest, InsertedAndRemovedLinesShiftTheKnownStates) {
  Lines lines(1000);
  lines.lines_[500] = U"<<";
  lines.lines_[600] = U">>";
  Cache c(counted);
  c.Update(lines, 960, 1000);

  // Three lines typed near the top, two removed below: the states after them still hold.
  lines.lines_.insert(lines.lines_.begin() + 5, {U"x", U"x", U"x"});
  c.Invalidate(5, 9, 3);
  lines.lines_.erase(lines.lines_.begin() + 50, lines.lines_.begin() + 52);
  c.Invalidate(50, 51, -2);
  EXPECT_EQ(c.LineCount(), 1001);
  scannedLines = 0;
  c.Update(lines, 960, 1001);
  // Lines 5 to 8 and 50, and line 960, which was just above the old window.
  EXPECT_EQ(scannedLines, 4 + 1 + 1);
  EXPECT_EQ(markup(c, lines, 1000), "«identifier:x»");

  scannedLines = 0;
  c.Update(lines, 520, 560);
  EXPECT_EQ(scannedLines, 40);
  EXPECT_EQ(markup(c, lines, 520), "«comment:x»");
  EXPECT_EQ(markup(c, lines, 559), "«comment:x»");
}

TEST(CacheTest, ColouringStopsAtTheColumnLimit) {
  const auto limit = static_cast<std::size_t>(MaxColouredColumns);
  Lines lines(0);
  lines.lines_ = {
      std::u32string(limit - 1, U'y') + U"<<x",      // the opener straddles the limit
      U"x",                                         // so nothing is open here
      U"<<" + std::u32string(limit, U'y') + U">>",  // the closer lies past the limit
      U"x>>",                                       // so the block is still open here
      std::u32string(limit + 5, U'x'),
  };
  std::string text;
  for (const std::u32string& line : lines.lines_) text += unicode::Encode(line) + "\n";
  text.pop_back();

  Colouring whole = Highlight(counted, text);
  ASSERT_EQ(whole.size(), 5u);
  Cache c(counted);
  c.Update(lines, 0, 5);
  for (std::int64_t i = 0; i < 5; ++i) EXPECT_TRUE(std::ranges::equal(c.Line(i), whole[i])) << "line " << i;

  EXPECT_TRUE(whole[0].empty());
  EXPECT_EQ(markup(c, lines, 1), "«identifier:x»");
  EXPECT_TRUE(std::ranges::equal(whole[2], std::vector<Span>{{0, MaxColouredColumns, ClassComment}}));
  EXPECT_EQ(markup(c, lines, 3), "«comment:x>>»");
  ASSERT_EQ(whole[4].size(), limit);
  EXPECT_EQ(whole[4].back(), (Span{MaxColouredColumns - 1, MaxColouredColumns, ClassIdentifier}));
}

TEST(CacheTest, IncrementalColouringEqualsWholeText) {
  for (const Language& language : Registered()) {
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
      std::string diff = testing::IncrementalDivergence(language, seed, 25);
      ASSERT_EQ(diff, "");
    }
  }
}

}  // namespace
}  // namespace zg::syntax
