/*
 * Checks CompareTexts against diffs written out by hand, with numbered building longer texts and
 * show flattening a result so that headers, marks and lines are compared together. One table of
 * cases covers where hunks start, join and split; a second test covers a middle too large to
 * compare line by line.
 */
#include "acp/diff.hpp"

#include <gtest/gtest.h>

namespace zg::acp {
namespace {

// The cases count lines from 1, so the default 0 for changed alters no line.
std::string numbered(int from, int to, int changed = 0) {
  std::string out;
  for (int i = from; i <= to; ++i) out += (i == changed ? "changed " : "line ") + std::to_string(i) + "\n";
  return out;
}

// The diff as unified diffs print it.
std::vector<std::string> show(const UnifiedDiff& d) {
  std::vector<std::string> out;
  for (const Hunk& h : d.Hunks) {
    out.push_back(h.Header());
    for (const DiffLine& l : h.Lines) out.push_back(std::string(1, l.Mark) + l.Text);
  }
  return out;
}

TEST(CompareTexts, HunksWithTheirContext) {
  struct Case {
    std::string old, now;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"a\nb\n", "a\nb\n", {}},
      {"", "a\nb\n", {"@@ -0,0 +1,2 @@", "+a", "+b"}},
      {"a\r\nb\r\n", "a\nc\n", {"@@ -1,2 +1,2 @@", " a", "-b", "+c"}},
      {numbered(1, 10), numbered(1, 10, 5),
       {"@@ -2,7 +2,7 @@", " line 2", " line 3", " line 4", "-line 5", "+changed 5", " line 6", " line 7", " line 8"}},
      {numbered(1, 12), numbered(1, 4) + numbered(6, 12), {"@@ -2,7 +2,6 @@", " line 2", " line 3", " line 4", "-line 5", " line 6", " line 7", " line 8"}},
      // Changes six lines apart share their context; further apart they make two hunks.
      {numbered(1, 10), numbered(1, 1) + "changed 2\n" + numbered(3, 7) + "changed 8\n" + numbered(9, 10),
       {"@@ -1,10 +1,10 @@", " line 1", "-line 2", "+changed 2", " line 3", " line 4", " line 5", " line 6", " line 7",
        "-line 8", "+changed 8", " line 9", " line 10"}},
      {numbered(1, 20), numbered(1, 2) + "x\n" + numbered(3, 16) + numbered(18, 20),
       {"@@ -1,5 +1,6 @@", " line 1", " line 2", "+x", " line 3", " line 4", " line 5",
        "@@ -14,7 +15,6 @@", " line 14", " line 15", " line 16", "-line 17", " line 18", " line 19", " line 20"}},
  };
  for (const Case& c : cases) EXPECT_EQ(show(CompareTexts(c.old, c.now)), c.want) << c.old << "->" << c.now;
  UnifiedDiff d = CompareTexts(numbered(1, 20), numbered(1, 2) + "x\n" + numbered(3, 16) + numbered(18, 20));
  EXPECT_EQ(d.Added, 1);
  EXPECT_EQ(d.Removed, 1);
}

TEST(CompareTexts, AHugeChangeIsShownReplacedWhole) {
  std::string old, now;
  for (int i = 0; i < 3000; ++i) {
    old += "a" + std::to_string(i) + "\n";
    now += "b" + std::to_string(i) + "\n";
  }
  // 3000 by 3000 lines need over 9,000,000 cells, past the limit of 4,000,000. The shared first
  // line is matched before the table is sized and is the context that makes each side 3001 lines.
  UnifiedDiff d = CompareTexts("same\n" + old, "same\n" + now);
  EXPECT_EQ(d.Removed, 3000);
  EXPECT_EQ(d.Added, 3000);
  ASSERT_EQ(d.Hunks.size(), 1u);
  EXPECT_EQ(d.Hunks[0].Header(), "@@ -1,3001 +1,3001 @@");
}

}  // namespace
}  // namespace zg::acp
