// Agents built on the official Agent Client Protocol SDK in the application's windows: a command
// run in a terminal window, a login asked for only when needed, an edit's permission with its
// diff, modes, models and options, earlier conversations, and files out of bounds.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "agent_peer.hpp"
#include "app/agent_terminals.hpp"
#include "app/app.hpp"
#include "app_turns.hpp"
#include "platform/test_support.hpp"

namespace zg::app {
namespace {

// Runs the whole application on a screen in memory, with a real agent process behind it. The test
// thread drives the application's loop itself: configure() sets up the agent, open() starts it,
// keys and prompts go in, and turnUntil() turns the loop until the outcome shows.
class AppAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = zg::testing::AgentPeerMissing(); !why.empty()) {
      if (zg::testing::PeersRequired()) FAIL() << why;
      GTEST_SKIP() << why;
    }
    project_ = CanonicalPath(tmp_.Path());
    old_ = std::filesystem::current_path();
    // The working folder belongs to the whole process, so the old one is kept for TearDown to
    // restore.
    std::filesystem::current_path(project_);
    ::setenv("ZARVO_GOLO_DIR", (project_ + "/.user").c_str(), 1);
    stateHome_.emplace("XDG_STATE_HOME", state_.Path().c_str());
    // There is no App yet, so this just writes the file; the App made below finds the agent when
    // it first reads the project.
    configure("{}");
    profile::Profile p;
    p.Name = "Zarvo Golo";
    // The same word, after a dot, names the folder that configure() writes to.
    p.Slug = "zarvo-golo";
    p.ToolsMenu = "~G~olo";
    screen_ = std::make_unique<MemoryScreen>(100, 30);
    app_ = std::make_unique<App>(*screen_, "zarvo-classic", p, project_);
  }
  // The agent's behaviour beyond its scripts (see golo_agent.js).
  void configure(std::string json) {
    // A single-quoted TOML string takes double quotes without escapes but cannot span lines. The
    // newlines in the tests' JSON stand between tokens, so spaces do as well. The JSON itself must
    // not contain a single quote, which would end the string early.
    std::ranges::replace(json, '\n', ' ');
    // The settings reach the agent through its environment, which is fixed when its process
    // starts, so a test calls configure() before open().
    tmp_.Write(".zarvo-golo/acp.toml", "[[agent]]\nname = \"Golo\"\ncommand = \"node\"\nargs = [\"" +
                                           zg::testing::AgentPeer() + "\"]\nenv = { GOLO_AGENT_CONFIG = '" + json + "' }\n");
    // The file watcher would see the change within a second; the test does not wait for it.
    if (app_) app_->reloadChangedFiles();
  }
  AgentPane* open() {
    // The name has to match the one in acp.toml. A failed expectation does not leave this
    // function, so it may return null, which ready() turns into false.
    app_->agents().NewAgent("Golo");
    auto* agent = pane<AgentPane>();
    EXPECT_NE(agent, nullptr);
    return agent;
  }
  bool ready(AgentPane* agent) {
    if (!agent) return false;
    // Stops at an error too, so a failed start is reported with its message instead of as a plain
    // timeout.
    bool done = turnUntil([&] { return agent->Session().Ready() || agent->Session().Err(); });
    if (auto err = agent->Session().Err()) ADD_FAILURE() << err->Message();
    return done && agent->Session().Ready();
  }
  // Sends a prompt and waits for the turn's last agent message.
  std::string turn(AgentPane* agent, const std::string& prompt) {
    agent->Session().PromptWith(prompt);
    // A quick turn may be over before the loop sees it running; entries in the conversation are
    // then accepted as the sign that it took place.
    EXPECT_TRUE(turnUntil([&] { return agent->Session().Running(); }) || !agent->Session().Entries().empty());
    // Waits for the dialogs to be gone as well, so a prompt that makes the agent ask the user
    // cannot go through here. Such tests call PromptWith and answer the dialog themselves.
    EXPECT_TRUE(turnUntil([&] { return !agent->Session().Running() && app_->modalCount() == 0; }));
    auto entries = agent->Session().Entries();
    return entries.empty() ? "" : entries.back().Text;
  }
  // Looks at one row at a time, so text that wraps onto a second row is not found.
  bool screenHas(const std::string& text) {
    for (int y = 0; y < screen_->Height(); ++y) {
      if (screen_->RowText(y).find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Queues a key on the memory screen; turn the loop afterwards before looking at what it did.
  void key(Key k, std::uint8_t mods = ModNone) { screen_->InjectKey(KeyEvent::Of(k, mods)); }

  void TearDown() override {
    // The App goes first, while its folder and environment are still in place. The working folder
    // is restored before the temporary one is removed.
    app_.reset();
    ::unsetenv("ZARVO_GOLO_DIR");
    // Empty when SetUp skipped the test before it changed folders, since TearDown runs even then.
    if (!old_.empty()) std::filesystem::current_path(old_);
  }

  // Turns the application's loop until the condition holds. Sleeping instead would not help,
  // because windows, dialogs and agent events move forward on this loop.
  template <class Pred>
  bool turnUntil(Pred pred) {
    return zg::testing::TurnUntil(*app_, pred);
  }
  // The pane of type P in the first window that has one, or null. Other kinds of pane fail the
  // cast and are passed over.
  template <class P>
  P* pane() {
    for (const auto& w : app_->desktop().Windows()) {
      if (auto* p = dynamic_cast<P*>(app_->paneOf(*w))) return p;
    }
    return nullptr;
  }
  // Empty while there is no terminal window, so it can be polled before the window opens.
  std::string terminalTitle() {
    auto* p = pane<AgentTerminalPane>();
    return p ? p->Window()->Title() : "";
  }

  zg::testing::TempDir tmp_{"app-agent"};
  // The journals of what the agent writes, out of the user's own.
  zg::testing::TempDir state_{"app-agent-state"};
  // Declared after state_, so the variable is put back before the folder it names is removed.
  std::optional<zg::testing::ScopedEnv> stateHome_;
  std::string project_;
  std::filesystem::path old_;
  // Declared before app_, which holds on to this screen and must be destroyed first.
  std::unique_ptr<MemoryScreen> screen_;
  std::unique_ptr<App> app_;
};

TEST_F(AppAgent, ACommandRunsInATerminalWindowAfterThePermission) {
  app_->agents().NewAgent("Golo");
  auto* agent = pane<AgentPane>();
  ASSERT_NE(agent, nullptr);
  ASSERT_TRUE(turnUntil([&] { return agent->Session().Ready() || agent->Session().Err(); }));
  ASSERT_FALSE(agent->Session().Err()) << agent->Session().Err()->Message();
  agent->Session().PromptWith("term");
  // The agent's own question is the only one.
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 1; }));
  EXPECT_EQ(app_->topModal()->Title(), "Agent — Golo");
  screen_->InjectKey(KeyEvent::Of(Key::Enter));  // Allow
  ASSERT_TRUE(turnUntil([&] { return !agent->Session().Running(); }));
  EXPECT_EQ(app_->modalCount(), 0u);

  std::vector<acp::Entry> entries = agent->Session().Entries();
  // The second word comes from $WORD in the command, so "two" shows that the command ran with the
  // agent's environment variables. The raw string holds a backslash and an n, because the agent
  // prints the output quoted.
  EXPECT_EQ(entries.back().Text, R"(waited: exit 4; output "one\ntwo\n", truncated false, exit 4)");
  // The window stays, behind the conversation, with the command's end in its title.
  EXPECT_EQ(app_->desktop().Active(), agent->Window());
  ASSERT_TRUE(turnUntil([&] { return terminalTitle() == "Golo: sh -c echo one; echo \"$WORD\"; exit 4 — exit 4"; }))
      << terminalTitle();
  // The tool call shows the terminal's last lines, once the loop has seen them.
  auto toolCall = [&] {
    // Fetches the entries again at each call, since the lines are added later. Without a matching
    // call it returns an empty entry, which keeps the wait below going.
    entries = agent->Session().Entries();
    auto tool = std::ranges::find_if(entries, [](const acp::Entry& e) { return e.ToolCallID == "call-t"; });
    return tool == entries.end() ? acp::Entry{} : *tool;
  };
  ASSERT_TRUE(turnUntil([&] { return !toolCall().TerminalLines.empty(); }));
  EXPECT_EQ(toolCall().Status, "completed");
  // The newline at the end of the output does not produce a third, empty line.
  EXPECT_EQ(toolCall().TerminalLines, (std::vector<std::string>{"one", "two"}));
}

