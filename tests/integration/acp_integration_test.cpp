// An agent session against a real agent built on the official Agent Client Protocol SDK
// (golo_agent.js), started the way the editor starts agents: from an Agent record, over its
// standard input and output, with its traffic traced.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "acp/render.hpp"
#include "acp/session.hpp"
#include "agent_peer.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/test_support.hpp"

namespace zg::acp {
namespace {

using namespace std::chrono_literals;

// Gives a condition up to 20 seconds to come true and returns false if it does not. The agent is a
// separate process, so its effects cannot be expected right after a call.
template <class Pred>
bool eventually(Pred pred) {
  return zg::testing::WaitUntil(pred, 20s);
}

// The application's side: files served from disk, permissions queued for the test to answer.
struct App {
  // Guards the three lists below, which the session's callbacks fill while the test reads them.
  std::mutex mu;
  std::vector<Permission> permissions;
  std::vector<std::string> reads, writes;

  // The callbacks capture this, so the App must stay in place and outlive the session that holds
  // these options.
  Options options() {
    Options o;
    o.Client = {"zarvo-golo", "Zarvo Golo", ""};
    o.OnPermission = [this](Permission p) {
      std::lock_guard lock(mu);
      permissions.push_back(std::move(p));
    };
    o.ReadTextFile = [this](const Context&, const std::string& path) {
      std::lock_guard lock(mu);
      reads.push_back(path);
      return ReadFile(path);
    };
    o.WriteTextFile = [this](const Context&, const std::string& path, const std::string& content) {
      std::lock_guard lock(mu);
      writes.push_back(path);
      return WriteFileAtomic(path, content);
    };
    return o;
  }

  // Waits for the permission with this index, counted from 0 over the whole session. On a timeout
  // it returns a default Permission, and the caller's checks on its fields then fail. The result
  // is a copy, because a later push_back may move the vector's elements.
  Permission nextPermission(std::size_t index) {
    // The lock is held for one look at a time, so the permission callback can get in between two
    // polls.
    auto asked = [&] {
      std::lock_guard lock(mu);
      return permissions.size() > index;
    };
    if (!eventually(asked)) return Permission();
    std::lock_guard lock(mu);
    return permissions[index];
  }
};

// The first tool entry, or null. The pointer goes into the caller's vector, so that vector must be
// kept in a variable for as long as the pointer is used.
const Entry* findTool(const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    if (e.Kind == EntryTool) return &e;
  }
  return nullptr;
}

class RealAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = zg::testing::AgentPeerMissing(); !why.empty()) {
      if (zg::testing::PeersRequired()) FAIL() << why;
      GTEST_SKIP() << why;
    }
    // Links are resolved first because the tests compare whole paths with those the agent reports
    // back.
    project_ = CanonicalPath(tmp_.Path());
    // The first line ends in \r\n and the others in \n, so the agent's echo of the text shows
    // whether line ends pass through unchanged.
    ASSERT_TRUE(WriteFileAtomic(project_ + "/main.golo", "func main\r\n  println(1)\n  println(2)\n  done\n"));
    trace_ = project_ + "/trace.log";
    ::setenv("ZARVO_ACP_TRACE", trace_.c_str(), 1);
    // The trace variable is in the environment just for this call, so it does not leak into later
    // tests.
    auto session = Start(project_, Agent{.Name = "Golo", .Command = "node", .Args = {zg::testing::AgentPeer()}},
                         app_.options());
    ::unsetenv("ZARVO_ACP_TRACE");
    ASSERT_TRUE(session) << session.error().Message();
    session_ = std::move(*session);
    // Waiting for an error as well lets a failed start end the wait at once, and the next check
    // then prints its message.
    ASSERT_TRUE(eventually([&] { return session_->Ready() || session_->Err(); }));
    ASSERT_FALSE(session_->Err()) << session_->Err()->Message();
  }

  // An idle session also counts as done, so call this after something has shown that the turn
  // began, such as a permission request or a message from the agent.
  bool turnDone() {
    return eventually([&] { return !session_->Running(); });
  }

  // Members are destroyed in reverse order: the session goes first, then the App its callbacks
  // point into, and the folder last.
  zg::testing::TempDir tmp_{"acp-real-agent"};
  std::string project_, trace_;
  App app_;
  std::unique_ptr<Session> session_;
};

