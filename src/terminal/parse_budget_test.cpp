#include "terminal/parse_budget.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/test_support.hpp"

namespace zg::terminal {
namespace {

using namespace std::chrono_literals;

TEST(ParseBudget, ReadersWaitOnceTheShareIsSpent) {
  ParseBudget budget(0.5, 10ms, 1);
  auto t = ParseBudget::Clock::time_point{} + 1h;
  EXPECT_EQ(budget.Spend(4ms, t), 0ns);  // within the burst
  EXPECT_EQ(budget.Spend(6ms, t), 0ns);  // exactly spent
  // 2 ms over at half a core: 4 ms to earn it back.
  EXPECT_EQ(budget.Spend(2ms, t), 4ms);
  // 20 ms later 10 ms were earned, but only the burst is kept: 10 ms less the 2 ms owed.
  EXPECT_EQ(budget.Spend(0ns, t + 20ms), 0ns);
  EXPECT_EQ(budget.Spend(8ms, t + 20ms), 0ns);
  EXPECT_EQ(budget.Spend(1ms, t + 20ms), 2ms);
}

TEST(ParseBudget, AtMostTheSlotsParseAtOnce) {
  ParseBudget budget(1, 1ms, 1);
  budget.Enter();
  std::atomic<bool> entered = false;
  std::jthread second([&] {
    budget.Enter();
    entered = true;
    budget.Leave();
  });
  // The second reader waits while the slot is taken...
  EXPECT_FALSE(zg::testing::WaitUntil([&] { return entered.load(); }, 200ms));
  budget.Leave();
  // ...and gets it once it is free.
  EXPECT_TRUE(zg::testing::WaitUntil([&] { return entered.load(); }, 20s));
}

}  // namespace
}  // namespace zg::terminal
