/*
 * Checks that listing lines reduce to names in their order, and that the split between reference
 * and folder falls on the longest listed name.
 */
#include "configrepo/refs.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zg::configrepo {
namespace {

TEST(ParseRefsTest, KeepsBranchesAndTagsInOrder) {
  // Besides plain branches this holds a line without a tab, a carriage return, a peeled tag, refs
  // outside heads and tags, and a last line without a newline.
  std::string out =
      "1111\tHEAD\n"
      "2222\trefs/heads/main\n"
      "no tab here\n"
      "3333\trefs/heads/feature/x\r\n"
      "4444\trefs/tags/v1.0\n"
      "5555\trefs/tags/v1.0^{}\n"
      "6666\trefs/pull/1/head\n"
      "7777\trefs/heads/last";
  EXPECT_THAT(parseRefs(out), testing::ElementsAre("main", "feature/x", "v1.0", "last"));
}

TEST(ResolveRefTest, PicksTheLongestListedNameAtASlash) {
  // Both "feature" and "feature/x" are listed, so taking the first match instead of the longest
  // would fail here.
  const std::vector<std::string> names = {"main", "feature", "feature/x", "v1.0"};
  struct Case {
    std::string ref, path;
    ResolvedRef want;
  };
  const Case cases[] = {
      {"", "conf", {"", "conf"}},
      {"main", "", {"main", ""}},
      {"feature", "x/conf", {"feature/x", "conf"}},
      {"feature", "x", {"feature/x", ""}},
      // "feature/x" is no prefix of "feature/xy": the name must end at a slash.
      {"feature", "xy/conf", {"feature", "xy/conf"}},
      {"v1.0", "a/b", {"v1.0", "a/b"}},
      {"0123abcd", "conf", {"0123abcd", "conf"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolveRef(names, c.ref, c.path), c.want) << c.ref << " " << c.path;
  }
}

}  // namespace
}  // namespace zg::configrepo