TEST_F(RealAgent, AWholeTurnWithFilesAToolCallAndAPermission) {
  EXPECT_EQ(session_->AgentInfo(), (Implementation{"golo-agent", "Golo Agent", "1.0.0"}));
  EXPECT_TRUE(session_->EmbedsContext());

  // The second argument maps a marker in the prompt to the pasted text it stands for, the third
  // maps a mention to its file. The agent gets both expanded, while the transcript keeps the
  // prompt as typed.
  session_->PromptWith("fix @main.golo with [Pasted #1]", {{"[Pasted #1]", "care"}},
                       {{"main.golo", project_ + "/main.golo"}});
  Permission asked = app_.nextPermission(0);
  EXPECT_EQ(asked.Title, "Run tests");
  EXPECT_EQ(asked.Detail, "golo test ./...");
  ASSERT_EQ(asked.Options.size(), 2u);
  EXPECT_EQ(asked.RejectOption(), "reject");
  EXPECT_TRUE(session_->Running());
  // While the question waits, the tool shows as waiting.
  std::vector<Entry> sofar = session_->Entries();
  // The pointer refers into sofar, so it describes the moment of the question and does not follow
  // later changes.
  const Entry* waiting = findTool(sofar);
  ASSERT_NE(waiting, nullptr);
  EXPECT_EQ(waiting->Status, "pending");
  asked.Answer("allow");
  asked.Answer("reject");  // a second answer is never sent
  ASSERT_TRUE(turnDone());

  std::vector<Entry> entries = session_->Entries();
  ASSERT_GE(entries.size(), 5u);
  EXPECT_EQ(entries[0], (Entry{.Kind = EntryUser, .Speaker = "You", .Text = "fix @main.golo with [Pasted #1]"}));
  // The SDK parsed the prompt as three blocks: the pasted text expanded, the file embedded.
  EXPECT_EQ(entries[1].Kind, EntryAgent);
  EXPECT_EQ(entries[1].Speaker, "Golo");
  EXPECT_EQ(entries[1].Text,
            "Got text(\"fix \") resource(file://" + project_ +
                "/main.golo text/x-golo \"func main\\r\\n  println(1)\\n  println(2)\\n  done\\n\") "
                "text(\" with care\").\n");
  EXPECT_EQ(entries[2], (Entry{.Kind = EntryThought, .Speaker = "Golo", .Text = "Look first."}));
  // Lines 2 and 3 of the file, read through the session while the turn ran.
  EXPECT_EQ(entries[3].Text, "Lines 2-3:\n```golo\n  println(1)\n  println(2)\n```\n");
  EXPECT_EQ(entries[4].Kind, EntryPlan);
  EXPECT_EQ(entries[4].Plan, (std::vector<PlanEntry>{{"Run the tests", "high", "completed"},
                                                      {"Fix what fails", "medium", "completed"}}));
  // The whole entry is compared, so a stray field fails too. The diff has no old text because
  // fixed.golo did not exist before.
  EXPECT_EQ(entries[5], (Entry{.Kind = EntryTool,
                               .Speaker = "Run tests",
                               .Text = "ok  golo/shapes",
                               .ToolCallID = "call-1",
                               .Status = "completed",
                               .Detail = "golo test ./...",
                               .Diffs = {{project_ + "/fixed.golo", std::nullopt, "func area\n  fixed\n"}}}));
  EXPECT_EQ(entries.back().Text, "Done.");
  // A file that cannot be read becomes an empty string here, which fails the comparison instead of
  // reading a missing value.
  EXPECT_EQ(ReadFile(project_ + "/fixed.golo").value_or(""), "func area\n  fixed\n");
  {
    std::lock_guard lock(app_.mu);
    // main.golo is read twice: once to embed it in the prompt, once when the agent asks for its
    // lines.
    EXPECT_EQ(app_.reads, (std::vector<std::string>{project_ + "/main.golo", project_ + "/main.golo"}));
    EXPECT_EQ(app_.writes, std::vector<std::string>{project_ + "/fixed.golo"});
  }
  EXPECT_EQ(session_->Usage().Used, 1234);
  EXPECT_EQ(session_->Usage().Size, 200000);
  EXPECT_EQ(session_->Commands(), (std::vector<Command>{{"test", "run the tests", "package"}}));
  EXPECT_EQ(session_->Unknown(), 0);

  // The rendered transcript shows the finished tool and the plan.
  std::vector<std::string> texts;
  for (const Line& l : Lines(entries, session_->AgentName(), 60)) texts.push_back(l.Text);
  EXPECT_NE(std::ranges::find(texts, "\u2023 Run tests  golo test ./...  \u2713 done"), texts.end());
  EXPECT_NE(std::ranges::find(texts, "  [x] Fix what fails"), texts.end());

  // What the agent wrote to its standard error was kept.
  EXPECT_TRUE(eventually([&] {
    // Standard error is a separate stream from the protocol messages, so this line may arrive
    // later than the turn's end; the log is fetched again at each poll.
    auto log = session_->Log();
    return std::ranges::find(log, "initialize from zarvo-golo") != log.end();
  })) << ::testing::PrintToString(session_->Log());
  EXPECT_TRUE(session_->Close());
  // Both directions were traced, one message per line.
  std::string trace = ReadFile(trace_).value_or("");
  // An arrow to the right marks what the editor sends, one to the left what it receives. The
  // handshake is the first request, hence id 1.
  EXPECT_NE(trace.find(" -> {\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\""), std::string::npos) << trace;
  EXPECT_NE(trace.find(" <- {"), std::string::npos) << trace;
}

