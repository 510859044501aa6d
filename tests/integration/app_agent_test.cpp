// An agent built on the official Agent Client Protocol SDK running a command in a terminal
// window of the application: asked permission, created, waited for, read and released.
#include <stdlib.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "agent_peer.hpp"
#include "app/agent_terminals.hpp"
#include "app/app.hpp"
#include "app_turns.hpp"
#include "platform/test_support.hpp"

namespace zg::app {
namespace {

class AppAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = zg::testing::AgentPeerMissing(); !why.empty()) GTEST_SKIP() << why;
    project_ = CanonicalPath(tmp_.Path());
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(project_);
    ::setenv("ZARVO_GOLO_DIR", (project_ + "/.user").c_str(), 1);
    tmp_.Write(".zarvo-golo/acp.toml",
               "[[agent]]\nname = \"Golo\"\ncommand = \"node\"\nargs = [\"" + zg::testing::AgentPeer() + "\"]\n");
    profile::Profile p;
    p.Name = "Zarvo Golo";
    p.Slug = "zarvo-golo";
    p.ToolsMenu = "~G~olo";
    screen_ = std::make_unique<MemoryScreen>(100, 30);
    app_ = std::make_unique<App>(*screen_, "zarvo-classic", p, project_);
  }
  void TearDown() override {
    app_.reset();
    ::unsetenv("ZARVO_GOLO_DIR");
    if (!old_.empty()) std::filesystem::current_path(old_);
  }

  template <class Pred>
  bool turnUntil(Pred pred) {
    return zg::testing::TurnUntil(*app_, pred);
  }
  template <class P>
  P* pane() {
    for (const auto& w : app_->desktop().Windows()) {
      if (auto* p = dynamic_cast<P*>(app_->paneOf(*w))) return p;
    }
    return nullptr;
  }
  std::string terminalTitle() {
    auto* p = pane<AgentTerminalPane>();
    return p ? p->Window()->Title() : "";
  }

  zg::testing::TempDir tmp_{"app-agent"};
  std::string project_;
  std::filesystem::path old_;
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
  EXPECT_EQ(entries.back().Text, R"(waited: exit 4; output "one\ntwo\n", truncated false, exit 4)");
  // The window stays, behind the conversation, with the command's end in its title.
  EXPECT_EQ(app_->desktop().Active(), agent->Window());
  ASSERT_TRUE(turnUntil([&] { return terminalTitle() == "Golo: sh -c echo one; echo \"$WORD\"; exit 4 — exit 4"; }))
      << terminalTitle();
  // The tool call shows the terminal's last lines, once the loop has seen them.
  auto toolCall = [&] {
    entries = agent->Session().Entries();
    auto tool = std::ranges::find_if(entries, [](const acp::Entry& e) { return e.ToolCallID == "call-t"; });
    return tool == entries.end() ? acp::Entry{} : *tool;
  };
  ASSERT_TRUE(turnUntil([&] { return !toolCall().TerminalLines.empty(); }));
  EXPECT_EQ(toolCall().Status, "completed");
  EXPECT_EQ(toolCall().TerminalLines, (std::vector<std::string>{"one", "two"}));
}

}  // namespace
}  // namespace zg::app
