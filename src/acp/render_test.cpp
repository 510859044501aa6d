/*
 * Pins down how conversation text becomes lines: wrapping, cutting messages into prose and fences,
 * rendering each kind of entry, and keeping rendered lines up to date. The first tests compare
 * small inputs with rows written out by hand. The RenderedLines tests instead take a fresh call of
 * Lines as the truth and check after each change that the kept lines match it. Most comparisons go
 * through show, which flattens a line to its region, style and text.
 */
#include "acp/render.hpp"

#include <random>

#include <gtest/gtest.h>

#include "syntax/registry.hpp"

namespace zg::acp {
namespace {

// The lines as "region|style|text" for comparison.
std::vector<std::string> show(const std::vector<Line>& lines) {
  // Spans, Entry and Diff are left out here, so a test that cares about colours or diff ownership
  // has to check those fields itself.
  std::vector<std::string> out;
  for (const Line& l : lines) out.push_back(fmt::format("{}|{}|{}", l.Region, l.Style, l.Text));
  return out;
}

// Spaces at a break are swallowed, however many: "one  two   three" at 4 gives "one" and "two"
// without trailing blanks, then "three" is split because it has 5 cells. A tab counts as one cell
// and is no place to break, so "tab\tis" fills 6 cells exactly. Text without words still gives one
// empty row, while width 0 gives no rows.
TEST(Wrap, BreaksAtSpacesAndSplitsLongWords) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {std::string(25, 'a'), 10, {std::string(10, 'a'), std::string(10, 'a'), std::string(5, 'a')}},
      {"the quick brown fox", 10, {"the quick", "brown fox"}},
      // A space just after the first full width counts.
      {"abcde fghij", 5, {"abcde", "fghij"}},
      {"one  two   three", 4, {"one", "two", "thre", "e"}},
      {"fits", 4, {"fits"}},
      {"a\n\nb", 3, {"a", "", "b"}},
      {"", 3, {""}},
      {"      ", 2, {""}},
      {"tab\tis\tno\tbreak", 6, {"tab\tis", "\tno\tbr", "eak"}},
      {"h\u00e9llo w\u00f6rld", 6, {"h\u00e9llo", "w\u00f6rld"}},
      // Rows count cells: a wide character is never split, one wider than the row still goes.
      {"ab 日本語", 5, {"ab", "日本", "語"}},
      {"日本", 1, {"日", "本"}},
      {"e\u0301e\u0301e\u0301", 2, {"e\u0301e\u0301", "e\u0301"}},
      {"anything", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Wrap(c.text, c.width), c.want) << c.text << " at " << c.width;
}

// The word after a fence is trimmed and matched without regard to case, and aliases end up as the
// registered name: "YML  " becomes yaml and sh becomes bash. The fence with nothing inside yields
// no block, which is why the second input has three blocks rather than four.
TEST(SplitBlocks, FencesMakeCodeBlocks) {
  EXPECT_EQ(SplitBlocks("intro\n```toml\na = 1\n```\noutro"),
            (std::vector<Block>{{"", false, "intro"}, {"toml", true, "a = 1"}, {"", false, "outro"}}));
  // Aliases, unknown and missing languages, an empty block, and an unterminated fence.
  EXPECT_EQ(SplitBlocks("  ```YML  \nk: v\n```\n```nosuch\nx\n```\n```\n```\n```sh\necho hi\nmore"),
            (std::vector<Block>{{"yaml", true, "k: v"}, {"", true, "x"}, {"bash", true, "echo hi\nmore"}}));
  // Two backticks, or three with a space among them, stay prose, and both lines remain in one
  // block with the newline between them.
  EXPECT_EQ(SplitBlocks("``not a fence\n`` `"), (std::vector<Block>{{"", false, "``not a fence\n`` `"}}));
}

TEST(SplitBlocks, AFenceWordCountsOnlyForARegisteredLanguage) {
  // Registering a language changes state shared by the whole process, so the answer for an unknown
  // word can be checked only before go is known. The guard keeps the test valid if go was
  // registered earlier.
  if (syntax::Lookup("go") == nullptr) {
    EXPECT_EQ(SplitBlocks("```golang\nfunc\n```"), (std::vector<Block>{{"", true, "func"}}));
    syntax::Definition go;
    go.Language = "go";
    // Colours every non-empty line as a keyword.
    go.Highlight = [](std::string_view text) {
      syntax::Colouring c;
      std::size_t start = 0;
      for (std::size_t nl; (nl = text.find('\n', start)) != std::string_view::npos; start = nl + 1) {
        // A span counts columns from the start of its own line, not of the text, hence nl - start
        // as the end.
        if (nl > start) c.Spans().push_back({0, static_cast<std::int64_t>(nl - start), syntax::ClassKeyword});
        c.EndLine();
      }
      // The last line has no newline to end it in the loop, so it is ended here.
      c.EndLine();
      return c;
    };
    syntax::Register(go);
  }
  EXPECT_EQ(SplitBlocks("```golang\nfunc\n```"), (std::vector<Block>{{"go", true, "func"}}));
  // The highlighter gives func the span 0 to 4, and the indent of 2 moves it to 2 to 6. The
  // carriage return is in neither the text nor the span.
  auto lines = Lines({Entry{.Kind = EntryAgent, .Text = "```go\nfunc\r\n\nx\n```"}}, "A", 20);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].Text, "  func");
  EXPECT_EQ(lines[1].Spans, (syntax::SpanList{{2, 6, syntax::ClassKeyword}}));
  // An empty code line keeps its place and its indent.
  EXPECT_EQ(lines[2].Text, "  ");
  EXPECT_TRUE(lines[2].Spans.empty());
  EXPECT_EQ(lines[3].Spans, (syntax::SpanList{{2, 3, syntax::ClassKeyword}}));
}

