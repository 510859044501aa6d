#include "tools/run.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "platform/test_support.hpp"
#include "tools/tool.hpp"

namespace zg::tools {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Counts the calls of a run's on-line operation and waits for what the run shows.
class Waker {
 public:
  // The callback keeps a bare pointer to this Waker, so the Waker must outlive the run. The tests
  // declare the waker before the run, which destroys them in the right order.
  Run::OnLine Callback() {
    return [this] {
      std::lock_guard lock(mu_);
      ++calls_;
      cv_.notify_all();
    };
  }

  // Looks at the run after every call until pred holds (or a generous deadline passes).
  Snapshot WaitFor(const Run& run, const std::function<bool(const Snapshot&)>& pred) {
    // One deadline covers the whole wait; further calls do not extend it.
    auto deadline = std::chrono::steady_clock::now() + 30s;
    std::unique_lock lock(mu_);
    for (;;) {
      // The count is taken before the snapshot. A call that arrives while the mutex is free then
      // makes calls_ differ from seen, and the wait below returns at once instead of missing it.
      int seen = calls_;
      // The mutex is released around Current() because the callback needs it too; holding it could
      // deadlock if the run uses one lock for both.
      lock.unlock();
      Snapshot now = run.Current();
      lock.lock();
      if (pred(now)) return now;
      // On timeout the failure is recorded but not fatal, and the caller goes on with the last
      // snapshot.
      if (!cv_.wait_until(lock, deadline, [&] { return calls_ != seen; })) {
        ADD_FAILURE() << "the run never got there: " << run.Command();
        return now;
      }
    }
  }
  Snapshot WaitFinished(const Run& run) {
    return WaitFor(run, [](const Snapshot& s) { return s.Finished; });
  }
  int Calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int calls_ = 0;
};

// A failed start is recorded here and gives null, so each caller asserts on the pointer before
// using it. ASSERT_TRUE cannot be used here because the function returns a value.
std::unique_ptr<Run> start(const std::string& command, Waker& waker, const std::string& dir = ".") {
  auto run = Run::Start(command, dir, waker.Callback());
  EXPECT_TRUE(run) << (run ? "" : run.error().Message());
  return run ? std::move(*run) : nullptr;
}

// Linux lists one entry per thread in this directory. A listing that fails counts as 0.
std::size_t threads() { return ListDir("/proc/self/task").value_or(std::vector<DirEntry>{}).size(); }

// waitpid fails with ECHILD only when the process has no children at all, neither running nor
// zombie. With WNOHANG it returns 0 for a child still running, which counts as having one.
bool hasChildren() {
  int status;
  return !(::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD);
}

// Whether the process is gone: reaped, or a zombie waiting for whoever adopted it.
bool gone(pid_t pid) {
  // A reaped process has no stat file, so the text stays empty.
  std::ifstream stat(fmt::format("/proc/{}/stat", pid));
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The state letter follows the command name, which stands in parentheses and may contain ")"
  // itself, hence the search from the end. In "123 (sleep) Z 1" it is two characters after the
  // last ")".
  auto close = text.rfind(')');
  return text.empty() || (close != std::string::npos && text.substr(close + 2, 1) == "Z");
}

// A killed process does not vanish at once, so this polls instead of looking a single time.
bool goneSoon(pid_t pid) {
  return zg::testing::WaitUntil([&] { return gone(pid); });
}

TEST(Run, CapturesCombinedOutputAndTheExitCode) {
  // The cases also cover a last line without a newline, which still counts as a line, a "\r\n"
  // ending, which loses both characters, and a shell killed by a signal, which reports -1.
  struct Case {
    std::string command;
    Lines lines;
    int exit;
    Lines dialog;
    std::string title;
  } cases[] = {
      {"echo one; echo two >&2; printf 'three'", {"one", "two", "three"}, 0,
       {"one", "two", "three"}, "echo one; echo two >&2; printf 'three' — ok"},
      {"printf 'a\\r\\nb\\n'; exit 3", {"a", "b"}, 3, {"a", "b"}, "printf 'a\\r\\nb\\n'; exit 3 — exit 3"},
      {"true", {}, 0, {"(no output)"}, "true — ok"},
      {"echo bye; kill -9 $$", {"bye"}, -1, {"bye"}, "echo bye; kill -9 $$ — exit -1"},
  };
  for (const auto& c : cases) {
    Waker waker;
    auto run = start(c.command, waker);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->Command(), c.command);
    Snapshot done = waker.WaitFinished(*run);
    EXPECT_EQ(done.Lines, c.lines) << c.command;
    EXPECT_EQ(done.Exit, c.exit) << c.command;
    EXPECT_EQ(run->Done(), std::make_pair(true, c.exit));
    EXPECT_EQ(run->Lines(), c.lines);
    EXPECT_EQ(DialogLines(done), c.dialog) << c.command;
    EXPECT_EQ(DialogTitle(run->Command(), done), c.title);
  }
  // Every run is destroyed by now, so even a zombie shell that was not reaped would show up here.
  EXPECT_FALSE(hasChildren());
}

