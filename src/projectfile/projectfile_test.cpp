/*
 * Exercises Write on a real temporary directory: creating and replacing a file, a write that fails
 * midway, and paths that cannot become files. Besides the returned error, the tests compare file
 * contents, permission bits and the directory listing, so a leftover temporary file shows up as an
 * extra name.
 */
#include "projectfile/projectfile.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/test_support.hpp"
#include "platform/files.hpp"

namespace zg::projectfile {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

class WriteTest : public ::testing::Test {
 protected:
  // Sorted because directory iteration has no defined order.
  std::vector<std::string> names(const std::string& dir) const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The mask drops the file type bits and keeps the permissions, so results compare directly with
  // values such as 0644.
  static mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }

  // Must stay declared before dir_, whose initialiser reads it.
  zg::testing::TempDir tmp_{"projectfile"};
  std::string dir_ = tmp_.Path();
};

TEST_F(WriteTest, CreatesDirectoriesAndReplacesTheFile) {
  // A fixed umask makes the expected modes independent of the environment. It is restored before
  // the first ASSERT, which could leave the test early.
  mode_t old = ::umask(022);
  std::string path = dir_ + "/project/.zarvo-golo/settings.toml";
  auto first = Write(path, "one\n");
  ::umask(old);
  ASSERT_TRUE(first) << first.error().Message();
  EXPECT_EQ(*ReadFile(path), "one\n");
  EXPECT_EQ(modeOf(dir_ + "/project"), 0755u);
  EXPECT_EQ(modeOf(dir_ + "/project/.zarvo-golo"), 0755u);
  EXPECT_EQ(modeOf(path), 0644u);

  // Narrows the mode first, so the 0644 checked below shows that the second Write did not keep the
  // old permissions.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(Write(path, "two\n"));
  EXPECT_EQ(*ReadFile(path), "two\n");
  EXPECT_EQ(modeOf(path), 0644u);
  EXPECT_EQ(names(dir_ + "/project/.zarvo-golo"), std::vector<std::string>{"settings.toml"});
}

TEST_F(WriteTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  std::string path = dir_ + "/tools.toml";
  ASSERT_TRUE(Write(path, "old\n"));

  // The lambda ends the lifetime of fail right after this one Write, before the checks below run.
  auto r = [&] {
    zg::testing::WritesFail fail(8);
    return Write(path, std::string(64, 'x'));
  }();

  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().Message(),
              MatchesRegex("writing " + dir_ + "/tools.toml: write " + dir_ +
                           "/\\.projectfile-[a-z0-9]+\\.toml: file too large"));
  EXPECT_EQ(*ReadFile(path), "old\n");
  EXPECT_EQ(names(dir_), std::vector<std::string>{"tools.toml"});
}

TEST_F(WriteTest, FailsWithoutLeftoversWhenThePathCannotBeAFile) {
  // A regular file cannot be renamed over a directory, so this Write gets as far as the rename,
  // and its temporary file must be gone afterwards.
  std::filesystem::create_directories(dir_ + "/taken/inside");
  auto onDir = Write(dir_ + "/taken", "x");
  ASSERT_FALSE(onDir);
  EXPECT_THAT(onDir.error().Message(), StartsWith("writing " + dir_ + "/taken: rename "));
  EXPECT_TRUE(IsDirectory(dir_ + "/taken/inside"));
  EXPECT_EQ(names(dir_), std::vector<std::string>{"taken"});

  // Here the parent is a regular file, so no directory can be made at that path, and the file must
  // keep its content.
  std::ofstream(dir_ + "/plain") << "a file";
  auto underFile = Write(dir_ + "/plain/settings.toml", "x");
  ASSERT_FALSE(underFile);
  EXPECT_THAT(underFile.error().Message(), StartsWith("writing " + dir_ + "/plain/settings.toml: "));
  EXPECT_EQ(*ReadFile(dir_ + "/plain"), "a file");
}

}  // namespace
}  // namespace zg::projectfile