TEST_F(RealAgent, ARejectedToolAndACancelledTurn) {
  session_->PromptWith("fix it");
  Permission asked = app_.nextPermission(0);
  // The rejecting option is looked up from the request, so the test does not depend on its id.
  asked.Answer(asked.RejectOption());
  ASSERT_TRUE(turnDone());
  std::vector<Entry> entries = session_->Entries();
  const Entry* tool = findTool(entries);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Status, "failed");
  // "selected" is the protocol's outcome for a question answered with one of its options, as
  // opposed to one that was cancelled.
  EXPECT_EQ(tool->Text, "not allowed (selected)");
  EXPECT_TRUE(eventually([&] { return session_->Entries().back().Text == "The turn ended: refusal"; }));
  EXPECT_FALSE(IsRegularFile(project_ + "/fixed.golo"));

  session_->PromptWith("wait for me");
  // The message shows that the agent is inside the turn, so the cancel below has something to
  // stop.
  ASSERT_TRUE(eventually([&] { return session_->Entries().back().Text == "Waiting."; }));
  EXPECT_TRUE(session_->Running());
  session_->Cancel();
  ASSERT_TRUE(eventually([&] { return session_->Entries().back().Text == "The turn ended: cancelled"; }));
  EXPECT_FALSE(session_->Running());
  // A cancelled turn is not a session error; the conversation can go on.
  EXPECT_FALSE(session_->Err());
}

TEST_F(RealAgent, AnAgentThatIsKilledEndsTheConversation) {
  session_->PromptWith("wait");
  ASSERT_TRUE(eventually([&] { return session_->Entries().back().Text == "Waiting."; }));
  // The agent dies under the editor: the turn ends and later prompts say so.
  auto pgrep = ReadFile("/proc/self/task/" + std::to_string(::getpid()) + "/children");
  ASSERT_TRUE(pgrep) << pgrep.error().Message();
  // std::stoi throws on an empty string, so an empty list has to stop the test here. With several
  // children it would take the first number.
  ASSERT_FALSE(pgrep->empty());
  // SIGKILL cannot be caught, so the agent gets no chance to say goodbye and the editor has to
  // notice the end by itself.
  ASSERT_EQ(::kill(std::stoi(*pgrep), SIGKILL), 0);
  ASSERT_TRUE(turnDone());
  ASSERT_TRUE(eventually([&] { return session_->Err().has_value(); }));
  EXPECT_TRUE(Is(*session_->Err(), ErrAgentEnded)) << session_->Err()->Message();
  ASSERT_TRUE(eventually([&] { return session_->Entries().back().Text == "The agent stopped."; }));
  EXPECT_EQ(session_->Entries().back().Kind, EntryNotice);
  // Prompting a dead session is allowed: it adds a notice to the transcript at once, so no wait is
  // needed.
  session_->PromptWith("still there?");
  EXPECT_EQ(session_->Entries().back().Text, "The agent is not running: the agent ended the conversation");
}

}  // namespace
}  // namespace zg::acp
