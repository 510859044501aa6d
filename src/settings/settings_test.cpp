/*
 * Exercises finding, loading, creating and re-theming a project's settings file against real files
 * in a temporary directory. The fixture gives each test its own project directory and a profile,
 * and derives the expected path from them. Tests put raw text on disk, call the settings
 * functions, then compare the parsed values, the exact error text or the exact bytes left behind.
 * No settings file or directory exists until a test makes one.
 */
#include "settings/settings.hpp"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/test_support.hpp"
#include "platform/files.hpp"
#include "settings/duration.hpp"

namespace zg::settings {
namespace {

using namespace std::chrono_literals;
using ::testing::StartsWith;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    profile_.Slug = "zarvo-golo";
    // The template is a format string: %% becomes a single % and each %q a quoted, escaped string,
    // so the result stays valid TOML.
    profile_.Templates.Settings =
        "# 100%% yours\n[editor]\ntheme = %q\nautosave = true\nautosave_delay = %q\n";
    path_ = project_ + "/.zarvo-golo/settings.toml";
  }
  // Replaces any earlier contents. The temporary stream closes at the end of the statement, so the
  // text is on disk before the caller loads it; binary mode keeps newlines exact.
  void write(const std::string& text) {
    std::filesystem::create_directories(project_ + "/.zarvo-golo");
    std::ofstream(path_, std::ios::binary) << text;
  }
  // If Load unexpectedly succeeds, this records a failure and returns an empty string instead of
  // asking for an error that isn't there.
  std::string loadError() {
    auto s = Load(project_, profile_);
    EXPECT_FALSE(s);
    return s ? std::string() : s.error().Message();
  }

  zg::testing::TempDir tmp_{"settings"};
  // Must stay below tmp_: members initialise in declaration order, and this one reads tmp_.Path().
  std::string project_ = tmp_.Path(), path_;
  profile::Profile profile_;
};

TEST_F(SettingsTest, PathAndExists) {
  EXPECT_EQ(Path(project_, profile_), path_);
  EXPECT_EQ(Path(".", profile_), ".zarvo-golo/settings.toml");
  EXPECT_FALSE(Exists(project_, profile_));
  std::filesystem::create_directories(path_);  // a directory is not a settings file
  EXPECT_FALSE(Exists(project_, profile_));
  // The directory has to go before write can open a file under the same name.
  std::filesystem::remove(path_);
  write("");
  EXPECT_TRUE(Exists(project_, profile_));
}

TEST_F(SettingsTest, LoadsTheEditorTable) {
  // The integer theme under [other] and the unknown key extra must not disturb the load.
  write("[other]\ntheme = 3\n[editor]\ntheme = \"cobalt\"\nautosave = true\nautosave_delay = \"1m\"\nextra = 1\n"
        "format_on_save = true\nrestore_desktop = true\n");
  auto s = Load(project_, profile_);
  ASSERT_TRUE(s) << s.error().Message();
  EXPECT_EQ(s->Theme, "cobalt");
  EXPECT_TRUE(s->Autosave);
  EXPECT_TRUE(s->RestoreDesktop);
  EXPECT_TRUE(s->FormatOnSave);
  EXPECT_EQ(s->AutosaveDelay, 60s);
  EXPECT_EQ(FormatDuration(s->AutosaveDelay), "1m0s");

  write("# nothing set\n");
  s = Load(project_, profile_);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Theme, "");
  EXPECT_FALSE(s->Autosave);
  EXPECT_EQ(s->AutosaveDelay, DefaultAutosaveDelay);
  EXPECT_EQ(DefaultAutosaveDelay, 2s);
  EXPECT_FALSE(s->RestoreDesktop);
  EXPECT_FALSE(s->FormatOnSave);
}

