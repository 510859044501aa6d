/*
 * Runs a Debugger against an adapter that does not exist and against scripted ones, checking the
 * error text and the handover between sessions. Background work reaches the test through loop_, so
 * conditions are awaited with RunUntil.
 */
#include "dap/debugger.hpp"

#include <gtest/gtest.h>

#include "dap/test_support.hpp"
#include "platform/test_support.hpp"

namespace zg::dap {
namespace {

class DebuggerTest : public ::testing::Test {
 protected:
  zg::testing::TempDir tmp_{"dapdebugger"};
  // Each test's Debugger is a local, destroyed before this loop whose Post it was given.
  testing::Loop loop_;
};

TEST_F(DebuggerTest, AMissingDefaultAdapterSaysWhereToGetIt) {
  DebuggerOptions o;
  o.Post = loop_.Post();
  o.ProjectDir = tmp_.Path();
  o.Profile.Adapter = {"zg-no-such-adapter", {"dap"}, "get it from golo-lang.org"};
  Debugger d(std::move(o));
  Configuration c{.Name = "x", .Adapter = {"zg-no-such-adapter", "dap"}, .DefaultAdapter = true};
  auto started = d.Start(c);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().Message(), "dap: no zg-no-such-adapter — get it from golo-lang.org");
  // The install hint is for the default adapter only; the same missing command now reports the
  // plain start failure.
  c.DefaultAdapter = false;
  started = d.Start(c);
  ASSERT_FALSE(started);
  // rfind from position 0 tests for a prefix, leaving the cause after it open.
  EXPECT_EQ(started.error().Message().rfind("dap: starting zg-no-such-adapter: ", 0), 0u) << started.error().Message();
  EXPECT_FALSE(d.Active());
}

TEST_F(DebuggerTest, StartingAgainStopsTheSessionThatRuns) {
  DebuggerOptions o;
  o.Post = loop_.Post();
  o.ProjectDir = tmp_.Path();
  Debugger d(std::move(o));
  ASSERT_TRUE(d.Start(testing::Scripted("normal", {{"program", "/p"}, {"stopOnEntry", true}})));
  Session* first = d.Session();
  ASSERT_TRUE(loop_.RunUntil([&] { return first->State() == State::Stopped; }));
  // A weak pointer sees the session go without keeping it alive; first must not be used after
  // that.
  std::weak_ptr<Session> was = first->weak_from_this();
  ASSERT_TRUE(d.Start(testing::Scripted("normal", {{"program", "/p"}, {"stopOnEntry", true}})));
  EXPECT_NE(d.Session(), first);
  ASSERT_TRUE(loop_.RunUntil([&] { return d.Session()->State() == State::Stopped && was.expired(); }))
      << "the first session goes once its adapter has";
  d.AddWatch("x");
  EXPECT_TRUE(loop_.RunUntil([&] {
    auto& roots = d.Session()->Watches().Roots();
    return !roots.empty() && roots[0]->V.Value == "1";
  }));
}

}  // namespace
}  // namespace zg::dap
