/*
 * Runs a shell command and collects its output as lines. Start launches the shell and hands its
 * output pipe to a new Run, whose reader thread loops in read: it waits for output, the quit
 * eventfd or the shell's end, cuts the bytes into lines, stores them through add and reports them
 * through tell. Other threads see that state as copies taken under mu_. Taking the lines also
 * clears told_, which lets the next callback through. Destruction kills the command and wakes the
 * reader before joining it.
 */
#include "tools/run.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/thread.hpp"
#include "tools/line_splitter.hpp"

namespace zg::tools {

namespace {

constexpr std::size_t readSize = 64 * 1024;
// Without a descriptor that tells when the shell ends, it is asked this often.
constexpr int endPollMs = 100;

// A failed wait, a death by signal and a negative code all become -1, so "exit 3" gives 3 and
// "kill -9 $$" gives -1.
int exitCode(const Result<ExitStatus>& status) {
  if (!status || status->Signal != 0 || status->Code < 0) return -1;
  return status->Code;
}

}  // namespace

std::vector<std::string> ShellArgs(const std::string& command) { return {"-c", command}; }

Result<std::unique_ptr<Run>> Run::Start(std::string command, const std::string& dir, OnLine onLine) {
  zg::Command c;
  c.Program = "/bin/sh";
  c.Args = ShellArgs(command);
  c.Dir = dir;
  c.Stdout = Stdio::Pipe;
  c.Stderr = Stdio::SameAsStdout;
  // A group of its own, so that Stop reaches everything the command starts.
  c.Group = ProcessGroup::NewGroup;
  // Made before the process, so a failure here leaves no child to clean up.
  UniqueFd quit(::eventfd(0, EFD_CLOEXEC));
  if (!quit) return Fail(Wrapf(SystemError("eventfd", errno), "running {}", command));
  auto process = Process::Start(c);
  if (!process) return Fail(Wrapf(process.error(), "running {}", command));
  // Taken out first because the order in which the constructor's arguments below are evaluated is
  // not fixed, and one of them moves the process away.
  UniqueFd output = std::move(process->Stdout());
  return std::unique_ptr<Run>(
      new Run(std::move(command), std::move(*process), std::move(output), std::move(quit), std::move(onLine)));
}

Run::Run(std::string command, Process process, UniqueFd output, UniqueFd quit, OnLine onLine)
    : command_(std::move(command)),
      process_(std::move(process)),
      output_(std::move(output)),
      quit_(std::move(quit)),
      onLine_(std::move(onLine)),
      reader_(StartThread([this] { read(); })) {}

Run::~Run() {
  Stop();
  {
    // Set before the join, so the reader's closing tell stays silent. A callback already under way
    // is waited for, so onLine_ must not destroy the Run or wait for the thread doing so.
    std::lock_guard lock(mu_);
    quitting_ = true;
  }
  std::uint64_t one = 1;
  // Should the write fail, the reader still ends with the output, which the kill closes.
  [[maybe_unused]] ssize_t written = ::write(quit_.Get(), &one, sizeof one);
  reader_.join();
}

std::vector<std::string> Run::Lines() const {
  std::lock_guard lock(mu_);
  told_ = false;
  return {lines_.begin(), lines_.end()};
}

std::int64_t Run::Dropped() const {
  std::lock_guard lock(mu_);
  return dropped_;
}

std::pair<bool, int> Run::Done() const {
  std::lock_guard lock(mu_);
  return {finished_, exit_};
}

Snapshot Run::Current() const {
  std::lock_guard lock(mu_);
  told_ = false;
  return {{lines_.begin(), lines_.end()}, dropped_, finished_, exit_, revision_};
}

void Run::Stop() {
  std::lock_guard lock(mu_);
  if (finished_) return;
  if (!process_.KillGroup(SIGKILL)) (void)process_.Kill(SIGKILL);
}

// onLine_ runs with the lock released, since it may call Lines or Current, which take mu_
// themselves.
void Run::tell() {
  std::unique_lock lock(mu_);
  bool call = onLine_ && !told_ && !quitting_;
  told_ = true;
  lock.unlock();
  if (call) onLine_();
}

void Run::add(std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::lock_guard lock(mu_);
  for (auto& line : lines) {
    if (lines_.size() >= maxLines) {
      lines_.pop_front();
      ++dropped_;
    }
    lines_.push_back(std::move(line));
  }
  ++revision_;
  lines.clear();
}

void Run::finish(int exit) {
  {
    std::lock_guard lock(mu_);
    finished_ = true;
    exit_ = exit;
    ++revision_;
  }
  tell();
}

void Run::read() {
  using Clock = std::chrono::steady_clock;
  LineSplitter splitter(maxLineBytes, std::string(cutLineMark));
  std::vector<std::string> batch;
  auto emit = [&batch](std::string line) { batch.push_back(std::move(line)); };
  std::string buffer(readSize, '\0');
  bool ended = false;
  Clock::time_point cutoff;
  // Lines kept but not told about yet, and when telling is next allowed.
  bool untold = false;
  Clock::time_point nextTell;
  auto msUntil = [](Clock::time_point t) {
    // Rounded up so that a remaining 0.4 ms waits 1 ms instead of spinning, and held at 0 because
    // poll takes a negative timeout as no limit.
    return std::max<long long>(std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count(), 0);
  };
  for (;;) {
    long long timeout = -1;
    if (ended) {
      timeout = msUntil(cutoff);
      if (timeout <= 0) break;  // something the command left behind still holds the output
    } else if (process_.EndFd() < 0) {
      timeout = endPollMs;
    }
    // -1 means no limit, so a plain minimum would wrongly prefer it; with 100 and 5 ms left until
    // nextTell the wait is 5.
    if (untold) timeout = timeout < 0 ? msUntil(nextTell) : std::min(timeout, msUntil(nextTell));
    pollfd fds[3] = {{output_.Get(), POLLIN, 0},
                     {quit_.Get(), POLLIN, 0},
                     {ended ? -1 : process_.EndFd(), POLLIN, 0}};
    int ready = ::poll(fds, 3, static_cast<int>(timeout));
    // After EINTR the revents are still 0, so the round falls through to the timed checks.
    if (ready < 0 && errno != EINTR) break;
    if (fds[1].revents != 0) break;
    if (!ended && (fds[2].revents != 0 || (process_.EndFd() < 0 && process_.Ended()))) {
      ended = true;
      cutoff = Clock::now() + stopGrace;
    }
    // Any event counts, not just POLLIN: a hangup must reach the read, whose 0 ends the loop.
    if (fds[0].revents != 0) {
      ssize_t got = ::read(output_.Get(), buffer.data(), buffer.size());
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) break;
      splitter.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)), emit);
      untold = untold || !batch.empty();
      add(batch);
    }
    if (untold && Clock::now() >= nextTell) {
      tell();
      untold = false;
      nextTell = Clock::now() + tellInterval;
    }
  }
  // Keeps an unterminated last line, such as that of printf 'three'; finish then tells about it.
  splitter.Finish(emit);
  add(batch);
  // Whatever still writes to the output now gets a broken pipe instead of blocking.
  (void)output_.Close();
  finish(exitCode(process_.Wait()));
}

std::vector<std::string> DialogLines(const Snapshot& snapshot) {
  std::vector<std::string> lines;
  lines.reserve(snapshot.Lines.size() + 1);
  if (snapshot.Dropped > 0) lines.push_back(fmt::format("… {} earlier lines dropped …", snapshot.Dropped));
  lines.insert(lines.end(), snapshot.Lines.begin(), snapshot.Lines.end());
  // A notice of dropped lines also counts as content here.
  if (snapshot.Finished && lines.empty()) lines.push_back("(no output)");
  return lines;
}

std::string DialogTitle(std::string_view command, const Snapshot& snapshot) {
  if (!snapshot.Finished) return fmt::format("{} — running", command);
  if (snapshot.Exit == 0) return fmt::format("{} — ok", command);
  return fmt::format("{} — exit {}", command, snapshot.Exit);
}

std::string EditorText(const Snapshot& snapshot) {
  std::string text;
  for (std::size_t i = 0; i < snapshot.Lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += snapshot.Lines[i];
  }
  return text;
}

}  // namespace zg::tools
