/*
 * Feeds hand-built listings to RegularFiles and checks the order and filtering of good ones, the
 * refusal of harmful names, and the refusal of records with missing or odd fields. The entry
 * helper builds the records, so a test states just the fields it cares about.
 */
#include "configrepo/tree_listing.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zg::configrepo {
namespace {

const std::string blobA(40, 'a');
const std::string blobB(64, 'b');

std::string entry(std::string_view mode, std::string_view type, std::string_view object,
                  std::string_view path) {
  // The terminator is added as a counted string, since appending the literal "\0" would add
  // nothing.
  return fmt::format("{} {} {}\t{}", mode, type, object, path) + std::string(1, '\0');
}

TEST(RegularFilesTest, ListsFilesInWalkOrderWithoutLinksOrSubmodules) {
  std::string listing =
      entry("100644", "blob", blobA, "snippets.toml") + entry("100644", "blob", blobA, "link-target") +
      entry("120000", "blob", blobA, "link") + entry("160000", "commit", blobA, "vendored") +
      entry("100755", "blob", blobB, "snippets/run.sh") + entry("100644", "blob", blobA, "Settings.toml");
  auto files = RegularFiles(listing);
  ASSERT_TRUE(files) << files.error().Message();
  std::vector<std::string> paths;
  for (const auto& f : *files) paths.push_back(f.Path);
  // A folder's files come where its name sorts, before "snippets.toml".
  EXPECT_THAT(paths,
              testing::ElementsAre("Settings.toml", "link-target", "snippets/run.sh", "snippets.toml"));
  // Sorting must move each id along with its path; only this file has the 64-digit one.
  EXPECT_EQ((*files)[2].Object, blobB);
}

TEST(RegularFilesTest, RefusesNamesThatLeaveTheDirectoryOrActOnATerminal) {
  // In "tab\there" the first tab of the record is the separator, so the second ends up in the
  // path. The last two are an encoded C1 control and a byte that is never valid UTF-8.
  const std::string paths[] = {"..",          "a/../../b",        "./a",       "a//b",
                               ".git/config", "sub/.GIT/hooks/x", "a\x1b[2Jb", "tab\there",
                               "c1\xc2\x9b",  "bad\xff"};
  for (const std::string& path : paths) {
    // Refused whatever kind of entry carries the name.
    for (std::string_view mode : {"100644", "120000"}) {
      // The good entry comes first, to show that one bad name fails the whole listing.
      auto files = RegularFiles(entry("100644", "blob", blobA, "fine") + entry(mode, "blob", blobA, path));
      ASSERT_FALSE(files) << path;
      EXPECT_THAT(files.error().Message(), testing::StartsWith("unsafe path "));
    }
  }
  EXPECT_TRUE(RegularFiles(entry("100644", "blob", blobA, "ünïcode/.gitignore")));
}

TEST(RegularFilesTest, RefusesMalformedRecords) {
  // The first record lacks an object field, and the second has an id of the wrong length that
  // looks like an option.
  EXPECT_FALSE(RegularFiles("100644 blob\tname"));
  EXPECT_FALSE(RegularFiles(entry("100644", "blob", "--output=x", "name")));
}

}  // namespace
}  // namespace zg::configrepo
