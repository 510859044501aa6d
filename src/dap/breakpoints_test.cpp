/*
 * Pins down how breakpoints follow text edits, how toggling and setting change the stored list,
 * and how adapter answers find their way back to it. The first test feeds a table of cases to the
 * free function ShiftBreakpoints; the other two drive one Breakpoints object through a sequence in
 * which each step builds on the state left by the last. Editor lines count from 0 here, while the
 * adapter's JSON counts from 1.
 */
#include "dap/breakpoints.hpp"

#include <gtest/gtest.h>

namespace zg::dap {
namespace {

// Gives back the lines alone, so two breakpoints merged into one show up as a shorter list.
std::vector<int> linesAfter(std::vector<int> lines, LineEdit edit) {
  std::vector<SourceBreakpoint> bs;
  for (int l : lines) bs.push_back({.Line = l, .Condition = std::to_string(l)});
  std::vector<int> out;
  for (const SourceBreakpoint& b : ShiftBreakpoints(bs, edit)) out.push_back(b.Line);
  return out;
}

TEST(ShiftBreakpoints, MoveWithTheirLinesAsEditorsKeepThem) {
  struct Case {
    std::string name;
    std::vector<int> before;
    LineEdit edit;
    std::vector<int> after;
  } cases[] = {
      {"typing on a line", {2, 5}, {5, 1, 1}, {2, 5}},
      {"two lines inserted above", {2, 5}, {1, 1, 3}, {4, 7}},
      {"a new line at the breakpoint's end stays", {5}, {5, 1, 2}, {5}},
      {"a line deleted above", {2, 5, 9}, {3, 2, 1}, {2, 4, 8}},
      {"a joined line moves up to the line it joined", {3, 4}, {3, 2, 1}, {3}},
      {"the only one on joined lines moves up", {4}, {3, 2, 1}, {3}},
      {"lines removed whole take theirs", {2, 3, 4, 7}, {3, 2, 0}, {2, 5}},
      {"edits below leave it", {1}, {4, 3, 9}, {1}},
  };
  for (const Case& c : cases) EXPECT_EQ(linesAfter(c.before, c.edit), c.after) << c.name;
}

TEST(Breakpoints, ToggleSetAndTheKeptStateOfWhatMoved) {
  Breakpoints bs;
  EXPECT_TRUE(bs.Toggle("/f", 4));
  EXPECT_TRUE(bs.Toggle("/f", 1));
  // Setting a line that already has a breakpoint replaces it, so the size stays 2.
  bs.Set("/f", {.Line = 4, .Condition = "x > 1"});
  ASSERT_EQ(bs.In("/f").size(), 2u);
  EXPECT_EQ(bs.In("/f")[0].Line, 1);
  EXPECT_EQ(bs.At("/f", 4)->Condition, "x > 1");
  // One line at 0 becomes three, so 4 moves to 6 with its condition and 1 moves to 3.
  bs.Edit("/f", {0, 1, 3});
  EXPECT_EQ(bs.At("/f", 6)->Condition, "x > 1");
  EXPECT_TRUE(bs.At("/f", 3));
  bs.SetEnabled("/f", 6, false);
  EXPECT_FALSE(bs.At("/f", 6)->Enabled);
  // Toggle tells whether a breakpoint is there afterwards; a disabled one is removed, not enabled
  // again.
  EXPECT_FALSE(bs.Toggle("/f", 6));
  EXPECT_FALSE(bs.Toggle("/f", 3));
  EXPECT_TRUE(bs.Files().empty()) << "a file without breakpoints is not listed";
}

TEST(Breakpoints, AdapterAnswersAndEventsAndFilters) {
  Breakpoints bs;
  bs.Toggle("/f", 2);
  bs.Toggle("/f", 9);
  bs.Verify("/f", {2, 9}, Json::parse(R"([{"id": 7, "verified": true, "line": 4},
                                          {"verified": false, "message": "no code"}])"));
  EXPECT_TRUE(bs.At("/f", 2)->Verification.Verified);
  EXPECT_EQ(bs.At("/f", 2)->Verification.Line, 3);
  EXPECT_EQ(bs.At("/f", 9)->Verification.Message, "no code");
  bs.Update("changed", Json::parse(R"({"id": 7, "verified": false, "message": "moved away"})"));
  EXPECT_FALSE(bs.At("/f", 2)->Verification.Verified);
  EXPECT_EQ(bs.At("/f", 2)->Verification.Line, 3) << "an event that leaves out the line keeps it";
  bs.Update("changed", Json::parse(R"({"id": 7, "verified": true})"));
  EXPECT_TRUE(bs.At("/f", 2)->Verification.Verified);
  bs.Unverify();
  EXPECT_FALSE(bs.At("/f", 2)->Verification.Verified);

  bs.OfferFilters(Json::parse(R"([{"filter": "raised", "label": "Raised"}, {"filter": "uncaught", "label": "Uncaught", "default": true}])"));
  bs.SetFilterEnabled("raised", true);
  bs.SetFilterEnabled("uncaught", false);
  // Another session of the same adapter keeps the user's choice; a new filter takes its default.
  bs.OfferFilters(Json::parse(R"([{"filter": "uncaught", "default": true}, {"filter": "raised"}, {"filter": "user", "default": true}, 5])"));
  // The stray 5 is skipped, and the order is that of the new offer, so "uncaught" comes first and
  // is still off despite its default.
  ASSERT_EQ(bs.Filters().size(), 3u);
  EXPECT_FALSE(bs.Filters()[0].Enabled);
  EXPECT_TRUE(bs.Filters()[1].Enabled);
  EXPECT_TRUE(bs.Filters()[2].Enabled);
}

}  // namespace
}  // namespace zg::dap
