/*
 * Runs the file helpers against a real temporary directory, and the lexical path and configuration
 * directory functions without one. The fixture gives each of its tests a directory, builds paths
 * inside it and counts its entries, which is how the tests show that a write left no temporary
 * file. Atomic writes are tried through a link, with failures at two different steps, and under
 * SIGKILL.
 */
#include "platform/files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "platform/test_support.hpp"

namespace zg {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Counts only the top level of dir_. Names with a leading dot are included, since the iterator
  // skips just "." and "..", so a leftover ".real.txt-<unique>.tmp" would be counted.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_),
                                                  std::filesystem::directory_iterator()));
  }
  zg::testing::TempDir tmp_{"files"};
  // Members are initialized in declaration order, so tmp_ has to stay above dir_.
  std::string dir_ = tmp_.Path();
};

TEST_F(FilesTest, AtomicWriteKeepsModeAndFollowsLinks) {
  std::string target = path("real.txt");
  ASSERT_TRUE(WriteFileAtomic(target, "one"));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  ::chmod(target.c_str(), 0600);
  // The link text is relative and resolves against the link's own directory, not the working
  // directory of the test.
  ASSERT_EQ(::symlink("real.txt", path("link.txt").c_str()), 0);
  ASSERT_TRUE(WriteFileAtomic(path("link.txt"), "two"));
  struct stat lst {};
  // lstat looks at the link itself; stat would follow it and could not tell whether the write had
  // replaced it with a regular file.
  ASSERT_EQ(::lstat(path("link.txt").c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode)) << "the link must stay a link";
  EXPECT_EQ(*ReadFile(target), "two");
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mode set by chmod survives, where newFileMode would have given 0644.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(entries(), 2u) << "no temporary file is left";
}

TEST_F(FilesTest, FailedAtomicWriteLeavesNothingBehind) {
  ASSERT_TRUE(WriteFileAtomic(path("plain"), "x"));
  // A directory whose parent is a regular file cannot hold anything, even for root.
  auto r = WriteFileAtomic(path("plain/child.txt"), "data");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().Message().find("create temporary file in"), std::string::npos)
      << r.error().Message();
  EXPECT_EQ(*ReadFile(path("plain")), "x");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FilesTest, TemporaryNameNeedNotNameTheTarget) {
  ASSERT_EQ(::mkdir(path("target").c_str(), 0755), 0);
  AtomicWriteOptions options;
  options.tempPrefix = ".p-";
  options.tempSuffix = ".s";
  options.tempNamedAfterTarget = false;
  // Renaming a file over a directory fails, which shows the temporary file's name.
  auto r = WriteFileAtomic(path("target"), "x", options);
  ASSERT_FALSE(r);
  // The character class has no '-', so a name such as ".p-target-<unique>.s" would not match: the
  // pattern also proves that the target's name is absent.
  EXPECT_TRUE(std::regex_search(r.error().Message(),
                                std::regex("rename " + dir_ + "/\\.p-[a-z0-9]+\\.s: ")))
      << r.error().Message();
  // The one entry is the target directory itself, so the temporary file was removed after the
  // failed rename.
  EXPECT_EQ(entries(), 1u);
}

// Whatever the moment a writer is killed, the file holds the old text or the new one, whole,
// and no temporary file is left: it has no name until it is complete.
TEST_F(FilesTest, KilledWriteLeavesOldOrNewFileAndNothingElse) {
  // The probe opens an unnamed file, which adds no entry to dir_ and disappears on close.
  int probe = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (probe < 0) GTEST_SKIP() << "no unnamed files here: a killed write leaves its named temporary file";
  ::close(probe);
  // Each 32 MiB text repeats a single character, so a truncated file or a mixture of both equals
  // neither.
  constexpr std::size_t size = 32 << 20;
  const std::string one(size, '1'), two(size, '2');
  ASSERT_TRUE(WriteFileAtomic(path("big"), one));
  // Kills at several points of the writing, which takes tens of milliseconds per round.
  for (int delayMs : {0, 3, 10, 30, 60}) {
    // The child sends one byte just before it starts writing, so the delay is counted from then
    // and not from the fork.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::write(ready[1], "r", 1) != 1) _exit(1);
      // The loop has no end: the child must not return into the test framework, and only the
      // signal stops it.
      for (int i = 0;; ++i) (void)WriteFileAtomic(path("big"), i % 2 == 0 ? two : one);
    }
    ::close(ready[1]);
    char c;
    // The parent has closed its own write end, so if the child dies early this read returns 0 and
    // fails instead of blocking.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(pid, SIGKILL);
    // Once the child is reaped, no writer can change the file or directory during the checks.
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    auto data = ReadFile(path("big"));
    ASSERT_TRUE(data);
    EXPECT_TRUE(*data == one || *data == two) << "after " << delayMs << " ms: " << data->size() << " bytes";
    EXPECT_EQ(entries(), 1u) << "after " << delayMs << " ms";
  }
}

