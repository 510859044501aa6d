/*
 * Drives a View over a Session that talks to a scripted agent, then checks the rows, style keys
 * and cursor on an in-memory screen as well as the requests the agent gets. The fixture ties the
 * three together: a test lets the agent speak or presses keys, calls draw() and reads the screen
 * back. WaitUntil bridges the time between an agent's message and the session taking it in, so a
 * test must not look at the transcript before that. In the usual 30 by 10 view the transcript has
 * rows 0 to 5, the rule row 6 and the box rows 7 to 9.
 */
#include "acp/view.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acp/test_support.hpp"
#include "acp/view_test_support.hpp"
#include "platform/unicode.hpp"
#include "platform/screen.hpp"
#include "syntax/registry.hpp"
#include "ui/painter.hpp"

namespace zg::acp {
namespace {

using testing::ColoursAt;
using testing::WaitUntil;
using testing::KeyAt;
using testing::ScriptedAgent;
using testing::Trimmed;
using namespace std::chrono_literals;

KeyEvent press(Key k, std::uint8_t mods = ModNone) { return KeyEvent::Of(k, mods); }

// The rule row as drawn at the given width: two rule characters, the label, the rule to the end.
std::string ruleRow(std::string_view label, int width) {
  std::string out = "──" + std::string(label);
  // Counted in characters, as "…" and "·" take several bytes each: " starting… " has 11, so at
  // width 30 the loop starts at 13 and adds 17. A label too long for the row is not shortened
  // here; the caller passes it already cut.
  for (int i = 2 + static_cast<int>(unicode::RuneCount(label)); i < width; ++i) out += "─";
  return out;
}

// Text padded with spaces to n characters.
std::string padded(std::string text, int n) {
  // Text of n characters or more comes back unchanged. " ‣ Helper" counts 9, so padding it to 29
  // adds 20 spaces and leaves column 29 for the scroll bar.
  for (int i = static_cast<int>(unicode::RuneCount(text)); i < n; ++i) text += ' ';
  return text;
}

// Parameters of a session/update notification with one text block; kind tells whether the agent
// speaks or thinks.
Json chunk(std::string_view kind, std::string_view text) {
  return Json{{"sessionId", "s1"},
              {"update", {{"sessionUpdate", kind}, {"content", {{"type", "text"}, {"text", text}}}}}};
}

// GoogleTest builds a new fixture for each test, so caret, scroll position and paste numbers start
// afresh. After SetUp the session is still starting; it gets no further until the test answers for
// the agent, through ready() or by hand.
class AgentView : public ::testing::Test {
 protected:
  void SetUp() override {
    Options options;
    options.Client = {"zarvo-golo", "Zarvo Golo", ""};
    session = NewSession(agent.EditorSide(), "/tmp", Agent{.Name = "Helper", .Command = "helper"}, options);
    // The view reads the time from the fixture's clock, so the spinner turns only when a test
    // moves it.
    view = std::make_unique<View>(*session, [this] { return clock; });
    view->OnCopy = [this](const std::string& text) { copied.push_back(text); };
    view->SetFocused(true);
    view->SetBounds({0, 0, 30, 10});
  }
  void TearDown() override {
    // The view holds a reference to the session, so it has to go first.
    view.reset();
    session.reset();
  }

