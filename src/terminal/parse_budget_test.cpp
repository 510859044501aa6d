#include "terminal/parse_budget.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/test_support.hpp"

namespace zg::terminal {
namespace {

using namespace std::chrono_literals;

TEST(ParseBudget, ReadersWaitOnceTheShareIsSpent) {
  ParseBudget budget(0.5, 10ms, 1, 4);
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

TEST(ParseBudget, TheShareShrinksAsMoreTerminalsFlood) {
  // Two cores: the readers take at most half of the editor's likely part of them.
  ParseBudget budget(0.25, 10ms, 2, 2);
  auto t = ParseBudget::Clock::time_point{} + 1h;
  int terminals[9];
  EXPECT_EQ(budget.Share(t), 0.25) << "no flood: the whole share";
  budget.Spend(0ns, t, &terminals[0]);
  budget.Spend(0ns, t, &terminals[0]);
  EXPECT_EQ(budget.Share(t), 0.25) << "one terminal flooding, counted once: 0.5 * 2 / 2 is more";
  for (int& terminal : terminals) budget.Spend(0ns, t, &terminal);
  EXPECT_DOUBLE_EQ(budget.Share(t), 0.1) << "nine flooding: 0.5 * 2 / 10";
  // 10 ms of burst spent and 1 ms over at a tenth of a core: 10 ms to earn it back.
  EXPECT_EQ(budget.Spend(11ms, t), 10ms);
  // Terminals that stopped flooding no longer count; those that go on do.
  for (int i = 0; i < 4; ++i) budget.Spend(0ns, t + floodMemory - 1ms, &terminals[i]);
  EXPECT_DOUBLE_EQ(budget.Share(t + floodMemory), 0.2) << "four flooding: 0.5 * 2 / 5";
}

TEST(ParseBudget, AtMostTheSlotsParseAtOnce) {
  ParseBudget budget(1, 1ms, 1, 4);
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
