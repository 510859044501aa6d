/*
 * Runs the framing over in-memory streams: one that hands out its bytes in pieces of a chosen
 * size, one that never ends a line and one whose writes fail. Together they cover splitting, the
 * size limit and the wrapping of write errors.
 */
#include "acp/framing.hpp"

#include <gtest/gtest.h>

#include "acp/test_support.hpp"

namespace zg::acp {
namespace {

// Collects messages until reading fails, and expects that failure to be the end of the stream.
// EXPECT is used because gtest's ASSERT macros need a function returning void. Pieces of 3 bytes
// make lines and their ends straddle reads.
std::vector<std::string> readAll(const std::string& bytes, std::size_t piece = 3) {
  testing::BytesStream stream(bytes, piece);
  jsonrpc::BufferedReader reader(stream);
  Framing framing;
  std::vector<std::string> out;
  for (;;) {
    auto m = framing.ReadMessage(reader);
    if (!m) {
      EXPECT_TRUE(Is(m.error(), jsonrpc::ErrEOF)) << m.error().Message();
      return out;
    }
    out.push_back(*m);
  }
}

TEST(Framing, OneMessagePerLine) {
  struct Case {
    std::string bytes;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"{\"a\":1}\n{\"b\":2}\n", {"{\"a\":1}", "{\"b\":2}"}},
      // Empty lines and lines of a lone carriage return between messages are skipped.
      {"one\r\n\r\n\ntwo\n", {"one", "two"}},
      // The last message needs no newline.
      {"one\ntwo", {"one", "two"}},
      {"one\ntwo\r", {"one", "two"}},
      {"", {}},
      {"\n\r\n", {}},
      // Only one carriage return goes.
      {"x\r\r\n", {"x\r"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readAll(c.bytes), c.want) << ::testing::PrintToString(c.bytes);
    // 4096 is longer than any case, so the same bytes are now offered in one piece and must split
    // alike.
    EXPECT_EQ(readAll(c.bytes, 4096), c.want) << ::testing::PrintToString(c.bytes);
  }
}

// Endless bytes with no newline.
class Endless final : public jsonrpc::Stream {
 public:
  Result<std::size_t> Read(char* out, std::size_t size) override {
    std::fill_n(out, size, 'x');
    // Counts what was handed out, so the test can tell how far the reader went.
    given += size;
    return size;
  }
  Result<void> Write(std::string_view) override { return {}; }
  Result<void> Close() override { return {}; }
  std::size_t given = 0;
};

TEST(Framing, ALineOverTheLimitIsRefused) {
  Endless stream;
  jsonrpc::BufferedReader reader(stream, 1 << 20);
  Framing framing;
  auto m = framing.ReadMessage(reader);
  ASSERT_FALSE(m);
  EXPECT_TRUE(Is(m.error(), ErrMessageTooLarge));
  EXPECT_EQ(m.error().Message(), "acp: message too large: over 67108864 bytes with no newline");
  // It stopped soon after the limit instead of reading for ever.
  EXPECT_LT(stream.given, MaxMessageBytes + (2u << 20));
}

class FailingWrites final : public jsonrpc::Stream {
 public:
  Result<std::size_t> Read(char*, std::size_t) override { return 0; }
  Result<void> Write(std::string_view) override { return Fail(Error("write: broken pipe")); }
  Result<void> Close() override { return {}; }
};

TEST(Framing, WritesTheMessageAndItsNewlineAtOnce) {
  testing::BytesStream stream("");
  Framing framing;
  ASSERT_TRUE(framing.WriteMessage(stream, "{\"a\":1}"));
  // A single recorded entry proves that the body and newline were not written separately.
  EXPECT_EQ(stream.writes, std::vector<std::string>{"{\"a\":1}\n"});

  FailingWrites failing;
  auto written = framing.WriteMessage(failing, "{}");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().Message(), "acp: writing a message: write: broken pipe");
}

}  // namespace
}  // namespace zg::acp