  // Plays the agent's part of the start, then waits until the session has taken it in. A failed
  // ASSERT leaves this helper alone: the failure is recorded and the test body runs on.
  void ready() {
    agent.Handshake();
    ASSERT_TRUE(WaitUntil([&] { return session->Ready(); }));
  }
  // The agent sends a message chunk (kind "agent_message_chunk" unless given) and the
  // transcript shows it.
  void say(std::string_view text, std::string_view kind = "agent_message_chunk") {
    // A chunk may start an entry or grow the last one, so both the count and the last text are
    // compared. When "\nl11" follows "l10" the count stays the same and only the text tells that
    // the chunk has arrived.
    std::size_t before = session->Entries().size();
    std::string last = before ? session->Entries().back().Text : "";
    agent.Notify("session/update", chunk(kind, text));
    ASSERT_TRUE(WaitUntil([&] {
      auto entries = session->Entries();
      return entries.size() != before || (!entries.empty() && entries.back().Text != last);
    }));
  }
  // Sends the prompt and returns the request the agent got, unanswered: the turn runs.
  Json startTurn(std::string_view text = "go") {
    view->SetInput(text);
    view->Send();
    Json request = agent.Expect("session/prompt");
    // EXPECT, because ASSERT works only in a function that returns void. The wait matters to tests
    // that press Esc next: without a running turn there would be nothing to cancel.
    EXPECT_TRUE(WaitUntil([&] { return session->Running(); }));
    return request;
  }
  void draw() {
    // Hidden first, so a cursor visible afterwards was put there by this very draw.
    screen.HideCursor();
    view->Draw(ui::Painter(screen), testing::viewKeyed().Get());
  }
  std::string row(int y) { return Trimmed(screen, y); }

