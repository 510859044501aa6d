#include "platform/pty.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include <linux/close_range.h>

#include "platform/process.hpp"

namespace zg {
namespace {

// The system's reason alone, keeping the kind of failure for Is.
Error reason(int errnum) {
  Error full = SystemError("", errnum);
  return Error(full.Message().substr(2), full);
}

std::vector<char*> cStrings(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (const auto& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// What the child reports through the status pipe when it cannot reach exec.
enum class Step : int { Setup, Session, ControllingTerminal, Descriptors, Directory, Exec };
struct ChildFailure {
  Step step;
  int err;
};

// A descriptor at 3 or above, so that placing the slave on 0, 1 and 2 cannot clobber it and
// dup2 onto itself cannot leave close-on-exec set.
int aboveStdio(int fd) {
  if (fd >= 3) return fd;
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void childMain(int slave, int status, const char* path, char* const* argv,
                            char* const* envp, const char* dir) {
  auto fail = [&status](Step step) {
    ChildFailure failure{step, errno};
    while (::write(status, &failure, sizeof failure) < 0 && errno == EINTR) {
    }
    ::_exit(127);
  };
  status = aboveStdio(status);
  if (status < 0) ::_exit(127);
  slave = aboveStdio(slave);
  if (slave < 0) fail(Step::Setup);

  // Ignored signals and the signal mask survive exec; the program must start as a terminal
  // would start it, where Ctrl-C interrupts.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  if (::setsid() < 0) fail(Step::Session);
  if (::ioctl(slave, TIOCSCTTY, 0) < 0) fail(Step::ControllingTerminal);
  for (int fd = 0; fd < 3; ++fd) {
    if (::dup2(slave, fd) < 0) fail(Step::Descriptors);
  }
  ::close(slave);
  if (dir[0] != '\0' && ::chdir(dir) < 0) fail(Step::Directory);
  // Descriptors the rest of the process opened without close-on-exec stay out of the child;
  // kernels without close_range simply keep the old behaviour.
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
  ::execve(path, argv, envp);
  fail(Step::Exec);
  ::_exit(127);  // not reached: fail exits
}

Error childError(const ChildFailure& failure, const PtyProgram& program, const std::string& path) {
  switch (failure.step) {
    case Step::Exec: return SystemError(path, failure.err);
    case Step::Directory: return SystemError("chdir " + program.dir, failure.err);
    case Step::Session: return SystemError("starting a session", failure.err);
    case Step::ControllingTerminal: return SystemError("taking the controlling terminal", failure.err);
    case Step::Descriptors:
    case Step::Setup: break;
  }
  return SystemError("connecting the standard descriptors", failure.err);
}

}  // namespace

Result<int> OpenPtyMaster() {
  int fd = ::open("/dev/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fail(reason(errno));
  return fd;
}

Result<void> UnlockPty(int master) {
  int unlock = 0;
  if (::ioctl(master, TIOCSPTLCK, &unlock) < 0) return Fail(reason(errno));
  return {};
}

Result<int> PtyNumber(int master) {
  unsigned int number = 0;
  if (::ioctl(master, TIOCGPTN, &number) < 0) return Fail(reason(errno));
  return static_cast<int>(number);
}

Result<int> OpenPtySlave(int number) {
  std::string path = fmt::format("/dev/pts/{}", number);
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fail(reason(errno));
  return fd;
}

Result<void> SetPtySize(int fd, int columns, int rows) {
  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  if (::ioctl(fd, TIOCSWINSZ, &ws) < 0) return Fail(reason(errno));
  return {};
}

Result<pid_t> SpawnOnPty(int slave, const PtyProgram& program) {
  std::string path = program.path;
  if (path.find('/') == std::string::npos) {
    auto found = LookPath(path);
    if (!found) return Fail(found.error());
    path = std::move(*found);
  }
  // Everything the child needs is made before fork: it may not allocate.
  std::vector<char*> argv = cStrings(program.argv);
  std::vector<char*> envp = cStrings(program.env);
  auto status = MakePipe();
  if (!status) return Fail(status.error());

  // Signals stay blocked across fork so that no handler of ours runs in the child before it
  // has reset them.
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  pid_t pid = ::fork();
  if (pid == 0) childMain(slave, status->Write.Get(), path.c_str(), argv.data(), envp.data(), program.dir.c_str());
  int forkErr = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) return Fail(SystemError("fork", forkErr));
  status->Write = UniqueFd();

  // The pipe closes without a word when exec succeeds; otherwise the child says what failed.
  ChildFailure failure{};
  ssize_t n;
  do {
    n = ::read(status->Read.Get(), &failure, sizeof failure);
  } while (n < 0 && errno == EINTR);
  if (n == 0) return pid;
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (n != static_cast<ssize_t>(sizeof failure)) failure = ChildFailure{Step::Setup, EIO};
  return Fail(childError(failure, program, path));
}

}  // namespace zg