// Prose has 18 of the 20 cells after the indent, so "please fix the build" (20 cells) breaks
// before build. Tool headings and plan steps are cut instead: "A very long tool title" loses its
// end and its state as well. Missing speakers fall back on You, the agent's name or tool,
// depending on the kind. A user's heading shares a region with the text, whereas an agent's
// heading and each of its blocks have their own.
TEST(Lines, EveryKindOfEntry) {
  std::vector<Entry> entries = {
      {.Kind = EntryUser, .Speaker = "You", .Text = "please fix the build now"},
      {.Kind = EntryAgent, .Text = "Sure.\n```nosuch\nmake all\n```\nDone"},
      {.Kind = EntryThought, .Speaker = "A", .Text = "think"},
      {.Kind = EntryTool, .Speaker = "Run", .Text = "ok", .Status = "completed", .Detail = "make"},
      {.Kind = EntryTool, .Status = "failed"},
      {.Kind = EntryTool, .Speaker = "Edit", .Status = "in_progress"},
      {.Kind = EntryTool, .Speaker = "A very long tool title", .Status = "pending"},
      {.Kind = EntryPlan,
       .Plan = {{"look  \n around", "high", "completed"}, {"fix", "", "in_progress"}, {"test it all well", "", "pending"}}},
      {.Kind = EntryNotice, .Text = "The turn ended: cancelled"},
      {.Kind = EntryUser, .Text = "replayed"},
  };
  std::vector<std::string> want = {
      "0|syntax.keyword|\u2023 You",
      "0||  please fix the",
      "0||  build now",
      "1||",
      "2|syntax.keyword|\u2023 Agent",
      "3||  Sure.",
      "4||  make all",
      "5||  Done",
      "6||",
      "7|syntax.comment|\u2023 thinking",
      "7|syntax.comment|  think",
      "8||",
      "9|syntax.type|\u2023 Run  make  \u2713 done",
      "10|syntax.comment|  ok",
      "11||",
      "12|diagnostic.error|\u2023 tool  \u2717 failed",
      "13||",
      "14|syntax.type|\u2023 Edit  \u2026 running",
      "15||",
      "16|syntax.type|\u2023 A very long tool t",
      "17||",
      "18|syntax.keyword|\u2023 plan",
      "18|syntax.comment|  [x] look around",
      "18|syntax.comment|  [~] fix",
      "18|syntax.comment|  [ ] test it all we",
      "19||",
      "20|diagnostic.error|  The turn ended:",
      "20|diagnostic.error|  cancelled",
      "21||",
      "22|syntax.keyword|\u2023 You",
      "22||  replayed",
  };
  EXPECT_EQ(show(Lines(entries, "Agent", 20)), want);
}