  ScriptedAgent agent;
  std::unique_ptr<Session> session;
  // Stands at the epoch until a test moves it.
  std::chrono::system_clock::time_point clock{};
  std::unique_ptr<View> view;
  // The texts OnCopy was given, oldest first.
  std::vector<std::string> copied;
  // As large as the bounds set in SetUp; a test that enlarges the view resizes the screen too.
  MemoryScreen screen{30, 10};
};

// The rule takes one row and the box three, so the transcript gets the height less four: nothing
// at 4 rows, two lines at 6.
TEST_F(AgentView, AFourRowViewHasOnlyTheRuleAndTheBox) {
  ready();
  say("hello there");
  view->SetBounds({0, 0, 30, 4});
  draw();
  // 30 less 4 leaves 26 characters, which ends the hint at the "n" of "new line", with two rule
  // characters on either side.
  EXPECT_EQ(row(0), ruleRow(" Enter sends · Alt-Enter n", 30)) << "the label cut to four less than the width";
  EXPECT_EQ(KeyAt(screen, 0, 0), "window.frame.active");
  EXPECT_EQ(row(1), ">");
  EXPECT_EQ(row(2), "");

  view->SetBounds({0, 0, 30, 6});
  draw();
  // Column 0 is kept for the reading caret and column 29 for the scroll bar. Headings start at
  // column 1 and the text under them, indented by two, at column 3.
  EXPECT_EQ(row(0), padded(" ‣ Helper", 29) + "▲");
  EXPECT_EQ(row(1), padded("   hello there", 29) + "▼");
  EXPECT_EQ(ColoursAt(screen, 1, 0), "syntax.keyword/window.body");
  EXPECT_EQ(KeyAt(screen, 29, 0), "scrollbar.thumb");
  EXPECT_EQ(row(2), ruleRow(" Enter sends · Alt-Enter n", 30));
}

TEST_F(AgentView, TitleAndRuleFollowTheSession) {
  draw();
  EXPECT_EQ(view->Title(), "Helper — starting");
  EXPECT_EQ(row(6), ruleRow(" starting… ", 30));
  ready();
  EXPECT_EQ(view->Title(), "Helper");
  // The hint offers "@ files" once the callback is set, even though this one returns no files.
  view->Files = [] { return std::vector<Mention>{}; };
  agent.Notify("session/update",
               Json{{"sessionId", "s1"},
                    {"update", {{"sessionUpdate", "available_commands_update"},
                                {"availableCommands", {{{"name", "help"}, {"description", "Helps"}}}}}}});
  ASSERT_TRUE(WaitUntil([&] { return !session->Commands().empty(); }));
  // The usual 30 columns would cut the hint; 90 show it whole, with both of its optional parts.
  view->SetBounds({0, 0, 90, 10});
  screen.Resize(90, 10);
  draw();
  EXPECT_EQ(row(6), ruleRow(" Enter sends · Alt-Enter new line · Tab switches · / commands · @ files ", 90));

  Json prompt = startTurn();
  EXPECT_EQ(view->Title(), "Helper — thinking");
  // Three periods and a bit select frame 3, counted from 0; the 5 ms show that a started period
  // does not count. Seven more periods make 10, which with ten frames is frame 0 again.
  clock = std::chrono::system_clock::time_point(3 * SpinnerPeriod + 5ms);
  draw();
  EXPECT_EQ(row(6).substr(0, row(6).find(" Esc") + 4), "── ⠸ thinking — Esc");
  clock += 7 * SpinnerPeriod;
  draw();
  EXPECT_EQ(screen.GetCell(3, 6).rune, U'⠋') << "the tenth frame wraps to the first";

  // Esc asks the agent to stop; the turn runs until the agent answers.
  EXPECT_TRUE(view->HandleKey(press(Key::Esc)));
  agent.Expect("session/cancel");
  EXPECT_EQ(view->Title(), "Helper — thinking");
  // The turn ends with the reply to the prompt still pending since startTurn, not with the cancel
  // notification.
  agent.Reply(prompt, Json{{"stopReason", "cancelled"}});
  ASSERT_TRUE(WaitUntil([&] { return !session->Running(); }));
  EXPECT_EQ(view->Title(), "Helper");
  EXPECT_FALSE(view->HandleKey(press(Key::Esc))) << "nothing to drop or stop";
}

TEST_F(AgentView, AFailedSessionReadsStopped) {
  // The session rejects version 7 and fails before it is ever ready. The transcript then has to
  // show the reason although the agent has said nothing.
  agent.Reply(agent.Expect("initialize"), Json{{"protocolVersion", 7}});
  ASSERT_TRUE(WaitUntil([&] { return session->Err().has_value(); }));
  EXPECT_EQ(view->Title(), "Helper — stopped");
  draw();
  EXPECT_EQ(row(6), ruleRow(" stopped ", 30));
  EXPECT_EQ(row(0).substr(0, 19), "   the agent speaks");
  EXPECT_EQ(ColoursAt(screen, 3, 0), "diagnostic.error/window.body");
}

// During a turn Esc can mean two things. The selection goes first, so that a user who only wants
// to drop it does not lose the running answer.
TEST_F(AgentView, EscDropsASelectionBeforeItCancels) {
  ready();
  say("one\ntwo");
  startTurn();
  draw();  // "‣ Helper", "  one", "  two", "", "‣ You", "  go"
  ASSERT_TRUE(view->HandleKey(press(Key::Tab)));
  ASSERT_TRUE(view->HandleKey(press(Key::End)));
  ASSERT_TRUE(view->HandleKey(press(Key::Up, ModShift)));
  draw();
  EXPECT_EQ(KeyAt(screen, 0, 5), "editor.selection");
  EXPECT_EQ(KeyAt(screen, 0, 4), "editor.selection");
  EXPECT_TRUE(view->HandleKey(press(Key::Esc)));
  EXPECT_TRUE(agent.Quiet()) << "no cancellation while a selection was dropped";
  draw();
  EXPECT_EQ(KeyAt(screen, 0, 5), "window.body");
  EXPECT_EQ(screen.GetCell(0, 4).rune, U'▌') << "the reading caret is back";
  EXPECT_TRUE(view->HandleKey(press(Key::Esc)));
  agent.Expect("session/cancel");
}

TEST_F(AgentView, CopyTakesTheBlockUnderTheCaretOrTheSelection) {
  ready();
  say("Look:\n```\nx := 1\n  y := 2\n```\nok");
  draw();  // "‣ Helper", "  Look:", "  x := 1", "    y := 2", "  ok"
  ASSERT_TRUE(view->HandleKey(press(Key::Tab)));
  view->HandleKey(press(Key::Home));
  view->HandleKey(press(Key::Down));
  view->HandleKey(press(Key::Down));
  EXPECT_TRUE(view->HandleKey(press(Key::CtrlC, ModCtrl)));
  view->HandleKey(press(Key::Up));
  EXPECT_TRUE(view->HandleKey(press(Key::Insert, ModCtrl)));
  view->HandleKey(press(Key::Down, ModShift));
  EXPECT_EQ(view->Copy().Text, "Look:\nx := 1");
  EXPECT_TRUE(view->HandleKey(press(Key::CtrlC, ModCtrl)));
  EXPECT_EQ(copied, (std::vector<std::string>{"x := 1\n  y := 2", "Look:", "Look:\nx := 1"}));
  EXPECT_FALSE(view->HandleKey(press(Key::Esc))) << "the copy dropped the selection";
}

TEST_F(AgentView, CtrlCOverNothingCopyableIsLeftToTheApplication) {
  ready();
  draw();
  // Returning false passes the key on, so the application can still give Ctrl-C a meaning of its
  // own when there is nothing to copy.
  EXPECT_FALSE(view->HandleKey(press(Key::CtrlC, ModCtrl))) << "empty transcript";
  say("hmm", "agent_thought_chunk");
  say("hi");
  draw();  // "‣ thinking", "  hmm", "", "‣ Helper", "  hi"
  view->HandleKey(press(Key::Tab));
  view->HandleKey(press(Key::Home));
  view->HandleKey(press(Key::Down));
  view->HandleKey(press(Key::Down));
  EXPECT_FALSE(view->HandleKey(press(Key::CtrlC, ModCtrl))) << "the empty line between entries";
  EXPECT_FALSE(view->Copy().Any);
  EXPECT_TRUE(copied.empty());
}

TEST_F(AgentView, TheWheelStopsFollowingUntilTheEndIsReachedAgain) {
  ready();
  say("l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10");
  draw();  // 11 lines in 6 rows: "l5" .. "l10" shown
  EXPECT_EQ(row(0).substr(0, 5), "   l5");
  EXPECT_TRUE(view->HandleMouse({3, 2, WheelUp}));
  draw();
  EXPECT_EQ(row(0).substr(0, 5), "   l2");
  say("\nl11");
  draw();
  EXPECT_EQ(row(0).substr(0, 5), "   l2") << "new text does not move a view scrolled back";
  // With l11 there are 12 lines and the last possible start is 6. The first turn goes from 2 to 5,
  // the second would reach 8 and is held at 6; being at the end switches following on again.
  EXPECT_TRUE(view->HandleMouse({3, 2, WheelDown}));
  EXPECT_TRUE(view->HandleMouse({3, 2, WheelDown}));
  say("\nl12");
  draw();
  EXPECT_EQ(row(5).substr(0, 6), "   l12") << "following again once scrolled to the end";

  // Scrolled back once more; this time End in reading mode has to bring following back, not the
  // wheel.
  EXPECT_TRUE(view->HandleMouse({3, 2, WheelUp}));
  view->HandleKey(press(Key::Tab));
  EXPECT_TRUE(view->HandleKey(press(Key::End)));
  say("\nl13");
  draw();
  EXPECT_EQ(row(5).substr(0, 6), "   l13") << "End follows again";
}

TEST_F(AgentView, ReadingKeysScrollJustEnoughToShowTheCaret) {
  ready();
  say("l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10");
  draw();  // 11 lines in 6 rows
  view->HandleKey(press(Key::Tab));
  EXPECT_TRUE(view->HandleKey(press(Key::Home)));
  draw();
  EXPECT_TRUE(row(0).starts_with("▌‣ Helper")) << row(0);
  EXPECT_TRUE(view->HandleKey(press(Key::PgDn)));  // a page is the rows less one
  draw();
  EXPECT_TRUE(row(0).starts_with(" ‣ Helper")) << "the caret was still in sight";
  EXPECT_TRUE(row(5).starts_with("▌  l5 ")) << row(5);
  view->HandleKey(press(Key::Down));
  say("\nl11");
  draw();
  EXPECT_EQ(row(0).substr(0, 5), "   l1") << "scrolled by one, and not following";
  EXPECT_TRUE(row(5).starts_with("▌  l6 ")) << row(5);
  view->HandleKey(press(Key::PgDn));
  view->HandleKey(press(Key::PgDn));  // past the end: the last line, and following again
  say("\nl12");
  draw();
  EXPECT_EQ(row(5).substr(0, 6), "   l12");

  // On the box, keys it does not use move the reading caret.
  view->HandleKey(press(Key::Tab));
  view->SetInput("one\ntwo");
  // SetInput leaves the insertion point at the end of the text, so the first Up is still the box's
  // own move.
  EXPECT_TRUE(view->HandleKey(press(Key::Up)));  // from the second line to the first
  EXPECT_TRUE(view->HandleKey(press(Key::Up)));  // the box has no row above: the caret moves
  EXPECT_TRUE(view->HandleKey(press(Key::PgUp)));
  draw();
  EXPECT_TRUE(row(0).starts_with("   l5 ")) << row(0);
  EXPECT_TRUE(view->HandleKey(press(Key::Enter, ModAlt)));
  draw();
  EXPECT_EQ(row(7), "> one");
  EXPECT_EQ(row(8), "") << "Alt-Enter split the first line at the insertion point, its end";
  EXPECT_EQ(row(9), "  two");
}

// The agent and the transcript get different forms of one prompt. For the agent the paste is
// written out and the mention leaves the text to become a link; the transcript keeps both as
// typed. Only the mentioned file is attached, not all that Files offers.
TEST_F(AgentView, SendingExpandsPastesAndAttachesMentionedFiles) {
  ready();
  view->Files = [] { return std::vector<Mention>{{"main.golo", "/p/main.golo"}, {"other.golo", "/p/other.golo"}}; };
  view->HandleKey(press(Key::Tab));
  // Two lines, so it folds into a token; its 12 characters are 5, the line break and 6.
  view->Paste("first\nsecond");
  for (char32_t c : std::u32string(U" see @main.golo")) view->HandleKey(KeyEvent::Char(c));
  draw();
  EXPECT_EQ(row(7), "> [Pasted #1 · 2 lines · 12") << "the paste switched to the box";
  EXPECT_EQ(ColoursAt(screen, 2, 7), "syntax.type/window.body");
  EXPECT_TRUE(view->HandleKey(press(Key::Enter)));
  Json prompt = agent.Expect("session/prompt");
  const Json& blocks = prompt["params"]["prompt"];
  ASSERT_EQ(blocks.size(), 2u) << blocks.dump();
  EXPECT_EQ(blocks[0]["text"], "first\nsecond see ");
  EXPECT_EQ(blocks[1]["type"], "resource_link");
  EXPECT_EQ(blocks[1]["uri"], "file:///p/main.golo");
  auto entries = session->Entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().Text, "[Pasted #1 · 2 lines · 12 chars] see @main.golo") << "shown as typed";
  draw();
  EXPECT_EQ(row(7), ">") << "the box is empty again";

