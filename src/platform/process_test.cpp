/*
 * Runs real programs such as sh, sleep and printf, and checks them from outside: through pipes,
 * /proc and what the kernel says about their pids. Small helpers build a Command by value; run
 * starts it, drains its output and only then waits. Tests that leave a sleep running rely on the
 * Process destructor to kill and reap it. The environment, the working directory, the open
 * descriptors and the children belong to the whole test process, so tests that change or count
 * them need to run one at a time.
 */
#include "platform/process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "platform/test_support.hpp"

namespace zg {
namespace {

using namespace std::chrono_literals;

// Stops at end of file or an error, so it returns only when every copy of the write end is closed;
// a grandchild still holding one keeps it waiting.
std::string readAll(UniqueFd& fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd.Get(), buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

Command command(std::string program, std::vector<std::string> args = {}) {
  Command c;
  c.Program = std::move(program);
  c.Args = std::move(args);
  return c;
}

Command inDir(Command c, std::string dir) {
  c.Dir = std::move(dir);
  return c;
}

// Starts the command with its output on a pipe, and gives that output and the exit status.
std::pair<std::string, ExitStatus> run(Command c) {
  c.Stdout = Stdio::Pipe;
  auto p = Process::Start(c);
  EXPECT_TRUE(p) << (p ? "" : p.error().Message());
  // EXPECT_TRUE records the failure but does not leave the function, and p holds no Process to
  // read from.
  if (!p) return {};
  // Output is drained before Wait: a child that fills the pipe blocks in write and would never end
  // if nobody read.
  std::string out = readAll(p->Stdout());
  auto status = p->Wait();
  EXPECT_TRUE(status);
  return {out, status.value_or(ExitStatus{})};
}

// Only the difference between two calls means anything, since a descriptor opened for the listing
// itself would count in both.
std::size_t openDescriptors() {
  return ListDir("/proc/self/fd").value_or(std::vector<DirEntry>{}).size();
}

TEST(Process, ArgumentsGoAsTheyAreWithoutAShell) {
  // printf reuses its format for each argument, so each comes back followed by a bar; a shell
  // would have expanded $HOME and * and dropped the quotes.
  auto [out, status] = run(command("printf", {"%s|", "a b", "$HOME", "*", "'q'"}));
  EXPECT_EQ(out, "a b|$HOME|*|'q'|");
  EXPECT_TRUE(status.Success());
}

TEST(Process, EnvironmentIsInheritedWithOverrides) {
  ::setenv("ZG_PROCESS_A", "inherited", 1);
  ::setenv("ZG_PROCESS_B", "old", 1);
  Command c = command("sh", {"-c", "echo \"$ZG_PROCESS_A $ZG_PROCESS_B $ZG_PROCESS_C\""});
  c.Env = {{"ZG_PROCESS_B", "new"}, {"ZG_PROCESS_C", "added"}};
  auto [out, status] = run(c);
  EXPECT_EQ(out, "inherited new added\n");
  ::unsetenv("ZG_PROCESS_A");
  ::unsetenv("ZG_PROCESS_B");
}

TEST(Process, RunsInTheGivenDirectoryWithStdinAndStdoutPiped) {
  testing::TempDir tmp("process");
  std::string dir = tmp.Path();
  Command c = command("sh", {"-c", "pwd; cat"});
  c.Dir = dir;
  c.Stdin = Stdio::Pipe;
  c.Stdout = Stdio::Pipe;
  auto p = Process::Start(c);
  ASSERT_TRUE(p) << p.error().Message();
  ASSERT_EQ(::write(p->Stdin().Get(), "through\n", 8), 8);
  // cat ends only at end of file, so the write end must close before readAll, or each side would
  // wait for the other.
  ASSERT_TRUE(p->Stdin().Close());
  EXPECT_EQ(readAll(p->Stdout()), CanonicalPath(dir) + "\nthrough\n");
  EXPECT_TRUE(p->Wait()->Success());
}

TEST(Process, StartFailuresAreErrorsOfStart) {
  testing::TempDir tmp("process");
  std::string dir = tmp.Path();
  std::string plain = dir + "/not-executable";
  std::ofstream(plain) << "#!/bin/sh\n";
  // The first case fails in LookPath before any fork. The others fork, and the child sends its
  // failed step and errno over the status pipe: exec for the two paths with a slash, chdir for the
  // last.
  struct Case {
    Command command;
    std::string message;
    bool notExist;
  } cases[] = {
      {command("zg-no-such-program"), "zg-no-such-program: executable file not found in $PATH", true},
      {command(dir + "/missing"), dir + "/missing: no such file or directory", true},
      {command(plain), plain + ": permission denied", false},
      {inDir(command("true"), dir + "/nowhere"), "chdir " + dir + "/nowhere: no such file or directory", true},
  };
  // Counted before the loop, so that a pipe end left open by a failed Start would show as a higher
  // number afterwards.
  std::size_t before = openDescriptors();
  for (const auto& c : cases) {
    auto p = Process::Start(c.command);
    ASSERT_FALSE(p) << c.message;
    EXPECT_EQ(p.error().Message(), c.message);
    EXPECT_EQ(Is(p.error(), ErrNotExist), c.notExist) << c.message;
  }
  EXPECT_EQ(openDescriptors(), before);
  // The failed children were reaped: there is no child left to wait for.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(Process, ExitStatusAndSignals) {
  auto [out, exited] = run(command("sh", {"-c", "exit 3"}));
  EXPECT_EQ(exited.Code, 3);
  EXPECT_FALSE(exited.Success());
  EXPECT_EQ(exited.String(), "exit status 3");
  EXPECT_EQ(exited.SignalName(), "");

  auto p = Process::Start(command("sleep", {"30"}));
  ASSERT_TRUE(p);
  // A timeout is no error: the result succeeds and holds an empty optional.
  auto early = p->WaitFor(50ms);
  ASSERT_TRUE(early);
  EXPECT_FALSE(early->has_value());
  ASSERT_TRUE(p->Kill(SIGKILL));
  auto killed = p->WaitFor(10s);
  ASSERT_TRUE(killed && killed->has_value());
  EXPECT_EQ((*killed)->Signal, SIGKILL);
  EXPECT_EQ((*killed)->String(), "signal: killed");
  EXPECT_EQ((*killed)->SignalName(), "SIGKILL");
  EXPECT_EQ(p->Wait()->Signal, SIGKILL);  // waiting again gives the same status
  EXPECT_TRUE(p->Kill(SIGKILL));          // and killing a reaped process does nothing
}

TEST(Process, ChildrenGetOnlyTheirStandardDescriptors) {
  Command c = command("sleep", {"30"});
  c.Stdin = c.Stdout = Stdio::Pipe;
  auto p = Process::Start(c);
  ASSERT_TRUE(p);
  // A descriptor of ours without close-on-exec would show up here.
  auto entries = ListDir(fmt::format("/proc/{}/fd", p->Pid()));
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const auto& e : *entries) names.push_back(e.name);
  // Start returns only once exec has closed the status pipe, so these are the descriptors sleep
  // itself runs with: two pipe ends and the null device.
  EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2"}));
}

TEST(Process, GroupsAndSessions) {
  Command c = command("sleep", {"30"});
  c.Group = ProcessGroup::NewGroup;
  auto inGroup = Process::Start(c);
  c.Group = ProcessGroup::NewSession;
  auto inSession = Process::Start(c);
  auto plain = Process::Start(command("sleep", {"30"}));
  ASSERT_TRUE(inGroup && inSession && plain);
  EXPECT_EQ(::getpgid(inGroup->Pid()), inGroup->Pid());
  // A new group stays in our session; a new session makes the child leader of both, with its pid
  // as session id.
  EXPECT_EQ(::getsid(inGroup->Pid()), ::getsid(0));
  EXPECT_EQ(::getsid(inSession->Pid()), inSession->Pid());
  EXPECT_EQ(::getpgid(plain->Pid()), ::getpgid(0));
  EXPECT_FALSE(plain->KillGroup(SIGKILL));  // it leads no group: refused, our own group spared
}

// Killing the group reaches what the process started, which may hold its pipes open.
TEST(Process, KillGroupReachesGrandchildren) {
  // A non-interactive sh keeps background jobs in its own group, so this sleep gets the group's
  // signal. It also inherits the write end of the pipe, and echo $! tells us its pid.
  Command c = command("sh", {"-c", "sleep 30 & echo $!; wait"});
  c.Stdout = Stdio::Pipe;
  c.Group = ProcessGroup::NewGroup;
  auto p = Process::Start(c);
  ASSERT_TRUE(p);
  std::string line;
  // Read byte by byte up to the newline, because readAll would block for as long as the grandchild
  // holds the pipe.
  char ch;
  while (::read(p->Stdout().Get(), &ch, 1) == 1 && ch != '\n') line += ch;
  pid_t grandchild = std::atoi(line.c_str());
  ASSERT_GT(grandchild, 0);
  ASSERT_TRUE(p->KillGroup(SIGKILL));
  EXPECT_EQ(p->Wait()->Signal, SIGKILL);
  // Once the grandchild is gone too, nothing holds the pipe's write end any more.
  pollfd hangUp{p->Stdout().Get(), POLLIN, 0};
  // poll reports a hang-up even when only POLLIN is asked for. The 5 seconds are well short of the
  // 30 the grandchild would sleep, so a hang-up in time means it was killed.
  ASSERT_EQ(::poll(&hangUp, 1, 5000), 1);
  EXPECT_EQ(readAll(p->Stdout()), "");
}

TEST(Process, DroppingARunningProcessKillsAndReapsIt) {
  pid_t pid;
  {
    auto p = Process::Start(command("sleep", {"30"}));
    ASSERT_TRUE(p);
    pid = p->Pid();
  }
  // Signal 0 only asks whether the pid exists. A zombie would still answer 0, so -1 shows the
  // process was reaped as well as killed.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
}

TEST(Process, WaitAndKillFromSeveralThreads) {
  auto p = Process::Start(command("sleep", {"30"}));
  ASSERT_TRUE(p);
  Result<ExitStatus> a = ExitStatus{}, b = ExitStatus{};
  {
    // The thread ids let the killer hold back until both waiters are blocked, so the signal finds
    // them inside Wait. They wait without the mutex, which leaves Kill free to take it; afterwards
    // one reaps and the other reads the stored status. Leaving this scope joins all three threads
    // before a and b are read.
    std::atomic<pid_t> idA{0}, idB{0};
    std::jthread waiterA([&] {
      idA = zg::testing::ThreadID();
      a = p->Wait();
    });
    std::jthread waiterB([&] {
      idB = zg::testing::ThreadID();
      b = p->Wait();
    });
    std::jthread killer([&] {
      EXPECT_TRUE(zg::testing::WaitUntil([&] { return zg::testing::Blocked(idA) && zg::testing::Blocked(idB); }));
      (void)p->Kill(SIGTERM);
    });
  }
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Signal, SIGTERM);
  EXPECT_EQ(b->Signal, SIGTERM);
}

TEST(Process, StandardErrorCanShareStandardOutput) {
  Command c = command("sh", {"-c", "echo one; echo two >&2; echo three"});
  // Descriptor 2 becomes a copy of 1, so one pipe receives the lines in the order they were
  // written.
  c.Stderr = Stdio::SameAsStdout;
  EXPECT_EQ(run(c).first, "one\ntwo\nthree\n");
}

// Ended tells that the process is over without reaping it, so its group can still be reached.
TEST(Process, EndedLeavesTheProcessToWait) {
  // read returns at end of file, so closing our end of standard input decides when the shell
  // exits.
  Command c = command("sh", {"-c", "read line; exit 4"});
  c.Stdin = Stdio::Pipe;
  c.Group = ProcessGroup::NewGroup;
  auto p = Process::Start(c);
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->Ended());
  ASSERT_GE(p->EndFd(), 0) << "this kernel has no pidfd_open";
  pollfd end{p->EndFd(), POLLIN, 0};
  EXPECT_EQ(::poll(&end, 1, 0), 0);
  ASSERT_TRUE(p->Stdin().Close());
  ASSERT_EQ(::poll(&end, 1, 10000), 1);
  EXPECT_TRUE(p->Ended());
  EXPECT_EQ(::kill(p->Pid(), 0), 0);  // not reaped: the pid is still ours
  EXPECT_EQ(p->Wait()->Code, 4);
  // After Wait this comes from the stored status, without asking the kernel about a pid that is no
  // longer ours.
  EXPECT_TRUE(p->Ended());
}

