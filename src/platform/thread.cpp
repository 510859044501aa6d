#include "platform/thread.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace zg {

namespace {

// Room for the crash handler, and at least what the system asks for.
std::size_t stackSize() {
  long least = ::sysconf(_SC_SIGSTKSZ);
  return std::max<std::size_t>(64 * 1024, least > 0 ? static_cast<std::size_t>(least) : 0);
}

}  // namespace

SignalStack::SignalStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
  auto memory = std::make_unique<char[]>(stackSize());
  stack_t ss{};
  ss.ss_sp = memory.get();
  ss.ss_size = stackSize();
  if (::sigaltstack(&ss, nullptr) == 0) memory_ = std::move(memory);
}

SignalStack::~SignalStack() {
  if (!memory_) return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  ::sigaltstack(&off, nullptr);
}

void LowerPriority(int steps) {
  if (steps <= 0) return;
  // On Linux the nice value is each thread's own: PRIO_PROCESS with a thread id sets it.
  auto self = static_cast<id_t>(::gettid());
  ::setpriority(PRIO_PROCESS, self, ::getpriority(PRIO_PROCESS, self) + steps);
}

}  // namespace zg
