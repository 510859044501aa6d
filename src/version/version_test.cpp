/*
 * Checks how a version is resolved from build stamps or a build record, and how the result is
 * printed. The first test hands over both sources, so the stamps have to win. The second leaves
 * the stamps empty, so the record has to answer. The last builds its values by hand and tests the
 * text forms alone.
 */
#include "version/version.hpp"

#include <gtest/gtest.h>

namespace zg::version {
namespace {

TEST(Version, ResolveFromStamps) {
  struct Case {
    Stamps stamps;
    std::string number, commit, built;
  } cases[] = {
      {{"v1.2.3", "b2b07ec", "2026-09-20T07:18:13Z"}, "1.2.3", "b2b07ec", "2026-09-20T07:18:13Z"},
      {{"v", "", ""}, "v", "", ""},
      {{"version", "", ""}, "version", "", ""},
      {{"1.0", "0123456789abcdef", ""}, "1.0", "0123456", ""},
  };
  for (const auto& c : cases) {
    // The record is dirty and has its own commit, so a mix-up shows: for the stamp "v" the commit
    // must stay empty, not become "fffffff".
    Info info = Resolve(c.stamps, BuildRecord{"ffffffffff", "true"});
    EXPECT_EQ(info.Number, c.number) << c.stamps.version;
    EXPECT_EQ(info.Commit, c.commit);
    EXPECT_EQ(info.Built, c.built);
  }
}

TEST(Version, ResolveFromBuildRecord) {
  struct Case {
    BuildRecord record;
    std::string number, commit;
  } cases[] = {
      {{"abcdef0123", "true"}, "devel-dirty", "abcdef0"},
      {{"abcdef0123", "false"}, "devel", "abcdef0"},
      {{std::nullopt, std::nullopt}, "unknown", ""},
  };
  for (const auto& c : cases) {
    Info info = Resolve({}, c.record);
    EXPECT_EQ(info.Number, c.number) << c.number;
    EXPECT_EQ(info.Commit, c.commit);
    EXPECT_EQ(info.Built, "");
  }
  // No record at all gives the same answer as a record with both fields unset.
  EXPECT_EQ(Resolve({}, std::nullopt).Number, "unknown");
}

TEST(Version, TextForms) {
  EXPECT_EQ((Info{"1.0.3", "b2b07ec", "2026-09-20T07:18:13Z"}).String(),
            "1.0.3 (b2b07ec, built 2026-09-20T07:18:13Z)");
  EXPECT_EQ((Info{"1.0.3", "b2b07ec", ""}).String(), "1.0.3 (b2b07ec)");
  EXPECT_EQ((Info{"1.0.3", "", "2026-09-20T07:18:13Z"}).String(), "1.0.3 (built 2026-09-20T07:18:13Z)");
  EXPECT_EQ((Info{"1.0.3", "", ""}).String(), "1.0.3");

  // The time is moved to UTC and cut to minutes: 09:18 at +02:00 becomes 07:18. Text that is no
  // timestamp comes back unchanged.
  EXPECT_EQ((Info{"", "", "2026-09-20T09:18:13+02:00"}).BuiltAt(), "2026-09-20 07:18 UTC");
  EXPECT_EQ((Info{"", "", "2026-09-20T07:18:13.5Z"}).BuiltAt(), "2026-09-20 07:18 UTC");
  EXPECT_EQ((Info{"", "", "yesterday"}).BuiltAt(), "yesterday");
  EXPECT_EQ((Info{"", "", ""}).BuiltAt(), "");
}

}  // namespace
}  // namespace zg::version