TEST_F(SettingsTest, LoadErrors) {
  auto missing = Load(project_, profile_);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(Is(missing.error(), ErrNotFound));
  EXPECT_EQ(missing.error().Message(), "settings: no project settings file: " + path_);

  // Covers both kinds of bad delay: the string "2" has the right type but no unit, while the bare
  // integer 2 fails the type check.
  struct Case {
    std::string text, message;
  } cases[] = {
      {"[editor]\nautosave_delay = \"0s\"\n",
       "reading " + path_ + ": autosave_delay must be positive, not \"0s\""},
      {"[editor]\nautosave_delay = \"-1s\"\n",
       "reading " + path_ + ": autosave_delay must be positive, not \"-1s\""},
      {"[editor]\nautosave_delay = \"2\"\n",
       "reading " + path_ + ": autosave_delay \"2\" is not a duration such as \"2s\""},
      {"[editor]\ntheme = 5\n", "reading " + path_ + ": editor.theme: expected string, not integer"},
      {"[editor]\nautosave = \"yes\"\n",
       "reading " + path_ + ": editor.autosave: expected boolean, not string"},
      {"[editor]\nautosave_delay = 2\n",
       "reading " + path_ + ": editor.autosave_delay: expected string, not integer"},
      {"[editor]\nformat_on_save = 1\n",
       "reading " + path_ + ": editor.format_on_save: expected boolean, not integer"},
      {"editor = 1\n", "reading " + path_ + ": editor: expected table, not integer"},
      {"[editor]\nrestore_desktop = 1\n",
       "reading " + path_ + ": editor.restore_desktop: expected boolean, not integer"},
  };
  for (const auto& c : cases) {
    write(c.text);
    std::string message = loadError();
    EXPECT_EQ(message, c.message) << c.text;
  }
  write("[editor\n");
  std::string syntax = loadError();
  EXPECT_THAT(syntax, StartsWith("reading " + path_ + ": line 1, column"));

  // Something that exists but can't be read must be reported differently from a missing file.
  std::filesystem::remove(path_);
  std::filesystem::create_directories(path_);
  EXPECT_THAT(loadError(), StartsWith("reading " + path_ + ": "));
  EXPECT_FALSE(Is(Load(project_, profile_).error(), ErrNotFound));
}

TEST_F(SettingsTest, CreateFillsTheTemplateOnceAndNeverOverwrites) {
  auto created = Create(project_, "my \"own\" theme", profile_);
  EXPECT_EQ(created.path, path_);
  ASSERT_FALSE(created.error) << created.error->Message();
  EXPECT_EQ(*ReadFile(path_),
            "# 100% yours\n[editor]\ntheme = \"my \\\"own\\\" theme\"\nautosave = true\n"
            "autosave_delay = \"2s\"\n");
  auto s = Load(project_, profile_);
  ASSERT_TRUE(s) << s.error().Message();
  EXPECT_EQ(s->Theme, "my \"own\" theme");
  EXPECT_TRUE(s->Autosave);
  EXPECT_EQ(s->AutosaveDelay, 2s);

  // Changes the theme first, so that a second Create that overwrote the file would show up as
  // "zarvo-classic" below.
  ASSERT_TRUE(SetTheme(path_, "other"));
  auto again = Create(project_, "zarvo-classic", profile_);
  EXPECT_EQ(again.path, path_);
  ASSERT_TRUE(again.error);
  EXPECT_TRUE(Is(*again.error, ErrExists));
  EXPECT_EQ(again.error->Message(), "settings: project settings already exist: " + path_);
  EXPECT_EQ(Load(project_, profile_)->Theme, "other");
}

TEST_F(SettingsTest, SetThemeKeepsTheRestOfTheFile) {
  // Two blanks precede the trailing comment here, but one is expected after the rewrite; the
  // indentation stays.
  write("# mine\n[editor]\n  theme = \"a\"  # the look\nautosave = false\n");
  const std::string name = "quote\" and \\ back";
  ASSERT_TRUE(SetTheme(path_, name));
  EXPECT_EQ(*ReadFile(path_),
            "# mine\n[editor]\n  theme = \"quote\\\" and \\\\ back\" # the look\nautosave = false\n");
  EXPECT_EQ(Load(project_, profile_)->Theme, name);
  ASSERT_TRUE(SetTheme(path_, "plain"));  // the comment survives the escaped quote
  EXPECT_EQ(*ReadFile(path_), "# mine\n[editor]\n  theme = \"plain\" # the look\nautosave = false\n");

  // With no file to edit, SetTheme must fail at the read and not create one.
  std::filesystem::remove(path_);
  auto gone = SetTheme(path_, "x");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().Message(),
            "reading " + path_ + ": open " + path_ + ": no such file or directory");
  EXPECT_FALSE(Exists(project_, profile_));
}

TEST_F(SettingsTest, AFailedSetThemeLeavesTheFileAsItWas) {
  const std::string old = "[editor]\ntheme = \"a\"\n";
  write(old);
  // The lambda limits the write failure to this one call, ending it before the checks below run.
  auto r = [&] {
    zg::testing::WritesFail fail(8);
    return SetTheme(path_, "a much longer theme name");
  }();
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().Message(), StartsWith("writing " + path_ + ": write "));
  EXPECT_EQ(*ReadFile(path_), old);
  // Exactly one directory entry means the failed write left no extra file beside the settings.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(project_ + "/.zarvo-golo"),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace zg::settings