TEST(Run, RunsInTheDirectoryAndFillsValuesAsOneWord) {
  zg::testing::TempDir tmp("run");
  // Holds characters the shell would otherwise interpret: both kinds of quote, a variable,
  // backticks, a backslash and a glob.
  std::string value = "it's \"$HOME\" `x` \\ *";
  Tool tool;
  tool.Command = "pwd -P; printf '<%s>\\n' {{v}} {{w...}}";
  Waker waker;
  auto run = start(tool.Fill({{"v", value}, {"w", "a  b"}}), waker, tmp.Path());
  ASSERT_TRUE(run);
  // printf repeats its format for every argument. The quoted value stays one word, while the raw
  // "a  b" is split by the shell into <a> and <b>. The path is made canonical because pwd -P
  // resolves symbolic links.
  EXPECT_EQ(waker.WaitFinished(*run).Lines, (Lines{CanonicalPath(tmp.Path()), "<" + value + ">", "<a>", "<b>"}));
}

TEST(Run, StartFailuresNameTheCommand) {
  Waker waker;
  auto run = Run::Start("true", "/nonexistent/dir", waker.Callback());
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().Message(), "running true: chdir /nonexistent/dir: no such file or directory");
  EXPECT_EQ(waker.Calls(), 0);
}

TEST(Run, KeepsTheLastLinesAndCountsTheDropped) {
  Waker waker;
  auto run = start("seq 1 15000; exit 2", waker);
  ASSERT_TRUE(run);
  Snapshot done = waker.WaitFinished(*run);
  ASSERT_EQ(done.Lines.size(), maxLines);
  // Of 15000 lines the first 5000 are dropped, so the oldest one kept is 5001.
  EXPECT_EQ(done.Lines.front(), "5001");
  EXPECT_EQ(done.Lines.back(), "15000");
  EXPECT_EQ(done.Dropped, 5000);
  EXPECT_EQ(run->Dropped(), 5000);
  Lines dialog = DialogLines(done);
  // The dialog has one row more than the kept lines, for the notice about the dropped ones. The
  // editor text has no such notice.
  ASSERT_EQ(dialog.size(), maxLines + 1);
  EXPECT_EQ(dialog[0], "… 5000 earlier lines dropped …");
  EXPECT_EQ(dialog[1], "5001");
  std::string text = EditorText(done);
  EXPECT_TRUE(text.starts_with("5001\n5002\n")) << text.substr(0, 20);
  EXPECT_TRUE(text.ends_with("\n14999\n15000")) << text.substr(text.size() - 20);
}

// A line over the limit is cut and marked, and the command still runs to its end instead of
// blocking on a pipe nobody reads.
TEST(Run, AnOverlongLineIsCutAndReadingGoesOn) {
  Waker waker;
  auto run = start("head -c 3000000 /dev/zero | tr '\\0' x; echo; echo after; exit 5", waker);
  ASSERT_TRUE(run);
  Snapshot done = waker.WaitFinished(*run);
  // Two lines only: the rest of the cut line is discarded, not carried over into lines of its own.
  ASSERT_EQ(done.Lines.size(), 2u);
  EXPECT_EQ(done.Lines[0], std::string(maxLineBytes, 'x') + std::string(cutLineMark));
  EXPECT_EQ(done.Lines[1], "after");
  EXPECT_EQ(done.Exit, 5);
}