TEST_F(FilesTest, StampsAndReads) {
  EXPECT_EQ(StampOf(path("missing")), FileStamp{});
  ASSERT_TRUE(WriteFileAtomic(path("f"), "12345"));
  FileStamp s = StampOf(path("f"));
  EXPECT_TRUE(s.exists);
  EXPECT_EQ(s.size, 5);
  // Replaced at once by a file of the same size: the times may not have moved on, the file
  // has.
  ASSERT_TRUE(WriteFileAtomic(path("g"), "54321"));
  ASSERT_EQ(::rename(path("g").c_str(), path("f").c_str()), 0);
  // Both files hold five bytes, so size cannot tell them apart. "g" was created while the old "f"
  // still existed, so their inodes differ.
  EXPECT_NE(StampOf(path("f")), s);
  auto missing = ReadFile(path("missing"));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(Is(missing.error(), ErrNotExist));
  EXPECT_EQ(missing.error().Message(), "open " + path("missing") + ": no such file or directory");
}

TEST_F(FilesTest, ListingGoesOnPastLinksThatLeadNowhere) {
  ASSERT_TRUE(MakeDirs(path("sub")));
  ASSERT_TRUE(WriteFileAtomic(path("b.txt"), "b"));
  ASSERT_EQ(::symlink(path("missing").c_str(), path("dangling").c_str()), 0);
  // symlink does not check its target, so loop1 may name loop2 before that exists. Following
  // either one then fails.
  ASSERT_EQ(::symlink(path("loop2").c_str(), path("loop1").c_str()), 0);
  ASSERT_EQ(::symlink(path("loop1").c_str(), path("loop2").c_str()), 0);
  ASSERT_EQ(::symlink(path("sub").c_str(), path("sublink").c_str()), 0);
  auto listing = ListDir(dir_);
  ASSERT_TRUE(listing) << listing.error().Message();
  std::vector<std::string> got;
  for (const DirEntry& e : *listing) {
    got.push_back(e.name + (e.isDir ? " dir" : " file") + (e.isLink ? " link" : ""));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"b.txt file", "dangling file link", "loop1 file link",
                                           "loop2 file link", "sub dir", "sublink dir link"}));
  EXPECT_FALSE(ListDir(path("missing")));
}

TEST_F(FilesTest, CanonicalPathResolvesExistingPrefix) {
  ASSERT_TRUE(MakeDirs(path("a/b")));
  ASSERT_EQ(::symlink(path("a").c_str(), path("l").c_str()), 0);
  // The temporary directory may itself lie below a symbolic link, so expected paths start from its
  // resolved form.
  std::string real = CanonicalPath(dir_);
  EXPECT_EQ(CanonicalPath(path("l/b")), real + "/a/b");
  EXPECT_EQ(CanonicalPath(path("l/b/not/yet.golo")), real + "/a/b/not/yet.golo");
}

TEST(Paths, LexicalOperations) {
  struct Case {
    // In the second case the empty and "." parts go and ".." cancels "c". Nothing lies above the
    // root, while leading ".." parts of a relative path have nothing to cancel and stay.
    std::string in, clean;
  } cases[] = {{"", "."}, {"a//b/./c/..", "a/b"}, {"/../x", "/x"}, {"../../a", "../../a"}, {"/", "/"}};
  for (const auto& c : cases) EXPECT_EQ(CleanPath(c.in), c.clean) << c.in;
  EXPECT_EQ(BaseName("/a/b.golo"), "b.golo");
  EXPECT_EQ(DirName("/a/b.golo"), "/a");
  EXPECT_EQ(DirName("b.golo"), ".");
  EXPECT_EQ(RelativePath("/a/b", "/a/c/d"), "../c/d");
  EXPECT_EQ(RelativePath("/a", "/a"), ".");
  EXPECT_EQ(RelativePath("/a", "rel"), "");
}

TEST(Paths, UserConfigDirRules) {
  std::string oldXdg = GetEnv("XDG_CONFIG_HOME"), oldHome = GetEnv("HOME");
  ::setenv("XDG_CONFIG_HOME", "/x/config", 1);
  EXPECT_EQ(UserConfigDir(), "/x/config");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  // A relative value is expected to give an empty result, not a fallback to HOME, which is still
  // untouched here.
  EXPECT_EQ(UserConfigDir(), "");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(UserConfigDir(), "/home/u/.config");
  ::setenv("HOME", "", 1);
  EXPECT_EQ(UserConfigDir(), "");
  ::setenv("HOME", oldHome.c_str(), 1);
  // GetEnv gives the same empty string for unset and empty; in both cases the variable stays
  // unset.
  if (!oldXdg.empty()) ::setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
}

}  // namespace
}  // namespace zg
