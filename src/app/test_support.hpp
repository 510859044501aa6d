#pragma once
// A headless application in a temporary project directory, for the application's tests.

#include <unistd.h>

#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "platform/test_support.hpp"
#include "ui/file_dialog.hpp"
#include "ui/input_line.hpp"

namespace zg::app::testing {

inline profile::Profile TestProfile() {
  profile::Profile p;
  p.Name = "Zarvo Golo";
  p.Slug = "zarvo-golo";
  p.Language = "Golo";
  p.ToolsMenu = "~G~olo";
  p.Templates.Settings = "[editor]\ntheme = %q\nautosave = true\nautosave_delay = %q\n";
  p.Templates.Tools = "[[tool]]\nname = \"Echo\"\ncommand = \"echo hi\"\nmenu = \"Tools\"\n";
  p.Templates.Debug = "# How to start the debugger (%s)\n";
  return p;
}

// Runs in a fresh temporary directory that is also the working directory (the project).
class AppFixture : public ::testing::Test {
 protected:
  AppFixture() {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    ::setenv("ZARVO_GOLO_DIR", (dir_ + "/.user").c_str(), 1);
    // Journals and the rest of the state out of the user's own, and out of the project.
    ::setenv("XDG_STATE_HOME", state_.Path().c_str(), 1);
    screen_ = std::make_unique<MemoryScreen>(100, 30);
    app_ = std::make_unique<App>(*screen_, "zarvo-classic", TestProfile(), dir_);
  }
  ~AppFixture() override {
    app_.reset();
    std::filesystem::current_path(old_);
    ::unsetenv("ZARVO_GOLO_DIR");
    ::unsetenv("XDG_STATE_HOME");
  }

  std::string path(const std::string& name) const { return tmp_.Join(name); }
  void write(const std::string& name, const std::string& text) const { tmp_.Write(name, text); }
  std::string read(const std::string& name) const { return tmp_.Read(name); }
  // A failed ASSERT_TRUE leaves only this helper: the test is marked as failed, but its next
  // statement still runs.
  void run() { ASSERT_TRUE(app_->Run()); }
  // Turns the loop until the condition holds (background threads answer meanwhile), at most 10 s.
  template <class Pred>
  bool turnUntil(Pred pred) {
    return zg::testing::WaitUntil([&] {
      run();
      return pred();
    });
  }
  void key(Key k, std::uint8_t mods = ModNone) { screen_->InjectKey(KeyEvent::Of(k, mods)); }
  void type(std::u32string_view text) { screen_->InjectText(text); }
  void altKey(char32_t c) { screen_->InjectKey(KeyEvent::Char(c, ModAlt)); }
  editor::View* view() { return app_->activeView(); }
  std::string title() { return app_->desktop().Active() ? app_->desktop().Active()->Title() : ""; }
  // Each row is searched alone, so text that wraps onto a second row is not found.
  bool screenHas(const std::string& text) {
    for (int y = 0; y < screen_->Height(); ++y) {
      if (screen_->RowText(y).find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string modalTitle() { return app_->topModal() ? app_->topModal()->Title() : ""; }
  // Answers the Save-as dialog on top with a path.
  void saveAs(const std::string& p) {
    auto dialog = std::dynamic_pointer_cast<ui::FileDialog>(app_->topModal());
    ASSERT_TRUE(dialog) << "no file dialog on top";
    dialog->Name()->SetText(p);
    key(Key::Enter);
    run();
  }

  zg::testing::TempDir state_{"app-state"};
  zg::testing::TempDir tmp_{"app"};
  // Must stay below tmp_, since members are initialised in the order they are declared and this
  // one reads tmp_.
  std::string dir_ = tmp_.Path();
  std::filesystem::path old_;
  // Declared before app_, which is built on it, so the screen is destroyed after the app.
  std::unique_ptr<MemoryScreen> screen_;
  std::unique_ptr<App> app_;
};

using zg::testing::WritesFail;

}  // namespace zg::app::testing
