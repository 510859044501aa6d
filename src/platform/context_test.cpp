/*
 * Checks that cancelling a context reaches its descendants, their waiters and their callbacks, and
 * that a deadline ends a wait by itself. In the first test a second thread publishes its thread id
 * before it waits, so that the main thread cancels only after seeing it blocked.
 */
#include "platform/context.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/test_support.hpp"

namespace zg {
namespace {

using namespace std::chrono_literals;

TEST(Context, CancelReachesChildrenAndWaiters) {
  Context root;
  Context child = root.WithCancel();
  Context grandchild = child.WithTimeout(1h);
  std::atomic<bool> called{false};
  grandchild.OnCancel([&] { called = true; });
  std::atomic<pid_t> waiting{0};
  std::jthread waiter([&] {
    waiting = zg::testing::ThreadID();
    EXPECT_TRUE(grandchild.WaitFor(10s));
  });
  ASSERT_TRUE(zg::testing::WaitUntil([&] { return zg::testing::Blocked(waiting); }));
  root.Cancel();
  waiter.join();
  EXPECT_TRUE(called);
  ASSERT_TRUE(child.Err());
  EXPECT_TRUE(Is(*child.Err(), ErrCanceled));
  // Cancelling a child leaves the parent alone.
  Context other;
  other.WithCancel().Cancel();
  EXPECT_FALSE(other.Done());
}

TEST(Context, DeadlineEndsWaitsWithoutCancelling) {
  Context ctx = Context().WithTimeout(20ms);
  EXPECT_FALSE(ctx.Done());
  auto start = Context::Clock::now();
  // The 5s limit is far beyond the 20ms deadline, so true together with an elapsed time under 2s
  // shows that the deadline ended the wait.
  EXPECT_TRUE(ctx.WaitFor(5s));
  EXPECT_LT(Context::Clock::now() - start, 2s);
  ASSERT_TRUE(ctx.Err());
  EXPECT_TRUE(Is(*ctx.Err(), ErrDeadlineExceeded));
  // A child cannot outlive its parent's deadline.
  Context child = Context().WithTimeout(10ms).WithTimeout(1h);
  // The child asks for 1h but ends with its parent after 10ms.
  EXPECT_TRUE(child.WaitFor(5s));
}

TEST(Context, CallbackOnAlreadyCancelledRunsAtOnce) {
  Context ctx;
  ctx.Cancel();
  bool called = false;
  ctx.OnCancel([&] { called = true; });
  EXPECT_TRUE(called);
  EXPECT_TRUE(ctx.WithCancel().Done());
}

}  // namespace
}  // namespace zg
