#include "platform/child_groups.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace zg {
namespace {

// A slot holds 0 when free, else the group's id in the low 32 bits and its kind above them.
constexpr int kSlots = 256;
std::atomic<std::uint64_t> slots[kSlots];

constexpr std::uint64_t kTerminalBit = std::uint64_t{1} << 32;

std::uint64_t pack(pid_t group, ChildKind kind) {
  return static_cast<std::uint32_t>(group) | (kind == ChildKind::Terminal ? kTerminalBit : 0);
}
pid_t groupOf(std::uint64_t slot) { return static_cast<pid_t>(slot & 0xffffffffu); }
bool isTerminal(std::uint64_t slot) { return (slot & kTerminalBit) != 0; }

constexpr int kGuarded[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kGuardedCount = sizeof kGuarded / sizeof kGuarded[0];
struct sigaction previous[kGuardedCount];
// A handler has no time to lose: the children get this long before SIGKILL.
constexpr std::chrono::milliseconds kHandlerGrace{100};

std::int64_t nowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// Gone means no process is left in the group; reaping the leader first lets its group go.
bool gone(pid_t group) {
  ::waitpid(group, nullptr, WNOHANG);
  return ::kill(-group, 0) != 0 && errno == ESRCH;
}

void onFatal(int sig) {
  int savedErrno = errno;
  EndChildGroups(kHandlerGrace);
  for (int i = 0; i < kGuardedCount; ++i) {
    if (kGuarded[i] == sig) ::sigaction(sig, &previous[i], nullptr);
  }
  // Pending until this handler returns; then it takes its course as it would have.
  ::raise(sig);
  errno = savedErrno;
}

}  // namespace

void RegisterChildGroup(pid_t group, ChildKind kind) {
  if (group <= 0) return;
  for (auto& slot : slots) {
    std::uint64_t free = 0;
    if (slot.compare_exchange_strong(free, pack(group, kind))) return;
  }
}

void ForgetChildGroup(pid_t group) {
  for (auto& slot : slots) {
    std::uint64_t held = slot.load();
    if (held != 0 && groupOf(held) == group) slot.compare_exchange_strong(held, 0);
  }
}

void EndChildGroups(std::chrono::milliseconds grace) {
  int savedErrno = errno;
  pid_t groups[kSlots];
  int count = 0;
  for (auto& slot : slots) {
    std::uint64_t held = slot.exchange(0);
    if (held == 0) continue;
    groups[count++] = groupOf(held);
    ::kill(-groupOf(held), isTerminal(held) ? SIGHUP : SIGTERM);
  }
  std::int64_t deadline = nowMs() + grace.count();
  for (;;) {
    int left = 0;
    for (int i = 0; i < count; ++i) {
      if (groups[i] != 0 && gone(groups[i])) groups[i] = 0;
      if (groups[i] != 0) ++left;
    }
    if (left == 0 || nowMs() >= deadline) break;
    timespec pause{0, 5'000'000};
    ::nanosleep(&pause, nullptr);
  }
  for (int i = 0; i < count; ++i) {
    if (groups[i] != 0) ::kill(-groups[i], SIGKILL);
  }
  errno = savedErrno;
}

void ExitBySignal(int sig, std::chrono::milliseconds grace) {
  EndChildGroups(grace);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

void GuardChildGroups() {
  for (int i = 0; i < kGuardedCount; ++i) {
    int sig = kGuarded[i];
    ::sigaction(sig, nullptr, &previous[i]);
    if (previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = onFatal;
    // A crash caused by a stack overflow needs the alternate stack, when one is set up.
    sa.sa_flags = SA_RESTART | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

}  // namespace zg
