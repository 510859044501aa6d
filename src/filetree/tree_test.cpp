/*
 * Checks the folder tree against real temporary folders: order of entries, errors for a bad root,
 * opening and closing, unreadable folders and refreshing. Most tests write some files, build a
 * tree, act on nodes found by name and compare the visible rows as indented text. The refresh
 * tests also change the disk between building the tree and refreshing it.
 */
#include "filetree/tree.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/test_support.hpp"

namespace zg::filetree {
namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

// The visible rows as "<depth spaces><name>[/]" for folders.
std::vector<std::string> outline(const Tree& tree) {
  std::vector<std::string> out;
  for (const Row& r : tree.Rows()) {
    out.push_back(std::string(static_cast<std::size_t>(r.Depth), ' ') + r.Node->Name() +
                  (r.Node->IsDir() ? "/" : ""));
  }
  return out;
}

// Looks through visible rows alone, so the folders above a name must be open first. The first
// match in outline order wins, so a name looked up should be unique among the rows.
Node* find(const Tree& tree, std::string_view name) {
  for (const Row& r : tree.Rows()) {
    if (r.Node->Name() == name) return r.Node;
  }
  ADD_FAILURE() << name << " is not shown";
  return nullptr;
}

TEST(TreeTest, ListsFoldersFirstByByteOrderWithoutGit) {
  zg::testing::TempDir dir("filetree");
  for (const char* name : {".git/config", "src/main.golo", "Zeta/z", "README", ".hidden", "B", "alpha"}) {
    dir.Write(name, "x");
  }
  auto tree = Tree::New(dir.Join("src/.."));
  ASSERT_TRUE(tree) << tree.error().Message();
  EXPECT_EQ((*tree)->Root().Path(), dir.Path());
  EXPECT_EQ((*tree)->Root().Name(), fs::path(dir.Path()).filename());
  EXPECT_TRUE((*tree)->Root().Expanded());
  // Byte order puts capitals before small letters, hence "Zeta" before "src" and "README" before
  // "alpha"; the dot of ".hidden" sorts before both.
  EXPECT_THAT(outline(**tree), ElementsAre("Zeta/", "src/", ".hidden", "B", "README", "alpha"));
  // Folders are read only when opened.
  EXPECT_FALSE(find(**tree, "src")->Loaded());
}

TEST(TreeTest, RefusesWhatIsNoFolder) {
  zg::testing::TempDir dir("filetree");
  dir.Write("file", "x");
  auto missing = Tree::New(dir.Join("none"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(),
            "reading " + dir.Join("none") + ": stat " + dir.Join("none") + ": no such file or directory");
  auto file = Tree::New(dir.Join("file"));
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().Message(), dir.Join("file") + " is not a directory");
}

TEST(TreeTest, OpensAndClosesFoldersInPlace) {
  zg::testing::TempDir dir("filetree");
  for (const char* name : {"a/b/deep", "a/file", "c"}) dir.Write(name, "x");
  auto made = Tree::New(dir.Path());
  ASSERT_TRUE(made);
  Tree& tree = **made;
  find(tree, "a")->Expand();
  find(tree, "b")->Toggle();
  EXPECT_THAT(outline(tree), ElementsAre("a/", " b/", "  deep", " file", "c"));
  find(tree, "a")->Collapse();
  EXPECT_THAT(outline(tree), ElementsAre("a/", "c"));
  // Reopening shows what was open inside it, without reading anything anew.
  find(tree, "a")->Toggle();
  EXPECT_THAT(outline(tree), ElementsAre("a/", " b/", "  deep", " file", "c"));
  // Expanding a file is a no-op, so "c" must not become expanded.
  find(tree, "c")->Expand();
  EXPECT_FALSE(find(tree, "c")->Expanded());
}

TEST(TreeTest, AFolderThatCannotBeReadOpensEmpty) {
  zg::testing::TempDir dir("filetree");
  dir.Write("locked/secret", "x");
  dir.Write("vanished/y", "x");
  bool root = ::geteuid() == 0;  // permissions do not bind root
  if (!root) fs::permissions(dir.Join("locked"), fs::perms::none);
  auto tree = Tree::New(dir.Path());
  ASSERT_TRUE(tree);
  // Removed after the root was read, so the node still exists while its folder is gone from the
  // disk.
  fs::remove_all(dir.Join("vanished"));
  find(**tree, "vanished")->Expand();
  find(**tree, "locked")->Expand();
  if (root) {
    EXPECT_THAT(outline(**tree), ElementsAre("locked/", " secret", "vanished/"));
  } else {
    EXPECT_THAT(outline(**tree), ElementsAre("locked/", "vanished/"));
  }
  // A failed read still leaves the folder open, just without entries.
  EXPECT_TRUE(find(**tree, "vanished")->Expanded());
}

TEST(TreeTest, RefreshKeepsFoldersOpenAndShowsChanges) {
  zg::testing::TempDir dir("filetree");
  for (const char* name : {"open/inner/x", "open/gone", "closed/sub/y", "turns/into-file"})
    dir.Write(name, "x");
  auto made = Tree::New(dir.Path());
  ASSERT_TRUE(made);
  Tree& tree = **made;
  // Outer folders come before inner ones, because find sees a name only once its parent is open.
  for (const char* name : {"open", "inner", "closed", "sub", "turns"}) find(tree, name)->Expand();
  find(tree, "closed")->Collapse();
  ASSERT_THAT(outline(tree),
              ElementsAre("closed/", "open/", " inner/", "  x", " gone", "turns/", " into-file"));

  dir.Write("open/inner/new", "x");
  dir.Write("open/added/z", "x");
  fs::remove(dir.Join("open/gone"));
  dir.Write("closed/sub/later", "x");
  // The folder was loaded and open; now a file takes its name. The refresh must show the file and
  // not bring back the old folder node with its entries.
  fs::remove_all(dir.Join("turns"));
  dir.Write("turns", "now a file");
  tree.Refresh();
  EXPECT_THAT(outline(tree), ElementsAre("closed/", "open/", " added/", " inner/", "  new", "  x", "turns"));
  // A folder closed during the refresh shows the current entries once reopened, and what was
  // open inside it is still open.
  find(tree, "closed")->Expand();
  // The refresh only marked "closed" as stale. Expanding it reads it again, and since "sub" inside
  // was still open, that is read in the same pass and picks up "later".
  EXPECT_THAT(outline(tree), ElementsAre("closed/", " sub/", "  later", "  y", "open/", " added/", " inner/",
                                         "  new", "  x", "turns"));
}

TEST(TreeTest, RefreshDropsAnOpenFolderRemovedMeanwhile) {
  zg::testing::TempDir dir("filetree");
  for (const char* name : {"doomed/a/b", "keep"}) dir.Write(name, "x");
  auto made = Tree::New(dir.Path());
  ASSERT_TRUE(made);
  find(**made, "doomed")->Expand();
  find(**made, "a")->Expand();
  fs::remove_all(dir.Join("doomed"));
  (*made)->Refresh();
  // The old "doomed" node had loaded children, but no new entry claims it, so it goes away
  // together with the open "a" inside it.
  EXPECT_THAT(outline(**made), ElementsAre("keep"));
}

}  // namespace
}  // namespace zg::filetree