TEST_F(AppAgent, AnAgentThatListsLoginsButNeedsNoneOpensASession) {
  // Login methods are offered here, but nothing requires one, so no dialog may appear.
  configure(R"({"authMethods":[{"id":"chatgpt","name":"Login with ChatGPT"},{"id":"key","name":"Use OPENAI_API_KEY"}],
    "modes":{"currentModeId":"read-only","availableModes":[{"id":"read-only","name":"Read Only"},{"id":"auto","name":"Auto"}]},
    "title":"Fixing the area"})");
  auto* agent = open();
  ASSERT_TRUE(ready(agent));
  EXPECT_EQ(app_->modalCount(), 0u);
  EXPECT_EQ(turn(agent, "hello"), "echo: text(\"hello\")");
  // The agent's title names the window; the mode stands on the input box's border.
  EXPECT_TRUE(turnUntil([&] { return agent->Window()->Title() == "Golo: Fixing the area"; })) << agent->Window()->Title();
  EXPECT_TRUE(screenHas("Read Only"));
}

TEST_F(AppAgent, ALoginIsPickedWhenTheAgentAsksForOne) {
  // The two methods take different paths: the first names a variable the user has to set, the
  // second is carried out by the agent.
  configure(R"({"requireAuth":true,"authMethods":[{"id":"key","name":"Use GOLO_KEY","type":"env_var","varName":"GOLO_KEY"},
    {"id":"browser","name":"Log in with the browser"}]})");
  auto* agent = open();
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 1; }));
  EXPECT_EQ(app_->topModal()->Title(), "Log in to Golo");
  // Needing a login is a state of its own and not a session error.
  EXPECT_FALSE(agent->Session().Err());
  // A variable to set is only named; the user sets it outside the editor.
  key(Key::Enter);
  // The picker and the notice after it are one dialog each, so the count alone would hold before
  // anything happened; the title tells them apart.
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 1 && app_->topModal()->Title() == "Log in"; }));
  EXPECT_TRUE(screenHas("GOLO_KEY"));
  key(Key::Enter);
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 0; }));
  // Closing the notice leaves the session without a login, so the picker is opened again by hand.
  app_->agents().PickLogin();
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 1; }));
  key(Key::Down);
  key(Key::Enter);  // the agent logs in itself
  // The session becomes ready in the same window, without starting the agent again.
  ASSERT_TRUE(ready(agent));
  EXPECT_EQ(turn(agent, "hello"), "echo: text(\"hello\")");
}

