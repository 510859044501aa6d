// No user text is ever lost: closing, exiting, failed saves, autosave and outside changes.

#include <sys/stat.h>

#include <thread>

#include "app/test_support.hpp"

namespace zg::app {
namespace {

using testing::AppFixture;
using testing::WritesFail;

// Starts each test in the state where text could be lost: typed into the buffer but not on disk.
class FileCommands : public AppFixture {
 protected:
  // Opens a file and types some text at its start, leaving it modified.
  void openModified(const std::string& name, const std::string& text = "old\n") {
    write(name, text);
    app_->Open(path(name));
    // Typed before the existing text, so a saved file reads "new old" by default.
    type(U"new ");
    run();
    ASSERT_TRUE(view()->Buffer().Modified());
  }
};

// The file opened first lies lowest. Esc at its question ends the chain, so b.golo is never asked
// about and both windows remain.
TEST_F(FileCommands, ExitAsksBottomFirstAndCancelKeepsEverything) {
  openModified("a.golo");
  openModified("b.golo");
  app_->Quit();
  run();
  ASSERT_EQ(modalTitle(), "Exit");
  EXPECT_TRUE(screenHas("a.golo * has unsaved changes.")) << "the lower window is asked about first";
  key(Key::Esc);
  run();
  EXPECT_FALSE(app_->quitting());
  EXPECT_EQ(app_->desktop().Count(), 2);
  EXPECT_EQ(read("a.golo"), "old\n");
}

TEST_F(FileCommands, ExitWithNoThenYesDiscardsOneAndSavesTheOther) {
  openModified("a.golo");
  openModified("b.golo");
  app_->Quit();
  run();
  altKey(U'n');  // a.golo: No
  // No discards a.golo and runs Quit again, which brings up the second question under the same
  // title.
  run();
  ASSERT_EQ(modalTitle(), "Exit");
  altKey(U'y');  // b.golo: Yes
  run();
  // Yes writes b.golo and closes it; the next Quit finds nothing modified and sets the flag.
  EXPECT_TRUE(app_->quitting());
  EXPECT_EQ(read("a.golo"), "old\n");
  EXPECT_EQ(read("b.golo"), "new old\n");
}

// Undo back to the file's text takes the mark away, and closing then does not ask.
TEST_F(FileCommands, UndoToTheSavedTextClosesWithoutAsking) {
  openModified("a.golo");
  EXPECT_EQ(title(), "a.golo *");
  key(Key::CtrlZ);
  run();
  EXPECT_EQ(title(), "a.golo");
  key(Key::CtrlR);
  run();
  EXPECT_EQ(title(), "a.golo *");
  key(Key::CtrlZ);
  key(Key::CtrlW);
  run();
  EXPECT_EQ(app_->modalCount(), 0u);
  EXPECT_EQ(app_->desktop().Count(), 0);
}

// An untitled buffer cannot be saved at once, so the close has to wait for the Save-as dialog and
// then finish by itself.
TEST_F(FileCommands, ClosingAModifiedUntitledWindowGoesThroughSaveAs) {
  app_->NewFile();
  type(U"draft");
  key(Key::CtrlW);
  run();
  ASSERT_EQ(modalTitle(), "Close");
  altKey(U'y');
  run();
  // Position 0 means the title starts with these words; whatever follows them is not checked.
  ASSERT_EQ(modalTitle().rfind("Save as", 0), 0u);
  EXPECT_EQ(app_->desktop().Count(), 1) << "the window stays until it is saved";
  saveAs(path("draft.golo"));
  EXPECT_EQ(read("draft.golo"), "draft");
  EXPECT_EQ(app_->desktop().Count(), 0) << "once saved, the close goes on";
}

TEST_F(FileCommands, FailedSaveKeepsBufferModifiedAndOldFileIntact) {
  openModified("a.golo");
  {
    // Writes fail only until the end of this block, so the steps after it run normally.
    WritesFail fail;
    key(Key::F2);
    run();
  }
  EXPECT_EQ(modalTitle(), "Cannot save");
  EXPECT_TRUE(view()->Buffer().Modified());
  EXPECT_EQ(title(), "a.golo *");
  EXPECT_EQ(read("a.golo"), "old\n");
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    // Looks for leftover temporary files, whose names would contain the file's name after a dot;
    // a.golo itself has no such dot and passes.
    EXPECT_EQ(e.path().filename().string().find(".a.golo"), std::string::npos) << e.path();
  }
  // Closing after the failure asks, and a failing Yes keeps the window.
  key(Key::Enter);
  run();
  key(Key::CtrlW);
  run();
  {
    WritesFail fail;
    altKey(U'y');
    // The failed save leaves the buffer modified, so the close stops there.
    run();
  }
  EXPECT_EQ(modalTitle(), "Cannot save");
  EXPECT_EQ(app_->desktop().Count(), 1);
}

// A save into a small tmpfs that is then filled up or made read-only must fail loudly and
// leave the old file as it was. Needs root to mount.
TEST_F(FileCommands, FullOrReadOnlyFileSystemKeepsTheOldFile) {
  std::string mnt = path("small");
  std::filesystem::create_directory(mnt);
  // The user check comes first, so mount is not even tried without root.
  if (::geteuid() != 0 || std::system(("mount -t tmpfs -o size=64k tmpfs " + mnt + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "needs root and tmpfs to make a small file system";
  }
  // Unmounts when the test ends, also when a failed ASSERT leaves it early.
  struct Unmount {
    std::string at;
    ~Unmount() { std::system(("umount " + at).c_str()); }
  } unmount{mnt};
  write("small/a.golo", "old\n");
  app_->Open(mnt + "/a.golo");
  auto expectSaveFails = [&](const char* what) {
    key(Key::F2);
    run();
    EXPECT_EQ(modalTitle(), "Cannot save") << what;
    EXPECT_TRUE(view()->Buffer().Modified()) << what;
    EXPECT_EQ(read("small/a.golo"), "old\n") << what;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(mnt)) ++files;
    // The one file is a.golo; a failed save must clear away what it had begun.
    EXPECT_EQ(files, 1u) << what << ": no temporary file is left";
    // Dismisses the message so that the next round starts without a dialog.
    key(Key::Enter);
    run();
  };

  // 200 KiB cannot fit into the 64 KiB file system.
  view()->Buffer().Insert(std::string(200 * 1024, 'x'));
  expectSaveFails("full");
  // Short enough to fit, so the second failure can come only from the read-only mount.
  view()->Buffer().SetText("short\n");
  ASSERT_EQ(std::system(("mount -o remount,ro " + mnt).c_str()), 0);
  expectSaveFails("read-only");
}

TEST_F(FileCommands, SaveAsRenamesTheWindow) {
  app_->NewFile();
  type(U"x");
  run();
  EXPECT_EQ(title(), "Untitled *");
  key(Key::F2);
  run();
  // F2 on an untitled buffer opens the Save-as dialog, which this fills in and confirms.
  saveAs(path("named.golo"));
  EXPECT_EQ(title(), "named.golo");
  EXPECT_EQ(read("named.golo"), "x");
  // The 17 characters are the leading blank and the whole message.
  EXPECT_EQ(screen_->RowText(29).substr(0, 17), " Saved named.golo");
}

TEST_F(FileCommands, OpeningTheSameFileTwiceThroughALinkGivesOneWindow) {
  write("real.golo", "x\n");
  std::filesystem::create_symlink(path("real.golo"), path("link.golo"));
  app_->Open(path("real.golo"));
  app_->NewFile();
  app_->Open(path("link.golo"));
  // Two windows, not three: the real file and the untitled one. The link opened nothing new.
  EXPECT_EQ(app_->desktop().Count(), 2);
  EXPECT_EQ(title(), "real.golo") << "the existing window came to the front";
  app_->Open(path("missing/dir/none.golo"));  // a new file in a missing directory: empty window
  EXPECT_EQ(title(), "none.golo");
}

TEST_F(FileCommands, AutosaveWritesNamedBuffersOnceAfterTheDelay) {
  Autosave::Clock::time_point now{};
  app_->autosave().SetClock([&] { return now; });
  app_->autosave().Configure(true, std::chrono::seconds(2));
  write("a.golo", "a\n");
  app_->Open(path("a.golo"));
  app_->NewFile();  // untitled: never autosaved
  for (int second = 0; second < 5; ++second) {
    type(U"u");
    key(Key::F6);
    type(U"k");
    key(Key::F6);
    run();
    now += std::chrono::seconds(1);
    app_->autosave().SaveIfDue();
  }
  EXPECT_EQ(read("a.golo"), "a\n") << "still typing: nothing written yet";
  now += std::chrono::seconds(2);
  app_->autosave().SaveIfDue();
  EXPECT_EQ(read("a.golo"), "kkkkka\n");
  // The untitled window still asks when closed.
  while (app_->activeView()->Buffer().Path() != "") app_->desktop().Next();
  key(Key::CtrlW);
  run();
  EXPECT_EQ(modalTitle(), "Close");
}

TEST_F(FileCommands, OutsideChangesReloadOrKeepUnsavedText) {
  write("clean.golo", "one\n");
  write("dirty.golo", "two\n");
  app_->Open(path("clean.golo"));
  app_->Open(path("dirty.golo"));
  type(U"mine ");
  run();
  // Same size, so only the modification time tells them apart: wait it out.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  write("clean.golo", "ONE\n");
  write("dirty.golo", "TWO\n");
  app_->reloadChangedFiles();
  // dirty.golo was opened second and is handled second, so its warning replaces the reload message
  // for clean.golo.
  EXPECT_EQ(app_->status().Message(), "dirty.golo changed on disk; your unsaved changes are kept");
  // The disk now says TWO, but the buffer keeps the old line with the typed text.
  EXPECT_EQ(view()->Buffer().Text(), "mine two\n");
  app_->desktop().Next();
  EXPECT_EQ(view()->Buffer().Text(), "ONE\n");
  // The message comes once per outside change.
  app_->status().SetMessage("");
  // The buffer is still modified and differs from the disk, yet the same change must not be
  // reported twice.
  app_->reloadChangedFiles();
  EXPECT_EQ(app_->status().Message(), "");

  // Deleted while open, then recreated: picked up again.
  std::filesystem::remove(path("clean.golo"));
  app_->reloadChangedFiles();
  // A missing file must not empty the buffer, which may hold the last copy of the text.
  EXPECT_EQ(view()->Buffer().Text(), "ONE\n");
  write("clean.golo", "three\n");
  app_->reloadChangedFiles();
  EXPECT_EQ(view()->Buffer().Text(), "three\n");
  EXPECT_EQ(app_->status().Message(), "Reloaded clean.golo");
}

TEST_F(FileCommands, SavingDoesNotLookLikeAnOutsideChange) {
  openModified("a.golo");
  key(Key::F2);
  run();
  app_->reloadChangedFiles();
  // A reload would have put its own message here, so the save's message still standing shows that
  // none took place.
  EXPECT_EQ(app_->status().Message(), "Saved a.golo");
}

}  // namespace
}  // namespace zg::app