  // Replacing the input discards token #2, but its number is not given out again, so a later paste
  // cannot be mistaken for it.
  view->Paste("third\nfourth");
  view->SetInput("   ");
  view->Send();
  EXPECT_TRUE(agent.Quiet()) << "a blank prompt is not sent";
  view->SetInput("");
  view->Paste("x\ny");
  draw();
  EXPECT_EQ(row(7).substr(0, 13), "> [Pasted #3 ") << "the numbering goes on, the discarded #2 included";
  // Answered only now, so the edits above were made while the turn was running.
  agent.Reply(prompt, Json{{"stopReason", "end_turn"}});
}

// While the picker is open, Enter and Esc belong to it; once it is closed they act on the prompt
// again.
TEST_F(AgentView, ThePickerCompletesCommandsOverTheTranscript) {
  ready();
  agent.Notify("session/update",
               Json{{"sessionId", "s1"},
                    {"update", {{"sessionUpdate", "available_commands_update"},
                                {"availableCommands", {{{"name", "help"}, {"description", "Helps"}},
                                                       {{"name", "hello"}, {"description", "Greets"}}}}}}});
  ASSERT_TRUE(WaitUntil([&] { return session->Commands().size() == 2; }));
  view->HandleKey(KeyEvent::Char(U'/'));
  draw();
  // Two choices and two borders make four rows. The picker ends right above the rule on row 6, so
  // it begins on row 2 and covers the transcript there.
  EXPECT_TRUE(row(2).starts_with("┌─ commands ───────────┐")) << row(2);
  EXPECT_TRUE(row(3).starts_with("│/help  Helps          │")) << row(3);
  EXPECT_TRUE(row(4).starts_with("│/hello  Greets        │")) << row(4);
  EXPECT_TRUE(row(5).starts_with("└──────────────────────┘")) << row(5);
  EXPECT_EQ(KeyAt(screen, 1, 3), "completion.selected");
  // Esc hides it; one more character shows it again.
  EXPECT_TRUE(view->HandleKey(press(Key::Esc)));
  draw();
  EXPECT_EQ(row(3).find("/help"), std::string::npos);
  // A dismissed picker stays away until the text changes. Both names match "/he", so Down still
  // has a second choice, hello, to move to.
  view->HandleKey(KeyEvent::Char(U'h'));
  view->HandleKey(KeyEvent::Char(U'e'));
  draw();
  EXPECT_TRUE(row(2).starts_with("┌─ commands ─")) << row(2);
  view->HandleKey(press(Key::Down));
  EXPECT_TRUE(view->HandleKey(press(Key::Enter)));
  draw();
  EXPECT_EQ(row(7), "> /hello");
  EXPECT_TRUE(agent.Quiet()) << "Enter completed the word";
  // The word is complete and the picker closed, so this Enter sends.
  EXPECT_TRUE(view->HandleKey(press(Key::Enter)));
  EXPECT_EQ(agent.Expect("session/prompt")["params"]["prompt"][0]["text"], "/hello");

  // A click on a choice takes it.
  view->HandleKey(KeyEvent::Char(U'/'));
  draw();
  ASSERT_TRUE(row(3).starts_with("│/help ")) << row(3);
  // Row 3 holds the first choice, so a click on row 4 takes the second.
  EXPECT_TRUE(view->HandleMouse({4, 4, ButtonPrimary}));
  draw();
  EXPECT_EQ(row(7), "> /hello");
}

TEST_F(AgentView, TheMouseMovesTheCaretSelectsAndSwitches) {
  ready();
  say("a\nb\nc");
  draw();  // "‣ Helper", "  a", "  b", "  c"
  EXPECT_TRUE(view->HandleMouse({5, 1, ButtonPrimary}));
  draw();
  EXPECT_EQ(screen.GetCell(0, 1).rune, U'▌');
  EXPECT_EQ(KeyAt(screen, 0, 6), "window.frame.inactive") << "reading mode";
  EXPECT_TRUE(view->HandleMouse({5, 3, ButtonPrimary, ModNone, true}));
  draw();
  for (int y : {1, 2, 3}) EXPECT_EQ(KeyAt(screen, 10, y), "editor.selection") << y;
  EXPECT_EQ(KeyAt(screen, 10, 0), "window.body");
  EXPECT_FALSE(view->HandleMouse({5, 3, ButtonNone})) << "a release is not taken";
  // The indentation the view adds is not part of what is copied.
  EXPECT_EQ(view->Copy().Text, "a\nb\nc");
  EXPECT_FALSE(view->HandleMouse({40, 3, ButtonPrimary})) << "outside the view";
  // The click lands on row 8, but an empty box has only one place for the cursor: right after ">
  // ", at column 2 of its first row.
  EXPECT_TRUE(view->HandleMouse({5, 8, ButtonPrimary}));
  draw();
  EXPECT_EQ(KeyAt(screen, 0, 6), "window.frame.active") << "back on the box";
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(screen.CursorX(), 2);
  EXPECT_EQ(screen.CursorY(), 7);
}

// Registered once: a language whose colourer marks every line as a string.
void registerSpanned() {
  // The registry outlives a single test and more than one test needs the language, so a repeated
  // call has to do nothing.
  if (syntax::Lookup("spanned")) return;
  syntax::Definition d;
  d.Language = "spanned";
  d.Highlight = [](std::string_view text) {
    syntax::Colouring c;
    std::size_t start = 0;
    // Offsets count from the start of each line. "ab\ncd\n" gives the span 0 to 2 on two lines,
    // then an empty third line from the EndLine after the loop.
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string_view::npos; start = nl + 1) {
      c.Spans().push_back({0, static_cast<std::int64_t>(nl - start), syntax::ClassString});
      c.EndLine();
    }
    c.EndLine();
    return c;
  };
  syntax::Register(std::move(d));
}

