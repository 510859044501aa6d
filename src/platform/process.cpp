#include "platform/process.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/child_groups.hpp"
#include "platform/files.hpp"

extern char** environ;

namespace zg {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

Result<void> UniqueFd::Close() {
  int fd = std::exchange(fd_, -1);
  if (fd < 0) return {};
  // Linux releases the descriptor even when close reports an error: never retry.
  if (::close(fd) != 0 && errno != EINTR) return Fail(SystemError("close", errno));
  return {};
}

namespace {

// Keeps descriptors we make off 0, 1 and 2, which a process that closed its standard
// descriptors would hand out again: the child's dup2 onto those numbers must never clobber a
// source it still needs.
Result<UniqueFd> aboveStdio(UniqueFd fd) {
  if (fd.Get() > 2) return fd;
  int moved = ::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 3);
  if (moved < 0) return Fail(SystemError("fcntl", errno));
  return UniqueFd(moved);
}

}  // namespace

Result<Pipe> MakePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Fail(SystemError("pipe", errno));
  UniqueFd r(fds[0]), w(fds[1]);
  auto read = aboveStdio(std::move(r));
  if (!read) return Fail(read.error());
  auto write = aboveStdio(std::move(w));
  if (!write) return Fail(write.error());
  return Pipe{std::move(*read), std::move(*write)};
}

std::string ExitStatus::String() const {
  if (Signal == 0) return fmt::format("exit status {}", Code);
  const char* name = ::sigdescr_np(Signal);
  std::string text = name ? name : fmt::format("signal {}", Signal);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return "signal: " + text;
}

std::string ExitStatus::SignalName() const {
  if (Signal == 0) return {};
  const char* abbrev = ::sigabbrev_np(Signal);
  return abbrev ? fmt::format("SIG{}", abbrev) : fmt::format("signal {}", Signal);
}

std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  for (const auto& [name, value] : extra) {
    std::string prefix = name + "=";
    std::erase_if(env, [&](const std::string& v) { return v.starts_with(prefix); });
    env.push_back(prefix + value);
  }
  return env;
}

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool isNonDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

Result<std::string> LookPath(std::string_view name, std::span<const std::string> extraDirs) {
  std::string wanted(name);
  auto notFound = [&] {
    return Fail(Error(fmt::format("{}: executable file not found in $PATH", wanted), ErrNotExist));
  };
  if (wanted.empty()) return notFound();
  if (wanted.find('/') != std::string::npos) {
    if (isExecutableFile(wanted)) return wanted;
    return notFound();
  }
  std::string pathList = GetEnv("PATH");
  std::string_view path = pathList;
  while (!path.empty()) {
    std::size_t colon = path.find(':');
    std::string_view dir = path.substr(0, colon);
    path = colon == std::string_view::npos ? std::string_view() : path.substr(colon + 1);
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = JoinPath(dir, wanted);
    if (isExecutableFile(candidate)) return candidate;
  }
  for (const std::string& dir : extraDirs) {
    if (dir.empty()) continue;
    std::string candidate = JoinPath(dir, wanted);
    if (isNonDirectory(candidate)) return candidate;
  }
  return notFound();
}

struct Process::State {
  pid_t pid = -1;
  bool ownGroup = false;
  UniqueFd pidfd;  // empty where the kernel has no pidfd_open
  UniqueFd stdio[3];

  std::mutex mu;  // guards status; reaping and signalling happen under it
  std::optional<ExitStatus> status;

  // Reaps the process if it has ended; true when there is a status. Called under mu.
  bool reapIfEnded(bool block) {
    if (status) return true;
    int raw = 0;
    pid_t got;
    do {
      got = ::waitpid(pid, &raw, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return false;
    ExitStatus s;
    if (got < 0) {
      // Someone else reaped it (a SIGCHLD handler set to SIG_IGN, say): nothing more to learn.
      s.Code = -1;
    } else if (WIFSIGNALED(raw)) {
      s.Signal = WTERMSIG(raw);
    } else {
      s.Code = WEXITSTATUS(raw);
    }
    status = s;
    if (ownGroup) ForgetChildGroup(pid);
    return true;
  }

  // Blocks until the process has ended, without reaping it (so its pid stays reserved and
  // Kill cannot reach another process meanwhile).
  void awaitEnd() {
    siginfo_t info;
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
  }

  // Like awaitEnd with a deadline; true when the process has ended.
  bool awaitEndUntil(std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    for (;;) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno == EINTR) continue;
        return true;  // nothing left to wait for
      }
      if (info.si_pid != 0) return true;
      auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
      if (left <= milliseconds(0)) return false;
      if (pidfd) {
        pollfd p{pidfd.Get(), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<milliseconds::rep>(left.count() + 1, 1 << 30)));
      } else {
        std::this_thread::sleep_for(std::min(left, milliseconds(5)));
      }
    }
  }
};

