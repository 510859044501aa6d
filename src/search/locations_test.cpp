/*
 * Feeds ParseLocation lines as compilers and test runners print them, along with lines that merely
 * look alike, and compares each answer with the expected place. The comparison goes through
 * Location's own equality, so path, line and column must all agree, and a line without a place
 * must give nullopt.
 */
#include "search/locations.hpp"

#include <gtest/gtest.h>

namespace zg::search {
namespace {

TEST(ParseLocation, ReadsTheFormsToolsPrint) {
  const std::pair<const char*, std::optional<Location>> cases[] = {
      // compilers
      {"src/main.cpp:12:5: error: expected ';'", Location{"src/main.cpp", 12, 5}},
      {"/abs/lib.h:7: warning: unused", Location{"/abs/lib.h", 7, 0}},
      {"main.go:3:14: undefined: x", Location{"main.go", 3, 14}},
      {"./pkg/a.golo:40:1:", Location{"./pkg/a.golo", 40, 1}},
      {"   --> src/lib.rs:10:9", Location{"src/lib.rs", 10, 9}},
      {"src/app.ts(12,5): error TS2304: Cannot find name", Location{"src/app.ts", 12, 5}},
      {"foo.c(33): warning C4996", Location{"foo.c", 33, 0}},
      {"In file included from a/b.h:3,", Location{"a/b.h", 3, 0}},
      // test runners
      {"tests/x_test.cpp:42: Failure", Location{"tests/x_test.cpp", 42, 0}},
      {"tests/test_y.py:8: AssertionError", Location{"tests/test_y.py", 8, 0}},
      {"    at Object.<anonymous> (/p/a.test.js:5:11)", Location{"/p/a.test.js", 5, 11}},
      {"  File \"/p/t.py\", line 17, in test_it", Location{"/p/t.py", 17, 0}},
      {"src/x.golo:12", Location{"src/x.golo", 12, 0}},
      // not places
      {"Compiled 3 files in 12:30:45", std::nullopt},
      {"see http://example.org:8080/x", std::nullopt},
      {"error: 3 warnings", std::nullopt},
      {"ratio 1:2", std::nullopt},
      {"a.golo:0:3: zero is no line", std::nullopt},
      {"a.golo:12abc", std::nullopt},
      {"", std::nullopt},
  };
  // A mismatch does not stop the loop, so the remaining rows still run; the streamed line tells
  // which row failed.
  for (const auto& [line, want] : cases) EXPECT_EQ(ParseLocation(line), want) << line;
}

TEST(ParseLocation, LooksOnlyAtTheStartOfAHugeLine) {
  std::string line(1 << 20, ':');
  line += " a.golo:3:";
  EXPECT_EQ(ParseLocation(line), std::nullopt);
}

}  // namespace
}  // namespace zg::search