TEST_F(AgentView, ALongDiffUnfoldsOnEnterAndOpensBesideItsFile) {
  // Rows without the scroll bar's column.
  auto line = [&](int y) { return Trimmed(screen, y, 0, 59); };
  std::vector<FileDiff> opened;
  view->OnOpenDiff = [&](const FileDiff& d) { opened.push_back(d); };
  screen.Resize(60, 30);
  // Of the 30 rows the transcript gets 26, which puts the rule on row 26.
  view->SetBounds({0, 0, 60, 30});
  ready();
  std::string old, now;
  for (int i = 0; i < 30; ++i) {
    old += "old " + std::to_string(i) + "\n";
    now += "new " + std::to_string(i) + "\n";
  }
  agent.Notify("session/update",
               {{"sessionId", "s1"},
                {"update", {{"sessionUpdate", "tool_call"}, {"toolCallId", "e"}, {"title", "Edit"}, {"status", "completed"},
                            {"content", Json::array({{{"type", "diff"}, {"path", "/p/a.golo"}, {"oldText", old}, {"newText", now}}})}}}});
  ASSERT_TRUE(WaitUntil([&] { return !session->Entries().empty(); }));
  draw();
  EXPECT_EQ(line(1), "   /p/a.golo  +30 \u221230  (Enter shows the diff)");
  EXPECT_EQ(line(2), "");
  // Reading mode, the caret on the diff: the rule says what Enter and O do.
  view->HandleKey(press(Key::Tab));
  view->HandleKey(press(Key::Home));
  view->HandleKey(press(Key::Down));
  draw();
  EXPECT_NE(row(26).find("Enter shows or folds the diff"), std::string::npos) << row(26);
  EXPECT_TRUE(view->HandleKey(press(Key::Enter)));
  draw();
  EXPECT_EQ(line(1), "\u258c  /p/a.golo  +30 \u221230");
  EXPECT_EQ(line(2), "   @@ -1,30 +1,30 @@");
  EXPECT_EQ(line(3), "   -old 0");
  EXPECT_EQ(ColoursAt(screen, 3, 3), "diff.removed/window.body");
  EXPECT_TRUE(view->HandleKey(KeyEvent::Char(U'o')));
  ASSERT_EQ(opened.size(), 1u);
  // The callback gets the complete old and new texts, not the rows that happen to be drawn.
  EXPECT_EQ(opened[0], (FileDiff{"/p/a.golo", old, now}));
  // Enter again folds it; on the input box Enter sends as always.
  EXPECT_TRUE(view->HandleKey(press(Key::Enter)));
  draw();
  EXPECT_EQ(line(2), "");
}

