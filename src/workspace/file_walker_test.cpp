/*
 * Builds small trees on disk and compares the paths that Walk and ListFolder report, in order. A
 * folder is written with a trailing "/", so most of the lists check IsDir as well.
 */
#include "workspace/file_walker.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/test_support.hpp"

namespace zg::workspace {
namespace {

using zg::testing::TempDir;

std::vector<std::string> walked(const std::string& root, WalkOptions options = {}) {
  std::vector<std::string> seen;
  Walk(root, options, [&](const WalkEntry& e) {
    seen.push_back(e.Relative + (e.IsDir ? "/" : ""));
    return Visit::Continue;
  });
  return seen;
}

TEST(FileWalker, LeavesOutGitIgnoredAndLinkedFolders) {
  TempDir dir;
  dir.Write(".gitignore", "*.o\nout/\n");
  dir.Write(".git/config", "");
  dir.Write("a.golo", "");
  dir.Write("a.o", "");
  dir.Write("out/x", "");
  dir.Write("src/b.golo", "");
  // Deeper rules win: gen.golo goes although the root says nothing of it, and keep.o stays despite
  // "*.o".
  dir.Write("src/.gitignore", "gen.golo\n!keep.o\n");
  dir.Write("src/gen.golo", "");
  dir.Write("src/keep.o", "");
  // Points back to the root, so following it would loop. Walk reports it as a plain entry and
  // ListFolder as a folder, hence "src/loop" and "src/loop/" below.
  std::filesystem::create_directory_symlink(dir.Path(), dir.Join("src/loop"));
  EXPECT_EQ(walked(dir.Path()), (std::vector<std::string>{".gitignore", "a.golo", "src/", "src/.gitignore",
                                                           "src/b.golo", "src/keep.o", "src/loop"}));
  auto all = walked(dir.Path(), {.Ignored = true});
  EXPECT_EQ(all.size(), 11u);  // everything but .git and what lies behind the link

  // Listed folder by folder, with the .gitignore files read each time or kept once read.
  IgnoreCache cache;
  // No cache, then an empty one, then the same one filled: the three listings must agree.
  for (IgnoreCache* kept : {static_cast<IgnoreCache*>(nullptr), &cache, &cache}) {
    auto listed = ListFolder(dir.Path(), dir.Join("src"), {.Cache = kept});
    ASSERT_TRUE(listed);
    std::vector<std::string> names;
    for (const auto& e : *listed) names.push_back(e.Relative + (e.IsDir ? "/" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"src/.gitignore", "src/b.golo", "src/keep.o", "src/loop/"}));
  }
}

TEST(FileWalker, SkipAndStop) {
  TempDir dir;
  dir.Write("a/1", "");
  dir.Write("b/2", "");
  dir.Write("c/3", "");
  std::vector<std::string> seen;
  Walk(dir.Path(), {}, [&](const WalkEntry& e) {
    seen.push_back(e.Relative);
    // Skip leaves out a/1 but goes on to b; Stop at b/2 keeps c from being visited at all.
    if (e.Relative == "a") return Visit::Skip;
    return e.Relative == "b/2" ? Visit::Stop : Visit::Continue;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "b/2"}));
}

}  // namespace
}  // namespace zg::workspace
