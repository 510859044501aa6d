/*
 * Checks the duration text conversion in both directions with tables of cases: texts that are read
 * and their value, texts that are refused, and values with the text written for them. The writing
 * test also reads its expected text back, so the two functions are held to agree with each other.
 */
#include "settings/duration.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace zg::settings {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

TEST(Duration, ReadsNumbersWithUnits) {
  // The last two rows are the ends of the signed 64-bit nanosecond count. The minimum lies one
  // further from zero than the maximum, so building a positive value and negating it afterwards
  // would overflow on that row.
  struct Case {
    std::string text;
    nanoseconds want;
  } cases[] = {
      {"500ms", 500ms},
      {"2s", 2s},
      {"1.5s", 1500ms},
      {"1m30s", 90s},
      {"1h2m3.5s", 1h + 2min + 3500ms},
      {"0", 0ns},
      {"-0", 0ns},
      {"0s", 0ns},
      {"-2s", -2s},
      {"+3ms", 3ms},
      {"7ns", 7ns},
      {"7us", 7us},
      {"7\u00b5s", 7us},
      {"7\u03bcs", 7us},
      {".5s", 500ms},
      {"1.s", 1s},
      {"1.000000000001s", 1s},  // digits beyond a nanosecond are dropped
      {"2562047h47m16.854775807s", nanoseconds::max()},
      {"-2562047h47m16.854775808s", nanoseconds::min()},
  };
  for (const auto& c : cases) {
    auto got = ParseDuration(c.text);
    // Stops at an unread text, since the next line dereferences the optional.
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(Duration, RefusesWhatIsNotADuration) {
  for (const char* text : {"", "2", "1.5", "s", "-", "+", ".", ".s", "1x", "1 s", " 1s", "1s ",
                           "1s2", "1S", "1sec", "2562047h47m16.854775808s", "9223372036854775808ns",
                           "99999999999999999999h"}) {
    EXPECT_FALSE(ParseDuration(text)) << '"' << text << '"';
  }
}

TEST(Duration, WritesTheShortestExactText) {
  struct Case {
    nanoseconds d;
    std::string want;
  } cases[] = {
      {0ns, "0s"},
      {1ns, "1ns"},
      {999ns, "999ns"},
      {1500ns, "1.5\u00b5s"},
      {1500us, "1.5ms"},
      {500ms, "500ms"},
      {1s, "1s"},
      {2s, "2s"},
      {1500ms, "1.5s"},
      {60s, "1m0s"},
      {90s, "1m30s"},
      {1h, "1h0m0s"},
      {26h + 3min + 4001ms, "26h3m4.001s"},
      {-2s, "-2s"},
      {nanoseconds::min(), "-2562047h47m16.854775808s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDuration(c.d), c.want) << c.d.count();
    EXPECT_EQ(ParseDuration(c.want), c.d) << c.want;
  }
}

}  // namespace
}  // namespace zg::settings
