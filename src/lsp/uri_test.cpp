/*
 * Checks both directions of the path and URI conversion, first against fixed tables and then
 * against real directories and links. The last test joins the two by sending paths out and back.
 */
#include "lsp/uri.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/test_support.hpp"

namespace zg::lsp {
namespace {

// The paths are absolute and expected back with only their bytes escaped, so each case shows the
// encoding alone.
TEST(PathToURI, EncodesEveryByteOutsideTheKeptSet) {
  struct Case {
    std::string path, uri;
  } cases[] = {
      {"/home/a b/x.golo", "file:///home/a%20b/x.golo"},
      {"/p/-_.~$&+,:;=@/f", "file:///p/-_.~$&+,:;=@/f"},
      {"/p/#1%?.golo", "file:///p/%231%25%3F.golo"},
      {"/p/caf\xc3\xa9", "file:///p/caf%C3%A9"},
      {"/p/\"<x>\\'", "file:///p/%22%3Cx%3E%5C%27"},
  };
  for (const auto& c : cases) EXPECT_EQ(PathToURI(c.path), c.uri);
}

// A relative path names the absolute, symlink-resolved file; a file not yet created still
// gets the existing part of its directory chain resolved.
TEST(PathToURI, ResolvesRelativePathsAndLinks) {
  testing::TempDir tmp("uri");
  // The temporary directory may itself be reached through a link, so the expected values are built
  // from its canonical form.
  std::string dir = CanonicalPath(tmp.Path());
  ASSERT_TRUE(MakeDirs(dir + "/real/sub"));
  ASSERT_EQ(::symlink((dir + "/real").c_str(), (dir + "/link").c_str()), 0);
  ASSERT_TRUE(WriteFileAtomic(dir + "/real/sub/a.golo", "x"));
  // The working directory belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  std::string old = CurrentDir();
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  EXPECT_EQ(PathToURI("link/sub/a.golo"), "file://" + dir + "/real/sub/a.golo");
  // Neither "new dir" nor the file exists: the link before them is still resolved, and the space
  // is escaped.
  EXPECT_EQ(PathToURI("link/sub/new dir/b.golo"), "file://" + dir + "/real/sub/new%20dir/b.golo");
  // The link and its target share a parent, so "link/.." is the same directory whether or not the
  // link is followed first.
  EXPECT_EQ(PathToURI("./link/../real/./sub/a.golo"), "file://" + dir + "/real/sub/a.golo");
  ASSERT_EQ(::chdir(old.c_str()), 0);
}

TEST(URIToPath, DecodesFileURIsAndLeavesTheRest) {
  struct Case {
    std::string uri, path;
  } cases[] = {
      {"file:///home/a%20b/x.golo", "/home/a b/x.golo"},
      {"file:///C:/x", "C:/x"},
      {"file:///c%3A/x", "c:/x"},
      {"FILE:///x", "/x"},
      {"file://host/share/x", "/share/x"},
      {"file:///p/x?query#frag", "/p/x"},
      {"file:///p/caf%C3%A9", "/p/caf\xc3\xa9"},
      {"untitled:1", "untitled:1"},
      {"https://example.org/x", "https://example.org/x"},
      {"file:///bad%zzescape", "file:///bad%zzescape"},
      {"file:///trailing%2", "file:///trailing%2"},
      {"file:relative", "file:relative"},
      {"/plain/path", "/plain/path"},
      {"file:///a\nb", "file:///a\nb"},
  };
  // Inputs that are refused, such as the bad escapes, expect their own text back.
  for (const auto& c : cases) EXPECT_EQ(URIToPath(c.uri), c.path) << c.uri;
}

TEST(URIToPath, InvertsPathToURI) {
  testing::TempDir tmp("uri");
  std::string dir = CanonicalPath(tmp.Path());
  // The names hold "#", "?", "%" and bytes beyond ASCII, which would cut the path short or fail to
  // decode if they were left unescaped. The files are never created.
  for (std::string name : {"plain.golo", "with space#and%signs?.golo", "\xe2\x9c\x93 tick.golo"}) {
    EXPECT_EQ(URIToPath(PathToURI(dir + "/" + name)), dir + "/" + name);
  }
}

}  // namespace
}  // namespace zg::lsp
