/*
 * Feeds chunks to a splitter with a limit of 8 bytes and compares the emitted lines, so that
 * results can be shown not to depend on where a chunk ends.
 */
#include "tools/line_splitter.hpp"

#include <gtest/gtest.h>

namespace zg::tools {
namespace {

// The lines of the chunks fed one after another.
std::vector<std::string> split(std::vector<std::string_view> chunks, std::size_t maxLine = 8) {
  std::vector<std::string> lines;
  LineSplitter splitter(maxLine, "…");
  auto emit = [&](std::string line) { lines.push_back(std::move(line)); };
  for (auto chunk : chunks) splitter.Feed(chunk, emit);
  // Without this call a last line that has no line feed would be missing.
  splitter.Finish(emit);
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineSplitter, CutsAtLineFeeds) {
  // The limit counts bytes and leaves out the mark: "123456789" gives eight digits plus "…". In
  // "1234567é" the two-byte é would straddle the limit, so seven digits remain. In "c\r", "\nd"
  // the carriage return is dropped although its line feed comes in the next chunk.
  struct Case {
    const char* what;
    std::vector<std::string_view> chunks;
    Lines want;
  } cases[] = {
      {"nothing", {}, {}},
      {"a last line without a line feed", {"a\nb"}, {"a", "b"}},
      {"empty lines", {"\n\na\n"}, {"", "", "a"}},
      {"carriage returns before line feeds go", {"a\r\nb\r\n"}, {"a", "b"}},
      {"other carriage returns stay", {"a\rb\r\r\n"}, {"a\rb\r"}},
      {"a carriage return at the very end goes", {"a\r"}, {"a"}},
      {"lines across chunks", {"ab", "c\r", "\nd", "", "e\n"}, {"abc", "de"}},
      {"a line as long as the limit is whole", {"12345678\n9"}, {"12345678", "9"}},
      {"a longer line is cut, marked, and its rest skipped", {"123456789abc\nnext\n"}, {"12345678…", "next"}},
      {"also when it grows over several chunks", {"12345", "6789", "ab", "c\nnext"}, {"12345678…", "next"}},
      {"a cut line at the very end", {"123456789"}, {"12345678…"}},
      {"a cut never splits a character", {"1234567é\n"}, {"1234567…"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.chunks), c.want) << c.what;
}

}  // namespace
}  // namespace zg::tools
