#include "platform/child_groups.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "platform/test_support.hpp"

namespace zg {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a child wrote up to its first line end, or up to the end of its output with all set;
// at most 10 seconds of waiting.
std::string readFrom(int fd, bool all = false) {
  std::string out;
  for (auto until = Clock::now() + 10s; Clock::now() < until;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char c;
    if (::read(fd, &c, 1) != 1) break;
    out += c;
    if (c == '\n' && !all) break;
  }
  return out;
}

// A process that is neither gone nor a zombie waiting for its parent.
bool running(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

bool endsWithin(pid_t pid, std::chrono::seconds limit) {
  return zg::testing::WaitUntil([&] { return !running(pid); }, limit);
}

// sh running the script as the leader of a group of its own, output on a pipe.
Process startGroup(const std::string& script) {
  Command c;
  c.Program = "/bin/sh";
  c.Args = {"-c", script};
  c.Stdout = Stdio::Pipe;
  c.Group = ProcessGroup::NewGroup;
  auto p = Process::Start(c);
  EXPECT_TRUE(p) << (p ? "" : p.error().Message());
  return std::move(*p);
}

// Ignores the polite signals and the closing of its input; its first line is the process id
// of a helper in its group that ignores them too.
constexpr const char* kStubborn = "trap '' TERM HUP; sleep 30 & echo $!; wait";

struct EndCase {
  const char* name;
  ChildKind kind;
  const char* script;
  std::chrono::milliseconds grace;
  const char* heard;  // what the group said when asked to end
};

class EndChildGroupsTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndChildGroupsTest, AsksThenKills) {
  const EndCase& c = GetParam();
  Process leader = startGroup(c.script);
  std::string first = readFrom(leader.Stdout().Get());
  ASSERT_FALSE(first.empty());
  if (c.kind == ChildKind::Terminal) {
    ForgetChildGroup(leader.Pid());
    RegisterChildGroup(leader.Pid(), ChildKind::Terminal);
  }
  EndChildGroups(c.grace);
  EXPECT_EQ(readFrom(leader.Stdout().Get(), true), c.heard);
  EXPECT_TRUE(endsWithin(leader.Pid(), 10s));
  if (std::string(c.heard).empty()) {
    // Killed after the grace: the leader was still there to be reaped, and so is its helper gone.
    auto status = leader.Wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->Signal, SIGKILL);
    EXPECT_TRUE(endsWithin(std::stoi(first), 10s));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Groups, EndChildGroupsTest,
    ::testing::Values(
        EndCase{"ProgramGetsTerm", ChildKind::Program,
                "trap 'echo term; exit' TERM; echo ready; while :; do sleep 0.05; done", 10s, "term\n"},
        EndCase{"TerminalGetsHangUp", ChildKind::Terminal,
                "trap 'echo hup; exit' HUP; echo ready; while :; do sleep 0.05; done", 10s, "hup\n"},
        EndCase{"StubbornIsKilled", ChildKind::Program, kStubborn, 300ms, ""}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(ChildGroups, ForgottenGroupsAreLeftAlone) {
  Process leader = startGroup("echo ready; sleep 30");
  ASSERT_EQ(readFrom(leader.Stdout().Get()), "ready\n");
  ForgetChildGroup(leader.Pid());
  EndChildGroups(0ms);
  EXPECT_TRUE(running(leader.Pid()));
  ASSERT_TRUE(leader.KillGroup(SIGKILL));
  EXPECT_EQ(leader.Wait()->Signal, SIGKILL);
}

struct FatalCase {
  const char* name;
  int signal;
  bool fromOutside;  // sent by the test; otherwise the process brings it on itself
};

class GuardChildGroupsTest : public ::testing::TestWithParam<FatalCase> {};

// A process that dies of a signal takes its children's groups with it, and still dies of that
// signal.
TEST_P(GuardChildGroupsTest, FatalSignalEndsTheGroupsFirst) {
  const FatalCase& c = GetParam();
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(report[0]);
    GuardChildGroups();
    Process leader = startGroup(kStubborn);
    std::string line = std::to_string(leader.Pid()) + " " + readFrom(leader.Stdout().Get());
    if (::write(report[1], line.data(), line.size()) < 0) _exit(10);
    if (!c.fromOutside) std::abort();
    for (;;) ::pause();
  }
  ::close(report[1]);
  std::string line = readFrom(report[0]);
  ::close(report[0]);
  ASSERT_FALSE(line.empty());
  pid_t leader = std::stoi(line);
  pid_t helper = std::stoi(line.substr(line.find(' ')));
  if (c.fromOutside) ::kill(pid, c.signal);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
  EXPECT_TRUE(endsWithin(leader, 10s));
  EXPECT_TRUE(endsWithin(helper, 10s));
}

INSTANTIATE_TEST_SUITE_P(All, GuardChildGroupsTest,
                         ::testing::Values(FatalCase{"HangUp", SIGHUP, true}, FatalCase{"Abort", SIGABRT, false}),
                         [](const ::testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zg
