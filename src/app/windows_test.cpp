// Terminal windows and the project tree window inside the application.

#include <chrono>
#include <thread>

#include "app/test_support.hpp"

namespace zg::app {
namespace {

using namespace std::chrono_literals;
using testing::AppFixture;

using Windows = AppFixture;

TEST_F(Windows, TerminalTakesTheShellsKeysButNotTheEditors) {
  ::setenv("SHELL", "/bin/sh", 1);
  key(Key::F8);
  run();
  auto w = app_->desktop().Active();
  ASSERT_TRUE(w && dynamic_cast<TerminalPane*>(app_->paneOf(*w)));
  type(U"echo $((6*7))");
  key(Key::Enter);
  ASSERT_TRUE(turnUntil([&] { return screenHas("42"); }));
  // Ctrl-W goes to the shell, not to the window; Alt-digits stay global.
  key(Key::CtrlW);
  run();
  EXPECT_EQ(app_->desktop().Count(), 1);
  // Closing through the menu is the terminal's own close: no question asked.
  app_->CloseFile();
  run();
  EXPECT_EQ(app_->desktop().Count(), 0);
  EXPECT_EQ(app_->modalCount(), 0u);
}

TEST_F(Windows, OnceTheShellHasEndedKeysAreTheEditorsAgain) {
  ::setenv("SHELL", "/bin/sh", 1);
  key(Key::F8);
  type(U"exit");
  key(Key::Enter);
  auto pane = [&] { return dynamic_cast<TerminalPane*>(app_->paneOf(*app_->desktop().Active())); };
  ASSERT_TRUE(turnUntil([&] { return pane()->View().Exited(); }));
  altKey(U'f');
  run();
  EXPECT_TRUE(app_->menu().Open()) << "Alt-F opens the File menu";
  key(Key::Esc);
  key(Key::CtrlW);
  run();
  EXPECT_EQ(app_->desktop().Count(), 0) << "Ctrl-W closes the window";
}

TEST_F(Windows, ExitClosesTerminalsAndAShellTitleNamesItsWindow) {
  ::setenv("SHELL", "/bin/sh", 1);
  app_->terminals().NewTerminal();
  type(U"printf '\\033]2;named\\007'");
  key(Key::Enter);
  ASSERT_TRUE(turnUntil([&] { return title() == "named"; }));
  altKey(U'x');
  run();
  EXPECT_TRUE(app_->quitting());
}

TEST_F(Windows, OneProjectTreeOpeningFiles) {
  write("src/one.golo", "one\n");
  key(Key::F9);
  key(Key::F4);  // something else in front
  key(Key::F9);  // brings the tree back rather than making a second one
  run();
  EXPECT_EQ(app_->desktop().Count(), 2);
  ASSERT_NE(title(), "Untitled");
  EXPECT_TRUE(screenHas("src"));
  // Open "src", then choose its file.
  key(Key::Enter);
  key(Key::Down);
  key(Key::Enter);
  run();
  EXPECT_EQ(title(), "one.golo");
  EXPECT_EQ(view()->Buffer().Text(), "one\n");
}

}  // namespace
}  // namespace zg::app