// Both requests are answered by hand, in the order the session sends them, because the modes and
// options arrive with the reply to session/new. The label shows names, not ids: "plan" reads Plan
// and "o" reads Opus.
TEST_F(AgentView, TheModeAndModelStandOnTheRule) {
  agent.Reply(agent.Expect("initialize"), Json{{"protocolVersion", 1}});
  agent.Reply(agent.Expect("session/new"), Json::parse(R"({"sessionId":"s1",
    "modes":{"currentModeId":"plan","availableModes":[{"id":"plan","name":"Plan"}]},
    "configOptions":[{"id":"model","name":"Model","category":"model","type":"select","currentValue":"o","options":[{"value":"o","name":"Opus"}]}]})"));
  ASSERT_TRUE(WaitUntil([&] { return session->Ready(); }));
  EXPECT_EQ(view->ModeLabel(), "Plan · Opus");
  view->SetBounds({0, 0, 80, 10});
  screen.Resize(80, 10);
  draw();
  EXPECT_NE(row(6).find(" Plan · Opus ──"), std::string::npos) << row(6);
}

TEST_F(AgentView, CodeSpansTakeTheirClassColours) {
  registerSpanned();
  ready();
  // The word after the fence selects the colourer registered above, whose string class has to
  // reach the screen as syntax.string.
  say("```spanned\nabc\n```");
  draw();
  EXPECT_EQ(row(1), padded("   abc", 29) + "▓");
  EXPECT_EQ(ColoursAt(screen, 3, 1), "syntax.string/window.body");
}

