#include "acp/transcript.hpp"

#include <gtest/gtest.h>

namespace zg::acp {
namespace {

Update chunk(const std::string& kind, const std::string& text) {
  return Update{.SessionUpdate = kind, .Content = Json{{"type", "text"}, {"text", text}}};
}

// A field left out becomes an empty title or status, which fold takes as unchanged, or a null
// input or content.
Update tool(const std::string& kind, const std::string& id, Json fields = Json::object()) {
  Update u{.SessionUpdate = kind, .ToolCallID = id};
  u.Title = fields.value("title", "");
  u.Status = fields.value("status", "");
  u.RawInput = fields.value("rawInput", Json());
  u.Content = fields.value("content", Json());
  return u;
}

// Json::array makes the outer braces a list of one element; the inner braces, being pairs that
// start with a string, become objects.
Json textContent(const std::string& text) {
  return Json::array({{{"type", "content"}, {"content", {{"type", "text"}, {"text", text}}}}});
}

TEST(Transcript, StreamedChunksJoinUntilSomethingElseComesBetween) {
  Transcript t;
  t.SetAgentName("Helper");
  EXPECT_TRUE(t.Apply(chunk("agent_message_chunk", "Hel")));
  EXPECT_TRUE(t.Apply(chunk("agent_message_chunk", "lo")));
  // A new call ends the run, so " again" below lands in an entry of its own and keeps its leading
  // space.
  EXPECT_TRUE(t.Apply(tool("tool_call", "t1", {{"title", "Read"}})));
  EXPECT_TRUE(t.Apply(chunk("agent_message_chunk", " again")));
  EXPECT_TRUE(t.Apply(chunk("agent_thought_chunk", "hmm")));
  EXPECT_TRUE(t.Apply(chunk("user_message_chunk", "replayed")));
  // A chunk without text, or whose content does not decode, adds nothing.
  EXPECT_TRUE(t.Apply(Update{.SessionUpdate = "agent_message_chunk", .Content = Json{{"type", "image"}}}));
  EXPECT_TRUE(t.Apply(Update{.SessionUpdate = "agent_message_chunk", .Content = Json{{"text", 5}}}));
  // A usage update is understood but adds no entry and leaves the run open, which is why " too"
  // still joins "replayed".
  EXPECT_TRUE(t.Apply(Update{.SessionUpdate = "usage_update", .Used = 5, .Size = 10}));
  EXPECT_TRUE(t.Apply(chunk("user_message_chunk", " too")));
  t.AddNotice("stopped");
  t.AddUser("You", "next");

  std::vector<Entry> want = {
      {.Kind = EntryAgent, .Speaker = "Helper", .Text = "Hello"},
      {.Kind = EntryTool, .Speaker = "Read", .ToolCallID = "t1", .Status = "pending"},
      {.Kind = EntryAgent, .Speaker = "Helper", .Text = " again"},
      {.Kind = EntryThought, .Speaker = "Helper", .Text = "hmm"},
      {.Kind = EntryUser, .Speaker = "", .Text = "replayed too"},
      {.Kind = EntryNotice, .Text = "stopped"},
      {.Kind = EntryUser, .Speaker = "You", .Text = "next"},
  };
  EXPECT_EQ(t.Entries(), want);
}

TEST(Transcript, ToolCallsFoldTheirUpdates) {
  Transcript t;
  t.Apply(tool("tool_call", "t1", {{"title", "Run"}, {"rawInput", {{"command", "make  \n test"}}}}));
  t.Apply(chunk("agent_message_chunk", "working"));
  t.Apply(tool("tool_call_update", "t1", {{"status", "in_progress"}, {"content", textContent("out 1")}}));
  // An update of a known call leaves a streamed message open.
  t.Apply(chunk("agent_message_chunk", " still"));
  t.Apply(tool("tool_call_update", "t1",
               {{"status", "completed"},
                {"title", "Ran"},
                {"content", Json::array({{{"type", "diff"}, {"path", "/p/a.golo"}, {"newText", "x"}},
                                         {{"type", "content"}, {"content", {{"type", "image"}}}},
                                         {{"type", "content"}, {"content", {{"type", "text"}, {"text", "out 2"}}}}})}}));
  // An update for a call nobody announced adds one; a repeated tool_call folds into the first.
  t.Apply(tool("tool_call_update", "t2", {{"status", "failed"}}));
  t.Apply(tool("tool_call", "t1", {{"rawInput", {{"path", "/p/b"}}}}));
  // The same diff again, the file named relative to the project: still one diff.
  t.Apply(tool("tool_call_update", "t1", {{"content", Json::array({{{"type", "diff"}, {"path", "a.golo"}, {"newText", "x"}}})}}));
  EXPECT_FALSE(t.Apply(Update{.SessionUpdate = "something_new"}));

  ASSERT_EQ(t.Len(), 3u);
  EXPECT_EQ(t.Entries()[0], (Entry{.Kind = EntryTool,
                                   .Speaker = "Ran",
                                   .Text = "out 1\nout 2",
                                   .ToolCallID = "t1",
                                   .Status = "completed",
                                   .Detail = "/p/b",
                                   .Diffs = {{"/p/a.golo", std::nullopt, "x"}}}));
  EXPECT_EQ(t.Entries()[1].Text, "working still");
  EXPECT_EQ(t.Entries()[2], (Entry{.Kind = EntryTool, .ToolCallID = "t2", .Status = "failed"}));
}

TEST(Transcript, ToolCallsShowTheLastLinesOfTheTerminalsTheyEmbed) {
  auto terminal = [](const std::string& id) {
    return Json::array({{{"type", "terminal"}, {"terminalId", id}}});
  };
  Transcript t;
  // Lines known before the call embeds the terminal show as soon as it does.
  t.SetTerminalLines("term-1", {"building", "ok"});
  t.Apply(tool("tool_call", "t1", {{"title", "Build"}, {"content", terminal("term-1")}}));
  // Embeds no terminal yet, so it shows no lines until the update further down.
  t.Apply(tool("tool_call", "t2", {{"title", "Test"}}));
  EXPECT_EQ(t.Entries()[0].TerminalLines, (std::vector<std::string>{"building", "ok"}));

  // Embedding again adds nothing; a second terminal follows the first.
  t.Apply(tool("tool_call_update", "t1", {{"content", terminal("term-1")}}));
  // Nothing is known of term-2 at this point, so the call lists it but gains no lines until they
  // are set.
  t.Apply(tool("tool_call_update", "t1", {{"content", terminal("term-2")}}));
  t.SetTerminalLines("term-2", {"two"});
  EXPECT_EQ(t.Entries()[0].Terminals, (std::vector<std::string>{"term-1", "term-2"}));
  EXPECT_EQ(t.Entries()[0].TerminalLines, (std::vector<std::string>{"building", "ok", "two"}));

  // New lines replace the old ones, in every call that shows the terminal and only there.
  std::uint64_t before = t.Revision();
  t.Apply(tool("tool_call_update", "t2", {{"content", terminal("term-1")}}));
  t.SetTerminalLines("term-1", {"done"});
  EXPECT_GT(t.Revision(), before);
  // The order follows the list of terminals, not which one changed last, so "done" stays ahead of
  // "two".
  EXPECT_EQ(t.Entries()[0].TerminalLines, (std::vector<std::string>{"done", "two"}));
  EXPECT_EQ(t.Entries()[1].TerminalLines, (std::vector<std::string>{"done"}));
  EXPECT_EQ(t.Entries()[0].Text, "");  // a terminal is no output text
}

TEST(Transcript, OnePlanIsReplacedInPlace) {
  Transcript t;
  t.Apply(Update{.SessionUpdate = "plan", .Entries = {{"look", "high", "completed"}}});
  t.Apply(chunk("agent_message_chunk", "then"));
  // The new list replaces the old one whole. Nothing is merged, so the "high" of the first step is
  // gone afterwards.
  t.Apply(Update{.SessionUpdate = "plan", .Entries = {{"look", "", "completed"}, {"fix", "", "in_progress"}}});
  t.Apply(chunk("agent_message_chunk", "more"));
  // The plan, "then" and "more": the second plan went into entry 0 instead of adding a fourth.
  ASSERT_EQ(t.Len(), 3u);
  EXPECT_EQ(t.Entries()[0].Kind, EntryPlan);
  EXPECT_EQ(t.Entries()[0].Plan, (std::vector<PlanEntry>{{"look", "", "completed"}, {"fix", "", "in_progress"}}));
  // The plan closed the message, so the next chunk began a new one.
  EXPECT_EQ(t.Entries()[2].Text, "more");
}

TEST(Transcript, TextsAreCappedOnceAtTheSamePlace) {
  Transcript t;
  // Leaves room for 6 bytes, so of the 20 that follow 6 are kept and 14 are cut.
  t.Apply(chunk("agent_message_chunk", std::string(MaxEntryBytes - 6, 'a')));
  t.Apply(chunk("agent_message_chunk", std::string(20, 'b')));
  std::string capped = std::string(MaxEntryBytes - 6, 'a') + std::string(6, 'b') + std::string(TruncatedMarker);
  EXPECT_EQ(t.Entries()[0].Text, capped);
  // The text is now over the cap by the length of its marker. It is trimmed back and marked again,
  // so there is still just one marker.
  t.Apply(chunk("agent_message_chunk", "more"));
  EXPECT_EQ(t.Entries()[0].Text, capped);

  // A first chunk over the cap is kept whole.
  t.AddNotice("x");
  // The text that starts an entry is stored without going through AppendCapped, so nothing cuts it
  // until a later chunk joins.
  std::string big(MaxEntryBytes + 10, 'c');
  t.Apply(chunk("agent_thought_chunk", big));
  EXPECT_EQ(t.Entries()[2].Text, big);

  // Tool output is capped too.
  t.Apply(tool("tool_call", "t", {{"content", textContent(std::string(MaxEntryBytes, 'd'))}}));
  // The first output filled the cap exactly and was left unmarked. This one arrives as "\ne",
  // finds no room, and only the marker is added.
  t.Apply(tool("tool_call_update", "t", {{"content", textContent("e")}}));
  EXPECT_EQ(t.Entries()[3].Text, std::string(MaxEntryBytes, 'd') + std::string(TruncatedMarker));
}

TEST(Transcript, AFloodOfToolCallsKeepsABoundedTranscript) {
  Transcript t;
  TranscriptCopy copy;
  const std::size_t calls = MaxEntries * 2;
  for (std::size_t i = 0; i < calls; ++i) {
    std::string id = "t" + std::to_string(i);
    t.Apply(tool("tool_call", id, {{"title", "Read " + id}, {"content", textContent("output of " + id)}}));
    if (i + 1 == keptToolOutputs) t.Refresh(copy);
    if (i == keptToolOutputs) {
      // The oldest call has collapsed to its heading; the latest keep their output.
      EXPECT_EQ(t.Entries().front().Text, "");
      EXPECT_EQ(t.Entries().back().Text, "output of " + id);
      t.Refresh(copy);
      EXPECT_FALSE(copy.Reset);
      EXPECT_EQ(copy.Changed, (std::vector<std::size_t>{0, i}));
    }
  }
  EXPECT_LE(t.Len(), MaxEntries + MaxEntries / 10);
  std::vector<Entry> entries = t.Entries();
  EXPECT_EQ(entries.front().Kind, EntryNotice);
  EXPECT_EQ(entries.back().Speaker, "Read t" + std::to_string(calls - 1));
  // An update of a call that was dropped shows as a new one; one still kept folds in.
  t.Apply(tool("tool_call_update", "t0", {{"status", "completed"}}));
  EXPECT_EQ(t.Entries().back().ToolCallID, "t0");
  std::size_t before = t.Len();
  t.Apply(tool("tool_call_update", "t" + std::to_string(calls - 2), {{"status", "completed"}}));
  EXPECT_EQ(t.Len(), before);

  // A reader's copy follows whatever happened, dropped entries included.
  t.Refresh(copy);
  EXPECT_FALSE(copy.Reset);
  EXPECT_EQ(copy.Entries, t.Entries());
  EXPECT_GE(copy.Dropped, calls - MaxEntries - MaxEntries / 10);
  t.AddNotice("last");
  t.Refresh(copy);
  EXPECT_FALSE(copy.Reset);
  EXPECT_EQ(copy.Changed, std::vector<std::size_t>{copy.Entries.size() - 1});
  EXPECT_EQ(copy.Entries, t.Entries());
  t.Refresh(copy);
  EXPECT_TRUE(copy.Changed.empty());
}

}  // namespace
}  // namespace zg::acp
