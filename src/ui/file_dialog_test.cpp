/*
 * Exercises the file dialog on a real directory tree that the fixture builds afresh for each test
 * and removes afterwards, so listings, links and permissions come from the file system itself. The
 * tests open the dialog with a start path, act on it through focus, keys and clicks, then compare
 * what it shows and answers. The helpers address controls by index, 1 for the name field and 2 for
 * the list.
 */
#include "ui/file_dialog.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "ui/test_support.hpp"

namespace zg::ui {
namespace {

using namespace testing;
using Entries = std::vector<std::string>;

// The expected coordinates follow from this size and the 56 × 18 dialog: (80 - 56) / 2 puts it at
// column 12 and (25 - 18) / 2, rounded down, at row 3.
const Rect screen80{0, 0, 80, 25};

// A directory tree:
//   a/inner.txt  b/  .hidden/  locked/ (no permissions)  link -> a
//   m.golo  z.txt  .dot
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = GetEnv("ZG_TEST_TMP");
    if (base.empty()) base = std::filesystem::temp_directory_path();
    std::filesystem::create_directories(base);
    std::string pattern = base + "/file-dialog-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // mkdtemp has written the real name over the X's, so pattern now names the new directory.
    dir_ = CanonicalPath(pattern);
    for (const char* d : {"a", "b", ".hidden", "locked"}) std::filesystem::create_directory(dir_ + "/" + d);
    for (const char* f : {"a/inner.txt", "m.golo", "z.txt", ".dot"}) std::ofstream(dir_ + "/" + f) << "x";
    std::filesystem::create_directory_symlink(dir_ + "/a", dir_ + "/link");
    ASSERT_EQ(::chmod((dir_ + "/locked").c_str(), 0), 0);
  }
  void TearDown() override {
    std::error_code ec;
    // The permissions come back first, because a directory without them cannot be read for
    // removal. Errors go to ec instead of being thrown.
    std::filesystem::permissions(dir_ + "/locked", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
  }

  // Selects the entry in the list and chooses it with Enter, as a user would.
  static void chooseEntry(FileDialog& d, const std::string& entry) {
    d.SetFocus(2);
    // A reference to the dialog's own entries, which entering a directory fills anew, so the index
    // is worked out before Enter is pressed.
    const auto& entries = d.Entries();
    auto it = std::find(entries.begin(), entries.end(), entry);
    ASSERT_NE(it, entries.end()) << entry;
    d.List()->Select(static_cast<int>(it - entries.begin()));
    d.HandleKey(Press(Key::Enter));
  }
  static void typeName(FileDialog& d, std::u32string_view text) {
    d.SetFocus(1);
    // Ctrl-U empties the field whether or not its text is selected, which matters when the text to
    // type is itself empty.
    d.HandleKey(Press(Key::CtrlU));
    for (char32_t c : text) d.HandleKey(Type(c));
  }

  std::string dir_;
};

// A link to a directory is listed among the directories, and locked/ appears although it cannot be
// read. Items and entries must match one for one, since chooseEntry finds an index in the entries
// and selects it in the list.
TEST_F(FileDialogTest, ListsDirectoriesThenFilesAndLeavesOutHiddenNames) {
  auto d = NewFileDialog("Open", dir_, screen80);
  EXPECT_EQ(d->Bounds(), (Rect{12, 3, 56, 18}));
  EXPECT_EQ(d->Directory(), dir_);
  EXPECT_EQ(d->Entries(), (Entries{"../", "a/", "b/", "link/", "locked/", "m.golo", "z.txt"}));
  EXPECT_EQ(d->List()->Items(), d->Entries());
  EXPECT_EQ(d->List()->Selected(), 0);
  EXPECT_EQ(d->Name()->Text(), "");
  EXPECT_EQ(d->Focused(), d->Name());
  EXPECT_EQ(d->Name()->Bounds(), (Rect{15, 6, 50, 1}));
  EXPECT_EQ(d->List()->Bounds(), (Rect{15, 8, 50, 9}));
  EXPECT_EQ(d->Controls()[3]->Bounds(), (Rect{42, 18, 6, 1}));
  EXPECT_EQ(d->Controls()[4]->Bounds(), (Rect{52, 18, 10, 1}));

  MemoryScreen screen(80, 25);
  d->Draw(Painter(screen), KeyedTheme());
  EXPECT_EQ(screen.RowText(5, 15, 5), "Name:");
  EXPECT_EQ(screen.RowText(8, 15, 3), "../");
  EXPECT_EQ(screen.RowText(14, 15, 5), "z.txt");
}

TEST_F(FileDialogTest, StartingOnAFileFillsTheName) {
  auto d = NewFileDialog("Open", dir_ + "/./m.golo", screen80);
  EXPECT_EQ(d->Directory(), dir_);
  EXPECT_EQ(d->Name()->Text(), "m.golo");
  EXPECT_EQ(d->Name()->Cursor(), 6);
  EXPECT_EQ(d->Path(), dir_ + "/m.golo");
  // The name is selected, so a path typed over it replaces it.
  for (char32_t c : std::u32string_view(U"../u")) d->HandleKey(Type(c));
  EXPECT_EQ(d->Name()->Text(), "../u");

  // The directory new does not exist, yet the path is still split at its last slash and only the
  // parent is listed.
  auto missing = NewFileDialog("Save as", dir_ + "/new/file.golo", screen80);
  EXPECT_EQ(missing->Directory(), dir_ + "/new");
  EXPECT_EQ(missing->Name()->Text(), "file.golo");
  EXPECT_EQ(missing->Entries(), (Entries{"../"}));
}

TEST_F(FileDialogTest, EmptyStartPathShowsTheWorkingDirectory) {
  auto d = NewFileDialog("Open", "", screen80);
  EXPECT_EQ(d->Directory(), CurrentDir());
}

TEST_F(FileDialogTest, MovingTheSelectionFillsTheName) {
  auto d = NewFileDialog("Open", dir_, screen80);
  d->HandleKey(Press(Key::Tab));
  ASSERT_EQ(d->Focused(), d->List());
  d->HandleKey(Press(Key::Down));
  EXPECT_EQ(d->Name()->Text(), "a");
  d->HandleKey(Press(Key::End));
  EXPECT_EQ(d->Name()->Text(), "z.txt");
  d->HandleKey(Press(Key::Home));
  EXPECT_EQ(d->Name()->Text(), "");
}

TEST_F(FileDialogTest, ChoosingDirectoriesBrowsesAndChoosingAFileAnswers) {
  auto d = NewFileDialog("Open", dir_ + "/z.txt", screen80);
  chooseEntry(*d, "a/");
  EXPECT_EQ(d->Directory(), dir_ + "/a");
  EXPECT_EQ(d->Entries(), (Entries{"../", "inner.txt"}));
  EXPECT_EQ(d->Name()->Text(), "");
  EXPECT_EQ(d->List()->Selected(), 0);

  chooseEntry(*d, "../");
  EXPECT_EQ(d->Directory(), dir_);
  chooseEntry(*d, "link/");
  // The link's own path is kept rather than its target's, so the directory ends in /link and not
  // in /a.
  EXPECT_EQ(d->Directory(), dir_ + "/link");
  EXPECT_FALSE(d->Done());

  chooseEntry(*d, "inner.txt");
  EXPECT_EQ(d->Result(), ResultOK);
  EXPECT_EQ(d->Name()->Text(), "inner.txt");
  EXPECT_EQ(d->Path(), dir_ + "/link/inner.txt");
}

TEST_F(FileDialogTest, DoubleClickEntersADirectory) {
  auto d = NewFileDialog("Open", dir_, screen80);
  Rect list = d->List()->Bounds();
  // Rows 0 and 1 of the list hold ../ and a/. The first click only focuses and selects; the
  // second, on the same spot, enters.
  d->HandleMouse(Click(list.X + 2, list.Y + 2));  // b/
  EXPECT_EQ(d->Focused(), d->List());
  EXPECT_EQ(d->Name()->Text(), "b");
  EXPECT_EQ(d->Directory(), dir_);
  d->HandleMouse(Click(list.X + 2, list.Y + 2));
  EXPECT_EQ(d->Directory(), dir_ + "/b");
  EXPECT_EQ(d->List()->Selected(), 0);
  EXPECT_EQ(d->Name()->Text(), "");
}

// An @ at the start of path stands for the tree's root, and an empty path means that the field is
// empty after a directory was entered. In the last case the new dialog has ../ selected, so Enter
// leads to the tree's parent, which is what CleanPath makes of dir_ + "/..".
TEST_F(FileDialogTest, OKWithATypedName) {
  struct Case {
    const char* name;
    std::u32string typed;
    ui::Result result;
    std::string directory;  // relative to the tree; "" is its root
    std::string path;
  } cases[] = {
      {"absolute path elsewhere", U"/etc/../tmp/x.golo", ResultOK, "", "/tmp/x.golo"},
      {"existing directory is entered", U"b", ResultNone, "/b", ""},
      {"directory with a slash", U"  a/ ", ResultNone, "/a", ""},
      {"hidden name accepted", U" .secret ", ResultOK, "", "@/.secret"},
      {"new file", U"new.golo", ResultOK, "", "@/new.golo"},
      {"empty name chooses the selected entry", U"", ResultNone, "/..", ""},
  };
  for (const Case& c : cases) {
    auto d = NewFileDialog("Open", dir_, screen80);
    typeName(*d, c.typed);
    d->HandleKey(Press(Key::Enter));
    EXPECT_EQ(d->Result(), c.result) << c.name;
    EXPECT_EQ(d->Directory(), CleanPath(dir_ + c.directory)) << c.name;
    std::string want = c.path.starts_with('@') ? dir_ + c.path.substr(1) : c.path;
    EXPECT_EQ(d->Path(), want) << c.name;
  }
}

TEST_F(FileDialogTest, UnreadableDirectoryListsOnlyTheParent) {
  if (ListDir(dir_ + "/locked")) GTEST_SKIP() << "running with rights that read a mode-000 directory (root)";
  auto d = NewFileDialog("Open", dir_, screen80);
  chooseEntry(*d, "locked/");
  EXPECT_EQ(d->Directory(), dir_ + "/locked");
  EXPECT_EQ(d->Entries(), (Entries{"../"}));
  d->HandleKey(Press(Key::Enter));  // the list still has the focus
  EXPECT_EQ(d->Directory(), dir_);
}

// The entries were read before b was removed, so b/ can still be chosen; the failed read must
// leave a way back up.
TEST_F(FileDialogTest, DirectoryThatVanishedListsOnlyTheParent) {
  auto d = NewFileDialog("Open", dir_, screen80);
  std::filesystem::remove(dir_ + "/b");
  chooseEntry(*d, "b/");
  EXPECT_EQ(d->Directory(), dir_ + "/b");
  EXPECT_EQ(d->Entries(), (Entries{"../"}));
  chooseEntry(*d, "../");
  EXPECT_EQ(d->Directory(), dir_);
}

TEST(FileDialogRoot, ParentOfTheRootIsTheRoot) {
  auto d = NewFileDialog("Open", "/", screen80);
  EXPECT_EQ(d->Directory(), "/");
  d->SetFocus(2);
  d->HandleKey(Press(Key::Enter));
  EXPECT_EQ(d->Directory(), "/");
  EXPECT_FALSE(d->Done());
}

// Beside "Open" the directory gets 44 characters. d44 fits as it is; d45 loses its first two and
// gains the ellipsis, 43 + 1 = 44. The accented path has 13 + 40 = 53 characters and keeps its
// last 43, again 44 with the ellipsis.
TEST(FileDialogTitle, LongDirectoriesAreShortenedFromTheLeft) {
  // Directories that do not exist: only "../" is listed, and the title still shows them.
  std::string d44 = "/nonexistent/" + std::string(31, 'd');  // 44 characters
  std::string d45 = d44 + "e";
  std::string accents;
  for (int i = 0; i < 40; ++i) accents += "é";
  struct Case {
    std::string title, directory, want;
  } cases[] = {
      {"Open", d44, "Open — " + d44},
      {"Open", d45, "Open — …" + d45.substr(2)},
      // Characters, not bytes, are counted in the directory.
      {"Open", "/nonexistent/" + accents, "Open — …nt/" + accents},
      // With 45 bytes of title there is no room to speak of: the directory stays whole.
      {std::string(45, 't'), d45, std::string(45, 't') + " — " + d45},
  };
  for (const Case& c : cases) {
    // The added /name goes to the name field, which leaves c.directory as the directory shown.
    auto d = NewFileDialog(c.title, c.directory + "/name", screen80);
    EXPECT_EQ(d->Directory(), c.directory);
    EXPECT_EQ(d->Title(), c.want);
    EXPECT_EQ(d->Entries(), (Entries{"../"}));
  }
}

}  // namespace
}  // namespace zg::ui