Process::Process(std::unique_ptr<State> state) : state_(std::move(state)) {}
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    Process dropped(std::move(*this));
    state_ = std::move(other.state_);
  }
  return *this;
}

Process::~Process() {
  if (!state_ || state_->pid < 0) return;
  std::lock_guard lock(state_->mu);
  if (state_->status) return;
  if (state_->ownGroup) ::kill(-state_->pid, SIGKILL);
  ::kill(state_->pid, SIGKILL);
  state_->reapIfEnded(true);
}

pid_t Process::Pid() const { return state_->pid; }
UniqueFd& Process::Stdin() { return state_->stdio[0]; }
UniqueFd& Process::Stdout() { return state_->stdio[1]; }
UniqueFd& Process::Stderr() { return state_->stdio[2]; }

Result<ExitStatus> Process::Wait() {
  state_->awaitEnd();
  std::lock_guard lock(state_->mu);
  state_->reapIfEnded(true);
  return *state_->status;
}

Result<std::optional<ExitStatus>> Process::WaitFor(std::chrono::milliseconds timeout) {
  if (!state_->awaitEndUntil(std::chrono::steady_clock::now() + timeout)) {
    return std::optional<ExitStatus>();
  }
  std::lock_guard lock(state_->mu);
  state_->reapIfEnded(true);
  return state_->status;
}

