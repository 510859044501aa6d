#include "syntax/state_table.hpp"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace zg::syntax {
namespace {

// Random splices far apart and close together, with enough insertions to widen the gap
// several times, checked against a plain vector after every step.
TEST(StateTableTest, FollowsSplicesAndSetsLikeAVector) {
  std::mt19937 rng(7);
  auto pick = [&](std::int64_t n) { return n <= 0 ? std::int64_t{0} : static_cast<std::int64_t>(rng() % n); };
  // A few common states and, now and then, one never seen before.
  auto state = [&] { return LineState{pick(10) == 0 ? rng() : static_cast<std::uint64_t>(pick(3))}; };

  StateTable table;
  std::vector<LineState> model(100, LineState{2});
  table.Assign(100, LineState{2});
  for (int step = 0; step < 3000; ++step) {
    auto size = static_cast<std::int64_t>(model.size());
    std::int64_t at = pick(size + 1);
    if (pick(3) == 0 && at < size) {
      LineState s = state();
      table.Set(at, s);
      model[at] = s;
    } else {
      std::int64_t removed = pick(std::min<std::int64_t>(size - at, 4) + 1);
      std::int64_t inserted = pick(6);
      LineState s = state();
      table.Splice(at, removed, inserted, s);
      model.erase(model.begin() + at, model.begin() + at + removed);
      model.insert(model.begin() + at, inserted, s);
    }
    ASSERT_EQ(table.Size(), static_cast<std::int64_t>(model.size())) << "step " << step;
    for (std::int64_t i = 0; i < table.Size(); ++i) ASSERT_EQ(table[i], model[i]) << "step " << step << " line " << i;
  }
}

}  // namespace
}  // namespace zg::syntax
