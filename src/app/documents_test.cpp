// Documents apart from windows, as the user meets them: two windows on a file, files that open
// read-only, and what follows edits and saves.

#include <sys/stat.h>

#include "app/test_support.hpp"

namespace zg::app {
namespace {

using testing::AppFixture;
using buffer::Position;

class Documents : public AppFixture {};

TEST_F(Documents, TwoWindowsOnOneFileShareTheTextEachWithItsOwnCursor) {
  write("a.golo", "alpha\nbeta\n");
  app_->Open(path("a.golo"));
  auto first = app_->desktop().Active();
  view()->Buffer().SetCursor({1, 4});
  app_->NewWindowOnFile();
  auto second = app_->desktop().Active();
  ASSERT_NE(first, second);
  EXPECT_EQ(view()->Cursor(), (Position{1, 4})) << "the new window starts where the other was";
  key(Key::Home, ModCtrl);
  type(U"x");
  run();
  EXPECT_EQ(title(), "a.golo *");
  EXPECT_EQ(first->Title(), "a.golo *");
  app_->desktop().Focus(first);
  EXPECT_EQ(view()->Cursor(), (Position{1, 4}));
  EXPECT_EQ(view()->Buffer().Line(0), "xalpha");
  EXPECT_TRUE(screenHas("xalpha"));

  // Opening the file again brings a window of it to the front rather than making a third.
  app_->Open(path("./a.golo"));
  EXPECT_EQ(app_->desktop().Count(), 2);

  // Closing one of the two loses nothing, so it does not ask; the last one does.
  key(Key::CtrlW);
  run();
  EXPECT_EQ(app_->modalCount(), 0u);
  EXPECT_EQ(app_->desktop().Count(), 1);
  key(Key::CtrlW);
  run();
  EXPECT_EQ(modalTitle(), "Close");
}

TEST_F(Documents, ExitAsksOnceForAFileShownTwiceAndNoGivesUpBoth) {
  write("a.golo", "a\n");
  app_->Open(path("a.golo"));
  type(U"x");
  run();
  app_->NewWindowOnFile();
  app_->Quit();
  run();
  ASSERT_EQ(modalTitle(), "Exit");
  altKey(U'n');  // No
  run();
  EXPECT_EQ(app_->modalCount(), 0u);
  EXPECT_TRUE(app_->quitting());
  EXPECT_EQ(read("a.golo"), "a\n");
}

TEST_F(Documents, FilesTheUserMayNotWriteOrReachedByNavigationOutsideTheProjectAreReadOnly) {
  zg::testing::TempDir library("lib");
  library.Write("lib.golo", "func Lib() {}\n");
  write("locked.golo", "locked\n");
  ::chmod(path("locked.golo").c_str(), 0444);
  write("mine.golo", "mine\n");
  app_->autosave().Configure(true, std::chrono::milliseconds(1));

  struct Case {
    std::string path;
    Host::OpenedBy by;
    bool readOnly;
  } cases[] = {
      {library.Join("lib.golo"), Host::OpenedBy::Navigation, true},
      {path("locked.golo"), Host::OpenedBy::User, true},
      {path("mine.golo"), Host::OpenedBy::Navigation, false},
      {library.Join("lib.golo"), Host::OpenedBy::User, true},  // still the read-only document
  };
  for (const auto& c : cases) {
    auto* v = app_->Open(c.path, c.by);
    ASSERT_NE(v, nullptr) << c.path;
    EXPECT_EQ(title().find("(read-only)") != std::string::npos, c.readOnly) << c.path << ": " << title();
  }
  app_->CloseFile();
  app_->CloseFile();
  run();

  // Typing says once that it is read-only; autosave never writes it.
  app_->Open(path("locked.golo"));
  type(U"a");
  run();
  EXPECT_EQ(app_->status().Message(), "locked.golo is read-only: File ▸ Save asks before writing it");
  type(U"bc");
  run();
  EXPECT_EQ(app_->status().Message(), "");
  ASSERT_TRUE(turnUntil([&] { return app_->waitingPosts() == 0; }));
  app_->autosave().SaveIfDue();
  EXPECT_EQ(read("locked.golo"), "locked\n");

  // Save asks first; Save anyway writes.
  key(Key::F2);
  run();
  ASSERT_EQ(modalTitle(), "Save");
  EXPECT_TRUE(screenHas("locked.golo is read-only. Save anyway?"));
  altKey(U'y');
  run();
  EXPECT_EQ(read("locked.golo"), "abclocked\n");
}

}  // namespace
}  // namespace zg::app
