/*
 * Runs real shell scripts through startProcess and checks what comes back: directory and
 * environment, the bounded log of standard error, the time limit of AwaitLog, error texts and the
 * killing of the whole process group. The fixture gives each test a temporary project directory.
 * Log lines arrive on another thread, so tests poll with WaitUntil before they judge the log.
 */
#include "acp/process.hpp"

#include <signal.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include "acp/test_support.hpp"
#include "jsonrpc/buffered_reader.hpp"
#include "platform/files.hpp"
#include "platform/test_support.hpp"

namespace zg::acp {
namespace {

using testing::WaitUntil;

// Whether the process exists and has not ended (a zombie has).
bool alive(pid_t pid) {
  // A failed read, as when the process is gone, gives an empty text and so counts as not alive.
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
  // The state letter follows the command name, which stands in parentheses and may itself contain
  // one, so the last ')' is the one to find. In "12 (a) b) S 1" the letter is two places after it.
  std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

Agent shell(std::string script) { return Agent{.Name = "sh", .Command = "/bin/sh", .Args = {"-c", std::move(script)}}; }

// Everything the program writes to its standard output, until it closes it.
std::string output(Process& p) {
  jsonrpc::BufferedReader reader(*p.Stream());
  std::string out;
  for (;;) {
    // Relies on ReadUntil appending to out, so that lines add up until the stream ends.
    auto r = reader.ReadUntil('\n', out, 1 << 20);
    if (!r) return out;
  }
}

class AgentProcess : public ::testing::Test {
 protected:
  zg::testing::TempDir tmp_{"acp-process"};
  // Made canonical because it is compared with what pwd prints, and a symbolic link in the path
  // could make the two differ.
  std::string project_ = CanonicalPath(tmp_.Path());
};

TEST_F(AgentProcess, RunsInItsDirectoryWithItsEnvironment) {
  ASSERT_TRUE(MakeDirs(project_ + "/sub"));
  ::setenv("ZG_ACP_INHERITED", "editor", 1);
  ::setenv("ZG_ACP_REPLACED", "editor", 1);
  Agent agent = shell("pwd; echo \"$ZG_ACP_INHERITED $ZG_ACP_REPLACED $ZG_ACP_ADDED\"; echo \"$1\"");
  // After "sh -c script" the first argument becomes $0 and the next one $1.
  agent.Args.push_back("arg0");
  // Must come through untouched, which shows that no shell parses the arguments on the way.
  agent.Args.push_back("with space; $(not run)");
  agent.Cwd = "sub";
  agent.Env = {{"ZG_ACP_REPLACED", "agent"}, {"ZG_ACP_ADDED", "added"}};
  auto p = startProcess(project_, nullptr, agent);
  ASSERT_TRUE(p) << p.error().Message();
  EXPECT_EQ(output(**p), project_ + "/sub\neditor agent added\nwith space; $(not run)\n");
  EXPECT_TRUE((*p)->Stop());

  agent.Cwd = project_;
  agent.Env = {};
  p = startProcess(project_, nullptr, agent);
  ASSERT_TRUE(p) << p.error().Message();
  EXPECT_EQ(output(**p), project_ + "\neditor editor \nwith space; $(not run)\n");
}

TEST_F(AgentProcess, KeepsTheLatestLinesOfStandardError) {
  // Declared before p so that they outlive the collecting thread, which p's destructor joins.
  std::mutex mu;
  std::vector<std::string> heard;
  auto p = startProcess(
      project_,
      [&](const std::string& line) {
        std::lock_guard lock(mu);
        heard.push_back(line);
      },
      shell("i=1; while [ $i -le 250 ]; do echo \"line $i\" >&2; i=$((i+1)); done; printf 'cr\\r\\nlast' >&2"));
  ASSERT_TRUE(p) << p.error().Message();
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(mu);
    // 250 numbered lines, "cr" and the unterminated "last" make 252.
    return heard.size() == 252;
  }));
  // drain stores a line before it calls onLog, so once all are heard the log is complete.
  std::vector<std::string> log = (*p)->Log();
  ASSERT_EQ(log.size(), MaxLogLines);
  EXPECT_EQ(log.front(), "line 53");
  EXPECT_EQ(log[197], "line 250");
  EXPECT_EQ(log[198], "cr");
  EXPECT_EQ(log.back(), "last");
  std::lock_guard lock(mu);
  EXPECT_EQ(heard.front(), "line 1");
}

TEST_F(AgentProcess, ALineOverAMebibyteIsKeptCut) {
  auto p = startProcess(project_, nullptr,
                        shell("head -c 1500000 /dev/zero | tr '\\0' x >&2; echo >&2; echo after >&2"));
  ASSERT_TRUE(p) << p.error().Message();
  ASSERT_TRUE(WaitUntil([&] { return (*p)->Log().size() == 2; }));
  auto log = (*p)->Log();
  // Of the 1500000 bytes written, 1048576 are kept and 451424 skipped, and the next line must
  // still arrive whole.
  EXPECT_EQ(log[0], std::string(MaxLogLineBytes, 'x'));
  EXPECT_EQ(log[1], "after");
}

TEST_F(AgentProcess, AwaitLogWaitsForTheEndOfStandardErrorButNoLonger) {
  using namespace std::chrono_literals;
  auto p = startProcess(project_, nullptr, shell("echo bye >&2; exec sleep 30"));
  ASSERT_TRUE(p) << p.error().Message();
  // The program still holds standard error open.
  EXPECT_FALSE((*p)->AwaitLog(50ms));
  EXPECT_TRUE((*p)->Stop());
  EXPECT_TRUE((*p)->AwaitLog(10s));
  EXPECT_EQ((*p)->Log(), std::vector<std::string>{"bye"});
}

TEST_F(AgentProcess, StartFailuresNameTheCommand) {
  auto p = startProcess(project_, nullptr, Agent{.Name = "x", .Command = "zg-no-such-agent", .Args = {"--acp"}});
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().Message(),
            "acp: starting zg-no-such-agent --acp: zg-no-such-agent: executable file not found in $PATH");
  p = startProcess(project_, nullptr, Agent{.Name = "x", .Command = "/bin/true", .Cwd = "missing"});
  ASSERT_FALSE(p);
  EXPECT_TRUE(p.error().Message().starts_with("acp: starting /bin/true: chdir " + project_ + "/missing")) << p.error().Message();
}

TEST_F(AgentProcess, StopEndsAProgramThatIgnoresItsInputAndWhatItStarted) {
  // The program and a helper it leaves behind both ignore the end of their input and SIGTERM.
  auto p = startProcess(project_, nullptr, shell("trap '' TERM; (trap '' TERM; sleep 60) & echo $!; sleep 60"));
  ASSERT_TRUE(p) << p.error().Message();
  jsonrpc::BufferedReader reader(*(*p)->Stream());
  std::string line;
  ASSERT_TRUE(reader.ReadUntil('\n', line, 100));
  pid_t helper = std::stoi(line);
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE((*p)->Stop());
  // Stop waits for the program, whose sleep lasts 60 seconds, so returning within five means it
  // was killed.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // The helper is a grandchild and cannot be waited on from here, so its end is polled for.
  EXPECT_TRUE(WaitUntil([&] { return !alive(helper); }));
  // A second Stop is harmless, and the stream is closed.
  EXPECT_TRUE((*p)->Stop());
  char c;
  EXPECT_FALSE((*p)->Stream()->Read(&c, 1));
}

}  // namespace
}  // namespace zg::acp