// One view goes through all the sizes, so the caret, scroll position and selection left by one
// size meet the next, which may have no transcript rows at all. Each round draws, works the keys
// and the mouse, and draws again.
TEST_F(AgentView, StaysInsideItsBoundsAtAnySizeAndWithHostileText) {
  registerSpanned();
  ready();
  say(std::string("ctl \x1b[31m\x07\x01 \x7f ") + std::string(3000, 'w') + "\n```spanned\n" + std::string(500, 'c') +
      "\t\x1b]0;t\x07\n```");
  view->Files = [] { return std::vector<Mention>{{"a\x1b[2J.golo", "/p/a"}}; };
  const Style sentinel = testing::viewKeyed().Get().Style("default");
  const std::vector<std::pair<int, int>> sizes = {{1, 1}, {1, 4}, {2, 2}, {3, 3}, {4, 1}, {4, 4},
                                                  {2, 7}, {5, 5}, {0, 3}, {3, 0}, {30, 8}};
  for (auto [w, h] : sizes) {
    MemoryScreen big(40, 16);
    // The screen is larger than the view and filled with Z, so a cell drawn outside the bounds
    // shows up as a lost Z, even if only a blank was written.
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 40; ++x) big.SetCell(x, y, U'Z', sentinel);
    }
    const ui::Rect bounds{3, 2, w, h};
    view->SetBounds(bounds);
    auto check = [&](std::string_view when) {
      big.HideCursor();
      view->Draw(ui::Painter(big), testing::viewKeyed().Get());
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 40; ++x) {
          if (bounds.Contains(x, y)) continue;
          ASSERT_EQ(big.GetCell(x, y).rune, U'Z') << when << " " << w << "x" << h << " drew at " << x << "," << y;
        }
      }
      if (big.CursorVisible()) {
        EXPECT_TRUE(bounds.Contains(big.CursorX(), big.CursorY())) << when;
      }
    };
    check("first draw");
    view->Paste(std::string(400, 'p') + " @a");
    view->HandleKey(KeyEvent::Char(U'@'));
    for (KeyEvent k : {press(Key::Up), press(Key::PgUp), press(Key::Left), press(Key::Down), press(Key::Tab),
                       press(Key::Up, ModShift), press(Key::PgDn, ModShift), press(Key::Home), press(Key::End)}) {
      view->HandleKey(k);
    }
    // Covers cells outside the view as well. Presses and drags alternate: (0,0) is a press, (1,0)
    // a drag.
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 40; ++x) view->HandleMouse({x, y, ButtonPrimary, ModNone, (x + y) % 2 == 1});
    }
    view->HandleMouse({4, 3, WheelUp});
    view->HandleKey(press(Key::CtrlC, ModCtrl));
    view->Paste(" @");  // back on the box, with the file picker open where it fits
    check("after keys and mouse");
    // The picker needs two borders and at least one choice above the rule. Of the sizes listed
    // only 30x8 qualifies: 2x7 has three transcript rows but is too narrow.
    if (h - 4 > 2 && w > 8) {
      bool picker = false;
      for (int y = 2; y < 2 + h; ++y) picker = picker || big.RowText(y, 3, w).find(" files ") != std::string::npos;
      EXPECT_TRUE(picker) << w << "x" << h;
    }
    view->HandleKey(press(Key::Tab));
    // The next size starts with an empty box instead of this round's long paste.
    view->SetInput("");
  }
}

}  // namespace
}  // namespace zg::acp
