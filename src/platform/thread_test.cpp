#include "platform/thread.hpp"

#include <signal.h>

#include <atomic>

#include <gtest/gtest.h>

namespace zg {
namespace {

// The stack a thread runs on, or 0 without one.
std::size_t alternateStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE)) return 0;
  return current.ss_size;
}

TEST(StartThread, EveryThreadHasAStackForSignalsAndItsStopToken) {
  std::size_t plain = 0, stoppable = 0;
  std::atomic<bool> stopped{false};
  StartThread([&] { plain = alternateStack(); }).join();
  {
    auto t = StartThread([&](std::stop_token stop) {
      stoppable = alternateStack();
      while (!stop.stop_requested()) std::this_thread::yield();
      stopped = true;
    });
    t.request_stop();
  }
  // A sanitizer gives each thread a stack of its own size, which is then kept.
  EXPECT_GT(plain, 0u);
  EXPECT_GT(stoppable, 0u);
  EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace zg