TEST(LookPath, SearchesPathThenExtraDirectories) {
  testing::TempDir tmp("lookpath");
  std::string dir = tmp.Path();
  std::string onPath = dir + "/bin", extra = dir + "/extra";
  ASSERT_TRUE(MakeDirs(onPath) && MakeDirs(extra));
  auto make = [](const std::string& path, mode_t mode) {
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), mode);
  };
  make(onPath + "/tool", 0755);
  // Lacks the execute bit, so the search of PATH passes over it and goes on to the extra
  // directories.
  make(onPath + "/plain", 0644);
  make(extra + "/plain", 0644);  // extra directories do not ask for the execute bit
  // Directories usually carry execute permission too, so it takes the file type check to reject
  // this one.
  ASSERT_TRUE(MakeDirs(onPath + "/adir"));
  std::string oldPath = GetEnv("PATH"), oldDir = CurrentDir();
  // A relative entry is never searched, even when it names a directory holding the program.
  ::setenv("PATH", ("bin::" + onPath).c_str(), 1);
  // From here the relative entry bin does lead to the tool, so the absolute result below shows
  // that it was skipped.
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  std::vector<std::string> extras = {"", extra};
  EXPECT_EQ(LookPath("tool").value_or(""), onPath + "/tool");
  EXPECT_EQ(LookPath("plain", extras).value_or(""), extra + "/plain");
  EXPECT_FALSE(LookPath("plain"));
  EXPECT_FALSE(LookPath("adir", extras));
  EXPECT_EQ(LookPath(onPath + "/tool").value_or(""), onPath + "/tool");
  auto missing = LookPath("zg-missing", extras);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(), "zg-missing: executable file not found in $PATH");
  EXPECT_TRUE(Is(missing.error(), ErrNotExist));
  ::setenv("PATH", ("bin:" + std::string()).c_str(), 1);
  EXPECT_FALSE(LookPath("tool"));
  ::setenv("PATH", oldPath.c_str(), 1);
  ASSERT_EQ(::chdir(oldDir.c_str()), 0);
}

}  // namespace
}  // namespace zg