TEST(Run, StopKillsTheWholeGroup) {
  std::size_t before = threads();
  Waker waker;
  // The shell prints the pid of its background sleep and then waits, so both processes are alive
  // when Stop is called.
  auto run = start("sleep 30 & echo $!; wait", waker);
  ASSERT_TRUE(run);
  Snapshot started = waker.WaitFor(*run, [](const Snapshot& s) { return !s.Lines.empty(); });
  pid_t child = std::atoi(started.Lines[0].c_str());
  ASSERT_GT(child, 0);
  EXPECT_FALSE(started.Finished);
  EXPECT_EQ(DialogTitle(run->Command(), started), "sleep 30 & echo $!; wait — running");

  run->Stop();
  Snapshot stopped = waker.WaitFinished(*run);
  EXPECT_EQ(stopped.Exit, -1);
  EXPECT_EQ(stopped.Lines, started.Lines);
  // The sleep is a grandchild of this process, so waitpid cannot report on it and its state is
  // read from /proc.
  EXPECT_TRUE(goneSoon(child));
  run->Stop();  // a finished run is left alone
  run.reset();
  EXPECT_EQ(threads(), before);
  EXPECT_FALSE(hasChildren());
}

TEST(Run, DroppingARunningRunStopsItWithoutFurtherCalls) {
  std::size_t before = threads();
  Waker waker;
  auto run = start("sleep 30 & echo $!; sleep 30", waker);
  ASSERT_TRUE(run);
  Snapshot started = waker.WaitFor(*run, [](const Snapshot& s) { return !s.Lines.empty(); });
  pid_t child = std::atoi(started.Lines[0].c_str());
  ASSERT_GT(child, 0);
  // From here on the command only sleeps, so any further call would come from tearing the run
  // down.
  int calls = waker.Calls();
  run.reset();
  EXPECT_EQ(waker.Calls(), calls);
  // Checked without polling: the destructor must have ended its threads and reaped the shell
  // before it returned.
  EXPECT_EQ(threads(), before);
  EXPECT_FALSE(hasChildren());
  EXPECT_TRUE(goneSoon(child));
}

// The shell has ended but a process it left in the background still holds the output: the run
// finishes a little later anyway, with the shell's exit code.
TEST(Run, OutputHeldOpenAfterTheShellEndsIsLeftBehind) {
  Waker waker;
  auto run = start("sleep 30 & echo $!", waker);
  ASSERT_TRUE(run);
  Snapshot done = waker.WaitFinished(*run);
  ASSERT_EQ(done.Lines.size(), 1u);
  EXPECT_EQ(done.Exit, 0);
  pid_t child = std::atoi(done.Lines[0].c_str());
  ASSERT_GT(child, 0);
  // The run finished without killing the background process, so the test has to do it.
  EXPECT_FALSE(gone(child));
  ::kill(child, SIGKILL);
  EXPECT_TRUE(goneSoon(child));
}

TEST(Run, CallsAreCoalescedUntilSomeoneLooks) {
  Waker waker;
  auto run = start("seq 1 100", waker);
  ASSERT_TRUE(run);
  // Polls Done() because WaitFinished takes snapshots, and taking one counts as looking, which
  // would allow more calls.
  ASSERT_TRUE(zg::testing::WaitUntil([&] { return run->Done().first; }, 30s));
  // Nobody looked at the lines, so the first line's call stood for everything after it.
  EXPECT_EQ(waker.Calls(), 1);
  EXPECT_EQ(run->Lines().size(), 100u);
  EXPECT_EQ(waker.Calls(), 1);
}

// A command whose output never ends, watched by someone who looks after every call, as an idle
// loop does: the calls come once an interval, not once a look, and the lines kept are the last.
TEST(Run, AFloodIsToldOnceAnInterval) {
  using Clock = std::chrono::steady_clock;
  Waker waker;
  auto begin = Clock::now();
  auto run = start("yes zgflood", waker);
  ASSERT_TRUE(run);
  Snapshot flooded =
      waker.WaitFor(*run, [&](const Snapshot& s) { return s.Dropped > 0 && Clock::now() - begin > 300ms; });
  auto intervals = (Clock::now() - begin) / tellInterval;
  EXPECT_LE(waker.Calls(), intervals + 1);
  EXPECT_EQ(flooded.Lines.size(), maxLines);
  EXPECT_EQ(flooded.Lines.back(), "zgflood");
  run->Stop();
  Snapshot stopped = waker.WaitFinished(*run);
  EXPECT_EQ(stopped.Exit, -1);
}

}  // namespace
}  // namespace zg::tools
