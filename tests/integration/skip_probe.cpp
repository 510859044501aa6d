// A program for the skip code's own test: one test passes, one skips, and one fails when
// ZG_SKIP_PROBE_FAILS is set.

#include <cstdlib>

#include <gtest/gtest.h>

TEST(Probe, Passes) { SUCCEED(); }

TEST(Probe, Skips) { GTEST_SKIP() << "no peer here"; }

TEST(Probe, FailsWhenAsked) {
  if (!std::getenv("ZG_SKIP_PROBE_FAILS")) GTEST_SKIP() << "not asked to fail";
  ADD_FAILURE() << "asked to fail";
}
