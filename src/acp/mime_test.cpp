/*
 * Checks the extension lookup, the table parser and the URI encoding by their results. In the
 * lookup cases just the made-up extension reaches the host's own table; the others end at the
 * built-in table or have no extension.
 */
#include "acp/mime.hpp"

#include <gtest/gtest.h>

namespace zg::acp {
namespace {

TEST(MimeType, ByExtension) {
  struct Case {
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"/p/main.golo", "text/x-golo"}, {"/p/A.GO", "text/x-go"},        {"lib.mjs", "text/javascript"},
      {"c.yml", "application/yaml"},   {"Makefile", "text/plain"},      {"/p/dir.d/file", "text/plain"},
      {"x.zg-unknown", "text/plain"},  {"notes.md", "text/markdown"},   {"a.json", "application/json"},
  };
  for (const Case& c : cases) EXPECT_EQ(MimeType(c.path), c.want) << c.path;
}

TEST(MimeType, TheSystemTableFormat) {
  // The second "html" loses to the first, and "bare" is a type with no extensions, so three
  // entries remain.
  auto types = ParseMimeTypes("# comment\ntext/html\thtml htm # old\n\napplication/x-thing THG\ntext/other html\nbare\n");
  EXPECT_EQ(types.at(".html"), "text/html");
  EXPECT_EQ(types.at(".htm"), "text/html");
  EXPECT_EQ(types.at(".thg"), "application/x-thing");
  EXPECT_EQ(types.count(".old"), 0u);
  EXPECT_EQ(types.size(), 3u);
}

TEST(FileURI, EncodesWhatWouldChangeTheURI) {
  EXPECT_EQ(FileURI("/p/src/main.golo"), "file:///p/src/main.golo");
  EXPECT_EQ(FileURI("/p/a b#1?%.txt"), "file:///p/a%20b%231%3F%25.txt");
  EXPECT_EQ(FileURI("/p/caf\u00e9"), "file:///p/caf%C3%A9");
}

}  // namespace
}  // namespace zg::acp
