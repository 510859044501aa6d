#include "terminal/unix_child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/child_groups.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/pty.hpp"

extern char** environ;

namespace zg::terminal {
namespace {

struct Pair {
  UniqueFd master;
  UniqueFd slave;
};

Result<Pair> openPTY() {
  auto opened = OpenPtyMaster();
  if (!opened) return Fail(Wrapf(opened.error(), "terminal: opening /dev/ptmx"));
  UniqueFd master(*opened);
  if (auto unlocked = UnlockPty(master.Get()); !unlocked) {
    return Fail(Wrapf(unlocked.error(), "terminal: unlocking the pseudo-terminal"));
  }
  auto number = PtyNumber(master.Get());
  if (!number) return Fail(Wrapf(number.error(), "terminal: naming the pseudo-terminal"));
  auto slave = OpenPtySlave(*number);
  if (!slave) return Fail(Wrapf(slave.error(), "terminal: opening the slave side"));
  return Pair{std::move(master), UniqueFd(*slave)};
}

std::string shellOrDefault(const std::string& shell) {
  if (!shell.empty()) return shell;
  std::string fromEnv = GetEnv("SHELL");
  return fromEnv.empty() ? "/bin/sh" : fromEnv;
}

// The given environment, or the editor's, with every TERM entry replaced by one for the
// terminal emulated here, placed last.
std::vector<std::string> environment(const std::optional<std::vector<std::string>>& env) {
  std::vector<std::string> out;
  auto add = [&out](std::string_view entry) {
    if (!entry.starts_with("TERM=")) out.emplace_back(entry);
  };
  if (env) {
    for (const auto& entry : *env) add(entry);
  } else {
    for (char** e = environ; *e != nullptr; ++e) add(*e);
  }
  out.emplace_back("TERM=xterm-256color");
  return out;
}

Error closedError() { return Error("terminal: session closed"); }

}  // namespace

Result<std::unique_ptr<Child>> startChild(const Options& options) {
  auto pair = openPTY();
  if (!pair) return Fail(pair.error());
  int master = pair->master.Get();
  // The size is set before the program starts, so that it never sees a terminal of 0 by 0.
  if (auto sized = SetPtySize(master, std::max(options.Width, 1), std::max(options.Height, 1)); !sized) {
    return Fail(Wrapf(sized.error(), "terminal: setting the window size"));
  }
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake || ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK) < 0) {
    return Fail(SystemError("terminal: preparing the pseudo-terminal", errno));
  }

  PtyProgram program;
  program.path = shellOrDefault(options.Shell);
  program.argv.push_back(program.path);
  program.argv.insert(program.argv.end(), options.Args.begin(), options.Args.end());
  program.dir = options.Dir;
  program.env = environment(options.Env);
  auto pid = SpawnOnPty(pair->slave.Get(), program);
  // Only the child keeps the slave open, so its exit ends the reads on the master.
  pair->slave = UniqueFd();
  if (!pid) return Fail(pid.error());
  // The shell leads a session, and so a group, of its own.
  RegisterChildGroup(*pid, ChildKind::Terminal);
  return std::make_unique<UnixChild>(std::move(pair->master), std::move(wake), *pid, BaseName(program.path));
}

UnixChild::UnixChild(UniqueFd master, UniqueFd wake, pid_t pid, std::string command)
    : master_(std::move(master)), wake_(std::move(wake)), pid_(pid), command_(std::move(command)) {}

UnixChild::~UnixChild() { (void)Close(); }

UnixChild::Use::Use(UnixChild& child) : child_(child) {
  std::lock_guard lock(child_.mu_);
  entered_ = !child_.closing_;
  if (entered_) ++child_.users_;
}

UnixChild::Use::~Use() {
  if (!entered_) return;
  std::lock_guard lock(child_.mu_);
  if (--child_.users_ == 0) child_.idle_.notify_all();
}

Result<void> UnixChild::wait(short events) {
  pollfd fds[2] = {{master_.Get(), events, 0}, {wake_.Get(), POLLIN, 0}};
  while (::poll(fds, 2, -1) < 0) {
    if (errno != EINTR) return Fail(SystemError("terminal: waiting for the pseudo-terminal", errno));
  }
  if (fds[1].revents != 0) return Fail(closedError());
  return {};
}

Result<std::size_t> UnixChild::Read(std::span<char> buffer) {
  if (buffer.empty()) return 0;
  Use use(*this);
  if (!use) return Fail(closedError());
  while (true) {
    ssize_t n = ::read(master_.Get(), buffer.data(), buffer.size());
    if (n > 0) return static_cast<std::size_t>(n);
    // Once the slave has no holders left the master reads end with EIO.
    if (n == 0) return Fail(SystemError("terminal: read", EIO));
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return Fail(SystemError("terminal: read", errno));
    if (auto ready = wait(POLLIN); !ready) return Fail(ready.error());
  }
}

Result<std::size_t> UnixChild::Write(std::string_view bytes) {
  Use use(*this);
  if (!use) return Fail(closedError());
  std::lock_guard lock(writeMu_);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(master_.Get(), bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return Fail(SystemError("terminal: write", errno));
    if (auto ready = wait(POLLOUT); !ready) return Fail(ready.error());
  }
  return done;
}

Result<void> UnixChild::Resize(int width, int height) {
  Use use(*this);
  if (!use) return Fail(closedError());
  if (auto sized = SetPtySize(master_.Get(), width, height); !sized) {
    return Fail(Wrapf(sized.error(), "terminal: setting the window size"));
  }
  return {};
}

Result<void> UnixChild::Close() {
  {
    std::unique_lock lock(mu_);
    if (closing_) return {};
    closing_ = true;
    std::uint64_t one = 1;
    (void)!::write(wake_.Get(), &one, sizeof one);
    idle_.wait(lock, [this] { return users_ == 0; });
  }
  // Closing the master hangs up the child's terminal; the kill makes sure the child and its
  // group end even if they ignore the hang-up, and the wait reaps it.
  auto closed = master_.Close();
  (void)Kill();
  (void)Wait();
  wake_ = UniqueFd();
  if (!closed) return Fail(Wrapf(closed.error(), "terminal: closing the pseudo-terminal"));
  return {};
}

Result<void> UnixChild::Kill() {
  std::lock_guard lock(statusMu_);
  if (status_) return {};
  // The child leads its own session, and so its own process group.
  if (::kill(-pid_, SIGKILL) != 0 && errno != ESRCH) return Fail(SystemError("terminal: kill", errno));
  return {};
}

ExitStatus UnixChild::Wait() {
  // Waits without reaping, so the process id stays reserved until the status is taken under
  // the lock; a second waiter, or Close, finds the status there.
  siginfo_t info;
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  std::lock_guard lock(statusMu_);
  if (status_) return *status_;
  int raw = 0;
  pid_t got;
  do {
    got = ::waitpid(pid_, &raw, 0);
  } while (got < 0 && errno == EINTR);
  ExitStatus status;
  if (got < 0) {
    status.Code = -1;  // reaped elsewhere: nothing more to learn
  } else if (WIFSIGNALED(raw)) {
    status.Signal = WTERMSIG(raw);
  } else {
    status.Code = WEXITSTATUS(raw);
  }
  status_ = status;
  ForgetChildGroup(pid_);
  return status;
}

}  // namespace zg::terminal