TEST_F(AppAgent, AnEditIsAllowedOnceWithItsDiffShownOnce) {
  tmp_.Write("edited.golo", "func area\n  old\n");
  auto* agent = open();
  ASSERT_TRUE(ready(agent));
  agent->Session().PromptWith("edit");
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 1; }));
  // The count uses the real minus sign, U+2212, not a hyphen.
  EXPECT_TRUE(screenHas("edited.golo  +1 \u22121"));
  EXPECT_TRUE(screenHas("+  new"));
  EXPECT_TRUE(screenHas("-  old"));
  // The tool call first seen in the question is in the conversation already.
  auto entries = agent->Session().Entries();
  // Checked while the question is still open, before the key below answers it.
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().Speaker, "Edit edited.golo");
  key(Key::Enter);  // Allow, not Always Allow
  ASSERT_TRUE(turnUntil([&] { return !agent->Session().Running(); }));
  entries = agent->Session().Entries();
  // The agent reports which answer it got, so this tells Allow from Always Allow.
  EXPECT_EQ(entries.back().Text, "edited (once)");
  EXPECT_EQ(tmp_.Read("edited.golo"), "func area\n  new\n");
  auto tool = std::ranges::find_if(entries, [](const acp::Entry& e) { return e.ToolCallID == "call-e"; });
  ASSERT_NE(tool, entries.end());
  // The same diff is shown in the question and in the conversation, but the entry must hold it
  // once.
  EXPECT_EQ(tool->Diffs.size(), 1u);
  EXPECT_TRUE(screenHas("edited.golo  +1 \u22121"));
}

