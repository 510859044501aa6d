// The Golo profile's templates make files that load: the debug template with the profile's
// adapter, the settings template with its documented defaults.
#include <gtest/gtest.h>

#include "dap/config.hpp"
#include "main/golo_profile.hpp"
#include "platform/test_support.hpp"
#include "settings/settings.hpp"

namespace zg::golo {
namespace {

// Goes the whole way from template to file to loaded configuration, so a slot left unfilled or a
// TOML mistake in the template shows up here.
TEST(GoloTemplates, TheDebugTemplateLoadsWithTheGoloAdapter) {
  zg::testing::TempDir tmp("golodebug");
  profile::Profile profile = GoloProfile();
  auto created = dap::Create(tmp.Path(), profile);
  ASSERT_FALSE(created.error) << created.error->Message();
  EXPECT_NE(tmp.Read(".zarvo-golo/debug.toml").find("(default: golo dap)"), std::string::npos);
  auto configurations = dap::Load(tmp.Path(), profile);
  ASSERT_TRUE(configurations) << configurations.error().Message();
  // The commented examples must not count. Stopping here on a wrong size also protects the index
  // below.
  ASSERT_EQ(configurations->size(), 1u);
  const dap::Configuration& c = (*configurations)[0];
  EXPECT_EQ(c.Name, "Debug main.golo");
  EXPECT_EQ(c.Adapter, (std::vector<std::string>{"golo", "dap"}));
  // The template's entry gives no adapter, so this one came from the profile.
  EXPECT_TRUE(c.DefaultAdapter);
  EXPECT_EQ(c.Arguments["program"], "main.golo");
}

TEST(GoloTemplates, TheSettingsTemplateLoadsWithFormatOnSaveOff) {
  zg::testing::TempDir tmp("golosettings");
  profile::Profile profile = GoloProfile();
  auto created = settings::Create(tmp.Path(), "cobalt", profile);
  ASSERT_FALSE(created.error) << created.error->Message();
  auto loaded = settings::Load(tmp.Path(), profile);
  ASSERT_TRUE(loaded) << loaded.error().Message();
  EXPECT_EQ(loaded->Theme, "cobalt");
  EXPECT_FALSE(loaded->FormatOnSave);
  // The loaded false alone would not show that the file spells the setting out; the newlines on
  // both sides demand a whole line.
  EXPECT_NE(tmp.Read(".zarvo-golo/settings.toml").find("\nformat_on_save = false\n"), std::string::npos);
}

}  // namespace
}  // namespace zg::golo
