#include "platform/tty_guard.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>

// Everything the handlers touch is set before the terminal's descriptor is published in an
// atomic, and they only call async-signal-safe functions: write, tcsetattr, sigaction, raise,
// pthread_sigmask, getpid, alarm.

namespace zg {
namespace {

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kTerminationSignals[] = {SIGHUP, SIGTERM, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kAllSignals[] = {SIGINT, SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV,  SIGABRT, SIGBUS,
                               SIGFPE, SIGILL,  SIGTSTP, SIGCONT, SIGWINCH, SIGALRM};
constexpr int kSignalCount = sizeof kAllSignals / sizeof kAllSignals[0];

struct Guard {
  std::atomic<int> fd{-1};
  pid_t pid = 0;  // a forked child that has not exec'd yet must leave the terminal alone
  termios saved{};
  termios raw{};
  int notifyFd = -1;
  std::atomic<unsigned> modes{0};
  std::atomic<bool> stopping{false};
  std::atomic<int> terminating{0};  // the first termination signal, once one came
  struct sigaction old[kSignalCount]{};
  bool installed[kSignalCount]{};
  stack_t oldStack{};
  bool ownStack = false;
};

Guard g;
std::mutex armMu;  // Arm and Release run on ordinary threads; handlers never take it
alignas(16) char altStack[64 * 1024];

int slot(int sig) {
  for (int i = 0; i < kSignalCount; ++i) {
    if (kAllSignals[i] == sig) return i;
  }
  return -1;
}

bool among(int sig, const auto& signals) {
  for (int s : signals) {
    if (s == sig) return true;
  }
  return false;
}

void writeAll(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

void restore(int fd) {
  unsigned modes = g.modes.load();
  if (modes & GuardMouse) writeAll(fd, "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l");
  if (modes & GuardPaste) writeAll(fd, "\x1b[?2004l");
  writeAll(fd, "\x1b[0m");
  if (modes & GuardCursorStyled) writeAll(fd, "\x1b[0 q\x1b]112\x07");
  writeAll(fd, "\x1b[?25h\x1b[?1049l");
  ::tcsetattr(fd, TCSANOW, &g.saved);
}

void enter(int fd) {
  ::tcsetattr(fd, TCSANOW, &g.raw);
  unsigned modes = g.modes.load();
  writeAll(fd, EnterSequence);
  if (modes & GuardMouse) writeAll(fd, MouseOnSequence);
  if (modes & GuardPaste) writeAll(fd, PasteOnSequence);
}

void notify(char c) {
  // A full pipe already holds a notification the screen has yet to read.
  if (g.notifyFd >= 0 && ::write(g.notifyFd, &c, 1) < 0) return;
}

bool ours() { return g.fd.load() >= 0 && ::getpid() == g.pid; }

void install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_flags = SA_RESTART;
  // A stack overflow still gets its terminal back.
  if (among(sig, kCrashSignals)) sa.sa_flags |= SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  ::sigaction(sig, &sa, nullptr);
}

void onFatal(int sig) {
  int savedErrno = errno;
  if (::getpid() == g.pid) {
    int fd = g.fd.exchange(-1);
    if (fd >= 0) restore(fd);
  }
  // Put back what was there before (the default action, or a sanitizer's reporter) and let
  // the signal, pending until this handler returns, take its course.
  int i = slot(sig);
  ::sigaction(sig, &g.old[i], nullptr);
  ::raise(sig);
  errno = savedErrno;
}

void onTerminate(int sig) {
  int savedErrno = errno;
  int first = 0;
  if (ours() && g.terminating.compare_exchange_strong(first, sig)) {
    notify(GuardTerminated);
    ::alarm(TerminationWatchdogSeconds);
  } else {
    onFatal(first != 0 ? first : sig);
  }
  errno = savedErrno;
}

void onWatchdog(int) {
  if (int first = g.terminating.load(); first != 0) onFatal(first);
}

void onStop(int sig);

void onContinue(int) {
  // A stop through SIGTSTP takes the terminal again in onStop; a SIGSTOP left it raw, but the
  // shell may have changed it meanwhile.
  if (!ours() || g.stopping.load()) return;
  int savedErrno = errno;
  enter(g.fd.load());
  notify(GuardContinued);
  errno = savedErrno;
}

void onStop(int) {
  int savedErrno = errno;
  if (ours()) {
    int fd = g.fd.load();
    restore(fd);
    g.stopping.store(true);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGTSTP, &dfl, nullptr);
    ::raise(SIGTSTP);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    // The process stops here, and goes on from here when continued (at once when its process
    // group is orphaned and the stop does not happen).
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    install(SIGTSTP, onStop);
    g.stopping.store(false);
    if (g.fd.load() == fd) {
      enter(fd);
      notify(GuardContinued);
    }
  }
  errno = savedErrno;
}

void onWindowChange(int) {
  int savedErrno = errno;
  if (ours()) notify(GuardWindowChanged);
  errno = savedErrno;
}

void atExit() {
  if (::getpid() != g.pid) return;
  int fd = g.fd.exchange(-1);
  if (fd >= 0) restore(fd);
}

}  // namespace

Result<void> GuardTerminal(int fd, const termios& saved, const termios& raw, int notifyFd) {
  std::lock_guard lock(armMu);
  if (g.fd.load() >= 0) return Fail(Error("another terminal screen is active"));
  static std::once_flag atExitOnce;
  std::call_once(atExitOnce, [] { std::atexit(atExit); });
  g.pid = ::getpid();
  g.saved = saved;
  g.raw = raw;
  g.notifyFd = notifyFd;
  g.modes.store(0);
  g.stopping.store(false);
  g.terminating.store(0);

  stack_t current{};
  g.ownStack = ::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE);
  if (g.ownStack) {
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    g.ownStack = ::sigaltstack(&ss, &g.oldStack) == 0;
  }
  for (int i = 0; i < kSignalCount; ++i) {
    int sig = kAllSignals[i];
    ::sigaction(sig, nullptr, &g.old[i]);
    bool fatal = among(sig, kFatalSignals);
    // A death or a stop the process was told to ignore (nohup, a wrapper) stays ignored.
    g.installed[i] = !((fatal || sig == SIGTSTP) && g.old[i].sa_handler == SIG_IGN);
    if (!g.installed[i]) continue;
    install(sig, among(sig, kTerminationSignals) ? onTerminate
                 : fatal                         ? onFatal
                 : sig == SIGTSTP                ? onStop
                 : sig == SIGCONT                ? onContinue
                 : sig == SIGALRM                ? onWatchdog
                                                 : onWindowChange);
  }
  g.fd.store(fd);
  return {};
}

void SetGuardModes(unsigned modes) { g.modes.store(modes); }

int PendingTermination() { return g.terminating.load(); }

void ReleaseTerminal() {
  std::lock_guard lock(armMu);
  int fd = g.fd.exchange(-1);
  if (fd < 0) return;
  restore(fd);
  if (g.terminating.load() != 0) ::alarm(0);
  for (int i = 0; i < kSignalCount; ++i) {
    if (g.installed[i]) ::sigaction(kAllSignals[i], &g.old[i], nullptr);
    g.installed[i] = false;
  }
  if (g.ownStack) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    g.ownStack = false;
  }
}

}  // namespace zg