TEST_F(AppAgent, ModesModelsAndOptionsArePickedAndFollowed) {
  configure(R"({"modes":{"currentModeId":"ask","availableModes":[{"id":"ask","name":"Ask"},{"id":"code","name":"Code"}]},
    "models":{"currentModelId":"small","availableModels":[{"modelId":"small","name":"Small"},{"modelId":"large","name":"Large"}]},
    "configOptions":[{"id":"effort","name":"Effort","type":"select","currentValue":"low",
      "options":[{"value":"low","name":"Low"},{"value":"high","name":"High"}]}]})");
  auto* agent = open();
  ASSERT_TRUE(ready(agent));
  // The pickers open on the current value, the first in these lists, so Down and Enter choose the
  // second.
  key(Key::Backtab);  // the mode picker
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 1; }));
  EXPECT_EQ(app_->topModal()->Title(), "Mode");
  key(Key::Down);
  key(Key::Enter);
  ASSERT_TRUE(turnUntil([&] { return agent->Session().Modes()->Current == "code"; }));
  app_->agents().PickOption();
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 1; }));
  key(Key::Enter);  // Effort
  // The list of options and the values of one option are both single dialogs, so the title is
  // needed to know that the second has opened.
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 1 && app_->topModal()->Title() == "Effort"; }));
  key(Key::Down);
  key(Key::Enter);
  ASSERT_TRUE(turnUntil([&] { return agent->Session().ConfigOptions()[0].Current == "high"; }));
  app_->agents().PickOption();
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 1; }));
  // The model is listed after the agent's own options, here as the second row.
  key(Key::Down);  // the model
  key(Key::Enter);
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 1 && app_->topModal()->Title() == "Model"; }));
  key(Key::Down);
  key(Key::Enter);
  ASSERT_TRUE(turnUntil([&] { return agent->Session().Models()->Current == "large"; }));
  // The agent answers with its own state, which proves that the choices reached it and did not
  // just change the display.
  EXPECT_EQ(turn(agent, "mode"), R"(mode code, model large, options [["effort","high"]])");
  EXPECT_TRUE(screenHas(" Code · Large "));
}

TEST_F(AppAgent, AnEarlierConversationIsReopenedWithItsReplay) {
  // The agent has to announce both listing and loading of sessions; the replay holds the updates
  // it sends when this one is loaded.
  configure(R"({"capabilities":{"loadSession":true,"sessionCapabilities":{"list":{}}},
    "sessions":[{"sessionId":"old-1","title":"Area fixes","updatedAt":"2026-05-06T07:08:09Z",
      "replay":[{"sessionUpdate":"user_message_chunk","content":{"type":"text","text":"fix the area"}},
                {"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"Fixed it."}}]}]})");
  auto* agent = open();
  ASSERT_TRUE(ready(agent));
  app_->agents().ResumeConversation();
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 1; }));
  // The time is shown to the minute, without its seconds.
  EXPECT_TRUE(screenHas("Area fixes  2026-05-06 07:08"));
  key(Key::Enter);
  // Exactly two entries: the replay makes up the whole conversation, with nothing before or after
  // it.
  ASSERT_TRUE(turnUntil([&] {
    auto e = agent->Session().Entries();
    return e.size() == 2 && e[1].Text == "Fixed it.";
  }));
  EXPECT_EQ(agent->Session().Entries()[0].Text, "fix the area");
  EXPECT_TRUE(turnUntil([&] { return agent->Window()->Title() == "Golo: Area fixes"; })) << agent->Window()->Title();
}

TEST_F(AppAgent, AMissingFileIsNotFoundAndOneOutsideIsAskedAbout) {
  auto* agent = open();
  ASSERT_TRUE(ready(agent));
  // A path inside the project raises no question even when the file is missing, so turn() can be
  // used.
  EXPECT_EQ(turn(agent, "read " + project_ + "/missing.golo"),
            "read failed -32002: Resource not found: " + project_ + "/missing.golo");
  // Outside the project the user is asked first, so the prompt is sent without turn(), which would
  // wait for the dialog to close.
  agent->Session().PromptWith("read /etc/hostname");
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 1; }));
  EXPECT_TRUE(screenHas("/etc/hostname"));
  // Escape counts as a refusal: the agent gets an error for its read and the turn still ends
  // normally.
  key(Key::Esc);
  ASSERT_TRUE(turnUntil([&] { return !agent->Session().Running(); }));
  EXPECT_EQ(agent->Session().Entries().back().Text,
            "read failed -32603: the user did not allow the agent to read a file outside the project: /etc/hostname");
  // A relative path is refused as an invalid parameter (-32602) and is not resolved against the
  // project, even though that is the working folder here.
  EXPECT_EQ(turn(agent, "read relative.golo"), "read failed -32602: path: expected an absolute path, not \"relative.golo\"");
}

}  // namespace
}  // namespace zg::app
