#include "syntax/state_table.hpp"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace zg::syntax {
namespace {

// Random splices, small and over several blocks at once, far apart and close together, checked
// against a plain vector after every step.
TEST(StateTableTest, FollowsSplicesAndSetsLikeAVector) {
  std::mt19937 rng(7);
  auto pick = [&](std::int64_t n) { return n <= 0 ? std::int64_t{0} : static_cast<std::int64_t>(rng() % n); };
  // A few common states and, now and then, one never seen before.
  auto state = [&] { return LineState{pick(10) == 0 ? rng() : static_cast<std::uint64_t>(pick(3))}; };
  // Mostly a line or two, sometimes more lines than a block holds.
  auto count = [&](std::int64_t most) { return pick(std::min<std::int64_t>(most, pick(2) == 0 ? 4 : 10000) + 1); };

  StateTable table;
  std::vector<LineState> model(10000, LineState{2});
  table.Assign(10000, LineState{2});
  for (int step = 0; step < 600; ++step) {
    auto size = static_cast<std::int64_t>(model.size());
    std::int64_t at = pick(size + 1);
    if (pick(4) == 0 && at < size) {
      LineState s = state();
      table.Set(at, s);
      model[at] = s;
    } else {
      std::int64_t removed = count(size - at);
      std::int64_t inserted = count(10000);
      LineState s = state();
      table.Splice(at, removed, inserted, s);
      model.erase(model.begin() + at, model.begin() + at + removed);
      model.insert(model.begin() + at, inserted, s);
    }
    ASSERT_EQ(table.Size(), static_cast<std::int64_t>(model.size())) << "step " << step;
    for (std::int64_t i = 0; i < table.Size(); ++i) ASSERT_EQ(table[i], model[i]) << "step " << step << " line " << i;
  }
  // Down to nothing and back.
  table.Splice(0, table.Size(), 0, LineState{});
  EXPECT_EQ(table.Size(), 0);
  table.Splice(0, 0, 3, LineState{5});
  ASSERT_EQ(table.Size(), 3);
  EXPECT_EQ(table[2], LineState{5});
}

}  // namespace
}  // namespace zg::syntax
