#pragma once
// Turning a headless application's loop while a real peer answers.

#include <chrono>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "platform/test_support.hpp"

namespace zg::testing {

// Turns the loop (duties, layout, drawing, queued events) until the condition holds, for at
// most 20 s: the peers start node and are slower to answer than the unit tests' fakes.
template <class Pred>
bool TurnUntil(app::App& app, Pred pred) {
  return WaitUntil(
      [&] {
        EXPECT_TRUE(app.Run());
        return pred();
      },
      std::chrono::seconds(20));
}

}  // namespace zg::testing