// Terminal rows form one region apart from the call's text, and an empty row is kept as a bare
// indent.
TEST(Lines, AToolCallShowsItsTerminalsLastLinesUnwrapped) {
  Entry call{.Kind = EntryTool, .Speaker = "Run", .Text = "started", .Status = "in_progress"};
  call.TerminalLines = {"a line far longer than the view is wide", "", "$ done"};
  std::vector<std::string> want = {
      "0|syntax.type|\u2023 Run  \u2026 running",
      "1|syntax.comment|  started",
      "2|syntax.comment|  a line far longer than the view is wide",
      "2|syntax.comment|  ",
      "2|syntax.comment|  $ done",
  };
  EXPECT_EQ(show(Lines({call}, "A", 20)), want);
}

TEST(Lines, EmptyAndNarrow) {
  EXPECT_TRUE(Lines({}, "A", 80).empty());
  std::vector<Entry> two = {{.Kind = EntryNotice, .Text = "a"}, {.Kind = EntryNotice, .Text = "b"}};
  // The separator stands between entries, with a region of its own, and none follows the last
  // entry.
  EXPECT_EQ(show(Lines(two, "A", 80)), (std::vector<std::string>{"0|diagnostic.error|  a", "1||", "2|diagnostic.error|  b"}));
  // Two columns leave no room for prose. Message headings are left to the view to cut at its
  // edge; a tool heading is cut to the width.
  EXPECT_EQ(show(Lines({{.Kind = EntryUser, .Speaker = "You", .Text = "hi"}}, "A", 2)),
            (std::vector<std::string>{"0|syntax.keyword|\u2023 You"}));
  EXPECT_EQ(show(Lines({{.Kind = EntryTool, .Speaker = "Run", .Status = "completed"}}, "A", 3)),
            (std::vector<std::string>{"0|syntax.type|\u2023 R"}));
}

TEST(Lines, DiffsShowOnceAsCompactDiffsCollapsedWhenLong) {
  std::string longOld, longNew;
  // No line is common to both texts, so the diff is 20 removals and 20 additions, far above
  // diffInlineLines.
  for (int i = 0; i < 20; ++i) {
    longOld += "old " + std::to_string(i) + "\n";
    longNew += "new " + std::to_string(i) + "\n";
  }
  Entry edit{.Kind = EntryTool,
             .Speaker = "Edit",
             .Text = "Done:\n```golo\nlet x = 1\n```",
             .Status = "completed",
             .Diffs = {{"/p/a.golo", "one\ntwo\n", "one\n2\n"}, {"/p/b.golo", longOld, longNew}, {"/p/n.golo", std::nullopt, "hi\n"}}};
  std::vector<Line> lines = Lines({edit}, "A", 60);
  EXPECT_EQ(show(lines), (std::vector<std::string>{
                             "0|syntax.type|\u2023 Edit  \u2713 done",
                             // Fences in a tool's output are code, not shown raw.
                             "1|syntax.comment|  Done:",
                             "2||  let x = 1",
                             "3|syntax.type|  /p/a.golo  +1 \u22121",
                             "3|syntax.comment|  @@ -1,2 +1,2 @@",
                             "3||   one",
                             "3|diff.removed|  -two",
                             "3|diff.added|  +2",
                             "4|syntax.type|  /p/b.golo  +20 \u221220  (Enter shows the diff)",
                             "5|syntax.type|  new file /p/n.golo  +1 \u22120",
                             "5|syntax.comment|  @@ -0,0 +1,1 @@",
                             "5|diff.added|  +hi",
                         }));
  // Diff lines say whose they are, for expanding and opening.
  EXPECT_EQ(lines[8].Entry, 0);
  // Index 8 is the heading of b.golo: one tool heading, two lines of output and the five lines of
  // the first diff come before it. Lines outside a diff keep -1.
  EXPECT_EQ(lines[8].Diff, 1);
  EXPECT_EQ(lines[0].Diff, -1);
  // Expanding adds 41 lines, the hunk header plus 20 removed and 20 added, and the heading loses
  // its hint.
  std::vector<Line> expanded = Lines({edit}, "A", 60, [](std::uint64_t entry, int diff) { return entry == 0 && diff == 1; });
  EXPECT_EQ(expanded.size(), lines.size() + 41);
  EXPECT_EQ(expanded[8].Text, "  /p/b.golo  +20 \u221220");
}

