/*
 * Checks with real sleeps that callbacks come when due and not after being cancelled, counting
 * them in atomics because they run on other threads.
 */
#include "platform/timer.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace zg {
namespace {

using namespace std::chrono_literals;

TEST(Timer, ResetPostponesAndStopDisarms) {
  std::atomic<int> fired{0};
  Timer timer([&] { ++fired; });
  timer.Reset(60ms);
  std::this_thread::sleep_for(30ms);
  timer.Reset(60ms);  // postponed: nothing at the first due time
  // About 70 ms have passed: beyond the first due time of 60, short of the second at 90.
  std::this_thread::sleep_for(40ms);
  EXPECT_EQ(fired, 0);
  std::this_thread::sleep_for(120ms);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timer.Armed());
  timer.Reset(30ms);
  timer.Stop();
  std::this_thread::sleep_for(80ms);
  EXPECT_EQ(fired, 1);
}

TEST(Ticker, TicksUntilStopped) {
  std::atomic<int> ticks{0};
  Ticker ticker(10ms, [&] { ++ticks; });
  std::this_thread::sleep_for(100ms);
  ticker.Stop();
  // Stop has joined the thread, so this count is final.
  int seen = ticks;
  // Around ten ticks fit; asking for three leaves room for a slow machine.
  EXPECT_GE(seen, 3);
  std::this_thread::sleep_for(40ms);
  EXPECT_EQ(ticks, seen);
}

}  // namespace
}  // namespace zg
