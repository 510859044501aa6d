/*
 * Checks the state paths as plain strings, with the environment replaced for each case; no
 * directory has to exist.
 */
#include "journal/state_dir.hpp"

#include <gtest/gtest.h>

#include "platform/test_support.hpp"

namespace zg::journal {
namespace {

using zg::testing::ScopedEnv;

TEST(StateDir, FollowsXdgStateHomeElseHome) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string want;
  };
  // In order: an absolute XDG_STATE_HOME wins, a relative one is ignored, an unset one falls back
  // to HOME, and with both empty there is no path.
  const Case cases[] = {
      {"/x/state", "/home/u", "/x/state/zarvo-golo"},
      {"relative/state", "/home/u", "/home/u/.local/state/zarvo-golo"},
      {nullptr, "/home/u", "/home/u/.local/state/zarvo-golo"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    ScopedEnv xdg("XDG_STATE_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(StateDir("zarvo-golo"), c.want) << (c.xdg ? c.xdg : "(unset)") << " " << c.home;
  }
}

TEST(StateDir, EachProjectHasAFolderOfItsOwn) {
  // Both roots end in app, so only the key can tell their folders apart.
  std::string a = ProjectStateDir("/s", "/work/app"), b = ProjectStateDir("/s", "/other/app");
  EXPECT_TRUE(a.starts_with("/s/projects/app-")) << a;
  EXPECT_NE(a, b);
  EXPECT_EQ(a, ProjectStateDir("/s", "/work/app/"));
  EXPECT_EQ(ProjectStateDir("", "/work/app"), "");
  EXPECT_EQ(JournalDir(""), "");
}

}  // namespace
}  // namespace zg::journal
