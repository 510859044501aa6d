#include "lsp/server.hpp"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "platform/test_support.hpp"

namespace zg::lsp {
namespace {

using namespace std::chrono_literals;

std::string writeScript(const std::string& path, const std::string& body, mode_t mode = 0755) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), mode);
  return path;
}

std::size_t threadCount() { return ListDir("/proc/self/task").value_or(std::vector<DirEntry>{}).size(); }

// No such process, or only a zombie left for whoever adopted it.
bool gone(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  auto stat = ReadFile(fmt::format("/proc/{}/stat", pid));
  if (!stat) return true;
  std::size_t paren = stat->rfind(')');
  return paren != std::string::npos && stat->substr(paren + 1, 3) == " Z ";
}

Timeouts quick() {
  Timeouts t;
  t.Request = 200ms;
  t.Initialize = 1000ms;
  t.Exit = 200ms;
  return t;
}

TEST(FindServer, LooksOnPathThenInTheExtraDirectories) {
  testing::TempDir tmp("server");
  std::string dir = CanonicalPath(tmp.Path());
  ASSERT_TRUE(MakeDirs(dir + "/bin") && MakeDirs(dir + "/extra") && MakeDirs(dir + "/other"));
  writeScript(dir + "/extra/golo", "", 0644);  // taken from an extra directory without the execute bit
  std::string oldPath = GetEnv("PATH");
  ::setenv("PATH", (dir + "/bin").c_str(), 1);

  profile::Server wanted{"golo", {"lsp"}, "get it from golo.example", {"", dir + "/other", dir + "/extra"}};
  EXPECT_EQ(FindServer(wanted).value_or(""), dir + "/extra/golo");
  writeScript(dir + "/bin/golo", "");
  EXPECT_EQ(FindServer(wanted).value_or(""), dir + "/bin/golo");

  wanted.Command = "golo-missing";
  auto missing = FindServer(wanted);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(Is(missing.error(), ErrServerNotFound));
  EXPECT_EQ(missing.error().Message(),
            "lsp: language server not found: golo-missing is not in PATH or " + dir + "/other or " + dir + "/extra");
  wanted.Dirs = {""};
  EXPECT_EQ(FindServer(wanted).error().Message(), "lsp: language server not found: golo-missing is not in PATH");
  ::setenv("PATH", oldPath.c_str(), 1);
}

TEST(StartServerCommand, ReportsWhatCouldNotStart) {
  testing::TempDir tmp("server");
  std::string dir = CanonicalPath(tmp.Path());
  auto missing = StartServerCommand(Context::Background(), dir + "/golo", {"lsp"}, dir, "Zarvo Golo", quick());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(), "lsp: starting " + dir + "/golo: " + dir + "/golo: no such file or directory");

  std::string server = writeScript(dir + "/golo", "exit 0\n");
  auto noRoot = StartServerCommand(Context::Background(), server, {}, dir + "/gone", "", quick());
  ASSERT_FALSE(noRoot);
  EXPECT_EQ(noRoot.error().Message(), "lsp: starting " + server + ": chdir " + dir + "/gone: no such file or directory");
}

// A server that exits at once, and one that never answers: the handshake fails within its
// deadline, the process is gone and no thread is left behind.
TEST(StartServerCommand, FailedHandshakesLeaveNothingBehind) {
  testing::TempDir tmp("server");
  std::string dir = CanonicalPath(tmp.Path());
  std::size_t threads = threadCount();
  struct Case {
    std::string script, error;
  } cases[] = {
      // Gone once the request sits in the pipe, so that writing it cannot fail first.
      {"sleep 0.2\nexit 3\n", "lsp: initialize: jsonrpc: connection closed"},
      {"exec sleep 30\n", "lsp: initialize: context deadline exceeded"},
      // Reads everything and says nothing, ignoring the polite signal as well.
      {"trap '' TERM\ncat >/dev/null\nsleep 30\n", "lsp: initialize: context deadline exceeded"},
  };
  for (const auto& c : cases) {
    std::string server = writeScript(dir + "/golo", c.script);
    auto started = std::chrono::steady_clock::now();
    auto s = StartServerCommand(Context::Background(), server, {"lsp"}, dir, "Zarvo Golo", quick());
    ASSERT_FALSE(s) << c.script;
    EXPECT_EQ(s.error().Message(), c.error);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.script;
    EXPECT_EQ(threadCount(), threads);
  }
}

// Answers the handshake, then ignores "shutdown" and "exit", keeps its pipes open and shrugs
// off SIGTERM: Stop still returns, having killed the process group.
const char* stubbornServer = R"(
trap '' TERM
head -c 1 >/dev/null
body='{"jsonrpc":"2.0","id":1,"result":{}}'
printf 'Content-Length: %d\r\n\r\n%s' ${#body} "$body"
sleep 30 &
echo $! >helper.pid
while :; do sleep 1; done
)";

TEST(Server, StopEndsAServerThatIgnoresExit) {
  testing::TempDir tmp("server");
  std::string dir = CanonicalPath(tmp.Path());
  std::string script = writeScript(dir + "/golo", stubbornServer);
  std::size_t threads = threadCount();
  auto server = StartServerCommand(Context::Background(), script, {"lsp"}, dir, "Zarvo Golo", quick());
  ASSERT_TRUE(server) << server.error().Message();
  EXPECT_TRUE((*server)->Client()->Ready());
  pid_t pid = (*server)->Pid();
  auto started = std::chrono::steady_clock::now();
  auto stopped = (*server)->Stop(Context::Background());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  ASSERT_FALSE(stopped);
  EXPECT_TRUE(Is(stopped.error(), ErrDeadlineExceeded)) << stopped.error().Message();
  EXPECT_TRUE(gone(pid));
  // What the server started went with its group.
  auto helper = ReadFile(dir + "/helper.pid");
  ASSERT_TRUE(helper);
  pid_t helperPid = std::atoi(helper->c_str());
  ASSERT_GT(helperPid, 0);
  EXPECT_TRUE(zg::testing::WaitUntil([&] { return gone(helperPid); }, 2s));
  server->reset();
  EXPECT_EQ(threadCount(), threads);
}

// Dropping a server that was never stopped still ends it.
TEST(Server, DroppingAServerEndsIt) {
  testing::TempDir tmp("server");
  std::string dir = CanonicalPath(tmp.Path());
  std::string script = writeScript(dir + "/golo", stubbornServer);
  std::size_t threads = threadCount();
  pid_t pid;
  {
    auto server = StartServerCommand(Context::Background(), script, {}, dir, "", quick());
    ASSERT_TRUE(server) << server.error().Message();
    pid = (*server)->Pid();
  }
  EXPECT_TRUE(gone(pid));
  EXPECT_EQ(threadCount(), threads);
}

}  // namespace
}  // namespace zg::lsp