bool Process::Ended() {
  std::lock_guard lock(state_->mu);
  if (state_->status) return true;
  siginfo_t info{};
  int got;
  do {
    got = ::waitid(P_PID, static_cast<id_t>(state_->pid), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (got != 0 && errno == EINTR);
  return got != 0 || info.si_pid != 0;  // an error means there is nothing left to wait for
}

int Process::EndFd() const { return state_->pidfd.Get(); }

Result<void> Process::Kill(int signal) {
  std::lock_guard lock(state_->mu);
  if (state_->status) return {};
  if (::kill(state_->pid, signal) != 0 && errno != ESRCH) return Fail(SystemError("kill", errno));
  return {};
}

Result<void> Process::KillGroup(int signal) {
  if (!state_->ownGroup) return Fail(Error("kill: the process does not lead a group of its own"));
  std::lock_guard lock(state_->mu);
  if (state_->status) return {};
  if (::kill(-state_->pid, signal) != 0 && errno != ESRCH) return Fail(SystemError("kill", errno));
  return {};
}

namespace {

// What the child writes on the status pipe when it cannot reach exec.
struct ChildFailure {
  int step;  // which step failed
  int err;   // its errno
};
enum : int { stepGroup = 1, stepDup, stepChdir, stepExec };

// Everything the child needs, made before fork: after fork the child may not allocate.
struct Prepared {
  std::string path;
  std::vector<std::string> argStore, envStore;
  std::vector<char*> argv, envp;
  std::string dir;
  int source[3] = {-1, -1, -1};  // the descriptors that become 0, 1 and 2; -1 keeps ours
  ProcessGroup group = ProcessGroup::Inherit;
  bool stderrToStdout = false;
  int maxFd = 1024;  // the descriptor limit, for kernels without close_range
};

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void runChild(const Prepared& p, int statusFd) {
  auto fail = [statusFd](int step) {
    ChildFailure f{step, errno};
    ssize_t ignored = ::write(statusFd, &f, sizeof f);
    (void)ignored;
    ::_exit(127);
  };
  // A child starts with default signal handling, whatever this process ignores or catches.
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  }
  if (p.group == ProcessGroup::NewSession && ::setsid() < 0) fail(stepGroup);
  if (p.group == ProcessGroup::NewGroup && ::setpgid(0, 0) != 0) fail(stepGroup);
  // The sources are all above 2 (see aboveStdio), so no dup2 overwrites a later source; the
  // copies lose close-on-exec, the originals keep it.
  for (int i = 0; i < 3; ++i) {
    if (p.source[i] >= 0 && ::dup2(p.source[i], i) < 0) fail(stepDup);
  }
  if (p.stderrToStdout && ::dup2(1, 2) < 0) fail(stepDup);
  // Descriptors this process inherited or opened without close-on-exec stay out of the
  // child too; the status pipe, close-on-exec already, stays usable until exec.
  if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < p.maxFd; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  if (!p.dir.empty() && ::chdir(p.dir.c_str()) != 0) fail(stepChdir);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(p.path.c_str(), p.argv.data(), p.envp.data());
  fail(stepExec);
  ::_exit(127);
}

}  // namespace

Result<Process> Process::Start(const Command& command) {
  Prepared p;
  if (command.Program.find('/') != std::string::npos) {
    p.path = command.Program;  // exec says what is wrong with it, if anything
  } else {
    auto found = LookPath(command.Program);
    if (!found) return Fail(found.error());
    p.path = std::move(*found);
  }
  p.argStore.push_back(command.Program);
  p.argStore.insert(p.argStore.end(), command.Args.begin(), command.Args.end());
  p.envStore = EnvironmentWith(command.Env);
  for (auto& a : p.argStore) p.argv.push_back(a.data());
  p.argv.push_back(nullptr);
  for (auto& e : p.envStore) p.envp.push_back(e.data());
  p.envp.push_back(nullptr);
  p.dir = command.Dir;
  p.group = command.Group;
  if (long limit = ::sysconf(_SC_OPEN_MAX); limit > 0) p.maxFd = static_cast<int>(std::min(limit, 1L << 20));

  auto state = std::make_unique<State>();
  state->ownGroup = command.Group != ProcessGroup::Inherit;

  // The child's ends, kept until fork has copied them.
  UniqueFd childEnds[3];
  const Stdio modes[3] = {command.Stdin, command.Stdout, command.Stderr};
  for (int i = 0; i < 3; ++i) {
    switch (modes[i]) {
      case Stdio::Inherit:
        break;
      case Stdio::SameAsStdout:
        p.stderrToStdout = i == 2;
        break;
      case Stdio::Null: {
        UniqueFd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
        if (!null) return Fail(SystemError("open /dev/null", errno));
        auto moved = aboveStdio(std::move(null));
        if (!moved) return Fail(moved.error());
        childEnds[i] = std::move(*moved);
        break;
      }
      case Stdio::Pipe: {
        auto pipe = MakePipe();
        if (!pipe) return Fail(pipe.error());
        if (i == 0) {
          childEnds[i] = std::move(pipe->Read);
          state->stdio[i] = std::move(pipe->Write);
        } else {
          childEnds[i] = std::move(pipe->Write);
          state->stdio[i] = std::move(pipe->Read);
        }
        break;
      }
    }
    p.source[i] = childEnds[i].Get();
  }
  auto status = MakePipe();
  if (!status) return Fail(status.error());

  // Signals stay blocked across fork so that no handler of ours runs in the child before it
  // has reset them.
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  pid_t pid = ::fork();
  if (pid == 0) runChild(p, status->Write.Get());
  int forkErr = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) return Fail(SystemError("fork", forkErr));
  state->pid = pid;
  if (state->ownGroup) RegisterChildGroup(pid, ChildKind::Program);

  status->Write = UniqueFd();
  for (auto& end : childEnds) end = UniqueFd();

  // The status pipe closes without a word when exec succeeds.
  ChildFailure failure{};
  ssize_t got;
  do {
    got = ::read(status->Read.Get(), &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    {
      std::lock_guard lock(state->mu);
      state->reapIfEnded(true);
    }
    switch (failure.step) {
      case stepChdir: return Fail(SystemError("chdir " + p.dir, failure.err));
      case stepExec: return Fail(SystemError(p.path, failure.err));
      case stepGroup: return Fail(SystemError("setting the process group", failure.err));
      default: return Fail(SystemError("connecting the standard descriptors", failure.err));
    }
  }
  state->pidfd = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  return Process(std::move(state));
}

}  // namespace zg