// Running past twice MaxEntries makes the transcript drop entries that the kept lines still hold.
TEST(RenderedLines, FollowATranscriptThatDropsItsOldestEntries) {
  Transcript t;
  TranscriptCopy copy;
  RenderedLines kept;
  for (std::size_t i = 0; i < MaxEntries * 2 + 77; ++i) {
    std::string id = std::to_string(i);
    t.Apply(Update{.SessionUpdate = "tool_call",
                   .Content = Json::array({{{"type", "content"}, {"content", {{"type", "text"}, {"text", "out " + id}}}}}),
                   .ToolCallID = id,
                   .Title = "Read " + id,
                   .Status = "completed"});
    // The two conditions give uneven gaps, such as 997 entries and then 2, so one Update meets a
    // few changes and the next meets many.
    if (i % 997 == 0 || i % 1000 == 999) {
      t.Refresh(copy);
      kept.Update(copy, 50);
      ASSERT_EQ(show(kept.All()), show(Lines(t.Entries(), "A", 50))) << i;
    }
  }
  // Without a drop the comparisons above would pass without testing what the name promises.
  EXPECT_GT(copy.Dropped, 0u);
}

// Kept lines always equal a fresh rendering, whatever changed: entries streamed, added,
// replaced or dropped, the width, the agent's name, entries too narrow to show anything.
TEST(RenderedLines, EqualLinesAfterEveryChange) {
  // The fixed seed repeats the same changes on each run, so the round number in a failure is
  // enough to find it again.
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Fences open and close in separate pieces, so appended text can end an open code block or start
  // a new one.
  const std::string pieces[] = {"word ", "a longer run of words ", "\n", "```golo\nlet x = 1\n", "```\n", "\n\n"};
  auto entry = [&] {
    Entry e{.Kind = static_cast<EntryKind>(pick(6)), .Speaker = pick(2) ? "Agent" : ""};
    for (int i = pick(6); i > 0; --i) e.Text += pieces[pick(6)];
    if (e.Kind == EntryTool) e.Status = pick(2) ? "completed" : "failed";
    if (e.Kind == EntryTool && pick(3) == 0) e.Diffs = {{"/p/a.golo", "one\ntwo\n", "one\n2\n"}};
    if (e.Kind == EntryPlan) e.Plan = {{"step", "high", "pending"}};
    return e;
  };
  RenderedLines kept;
  // The copy is filled by hand instead of by a Transcript, so each change below must also set
  // Changed or Reset as Update expects.
  TranscriptCopy copy{.Revision = 1, .AgentName = "A"};
  int width = 40;
  for (int round = 0; round < 2000; ++round) {
    std::vector<Entry>& entries = copy.Entries;
    // Changed and Reset describe what happened since the last Update, so they start afresh each
    // round.
    copy.Changed.clear();
    copy.Reset = false;
    switch (pick(8)) {
      case 0: case 1: entries.push_back(entry()); copy.Changed = {entries.size() - 1}; break;
      case 2: case 3:
        if (!entries.empty()) {
          entries.back().Text += pieces[pick(6)];
          copy.Changed = {entries.size() - 1};
        }
        break;
      case 4:
        if (!entries.empty()) {
          std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(entries.size())));
          entries[i] = entry();
          copy.Changed = {i};
        }
        break;
      // Nothing in Changed tells of the removal; Update has to notice the shorter list.
      case 5: if (!entries.empty()) entries.pop_back(); break;
      // The width is not part of the copy, so Update must compare it with the last one. Widths 1
      // and 2 leave no room after the indent.
      case 6: width = 1 + pick(60); break;
      case 7: copy.AgentName = pick(2) ? "A" : "B"; copy.Reset = true; break;
    }
    kept.Update(copy, width);
    ASSERT_EQ(show(kept.All()), show(Lines(entries, copy.AgentName, width))) << "round " << round;
  }
}

}  // namespace
}  // namespace zg::acp
