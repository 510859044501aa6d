/*
 * Checks the framing against in-memory byte streams. The reading tests pass whole inputs through
 * readAll, which calls ReadMessage until it fails, so each case fixes both the messages found and
 * the error that stopped the loop. The writing test looks at the separate writes the stream
 * recorded.
 */
#include "lsp/framing.hpp"
#include "jsonrpc/test_support.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace zg::lsp {
namespace {

using jsonrpc::testing::BytesStream;

// Every message the bytes hold, then the error that ended reading.
std::pair<std::vector<std::string>, Error> readAll(std::string bytes) {
  // One reader serves all the messages, because a buffered reader may already hold bytes of the
  // next frame when a body ends.
  BytesStream stream(std::move(bytes));
  jsonrpc::BufferedReader reader(stream);
  Framing framing;
  std::vector<std::string> messages;
  for (;;) {
    auto m = framing.ReadMessage(reader);
    // The only way out of the loop, so even a well-formed input ends with an error, namely
    // jsonrpc::ErrEOF.
    if (!m) return {messages, m.error()};
    messages.push_back(*m);
  }
}

// Covers names in other cases, a second header, bare line feeds, a continuation line, a repeated
// length and an empty stream.
TEST(Framing, ReadsHeaderBlocksTheWayPeersWriteThem) {
  struct Case {
    std::string bytes;
    std::vector<std::string> messages;
  } cases[] = {
      {"Content-Length: 2\r\n\r\n{}Content-Length: 4\r\n\r\nnull", {"{}", "null"}},
      {"content-length: 3\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n[1]", {"[1]"}},
      {"Content-Length:5\n\nabcde", {"abcde"}},  // bare line feeds, no blank after the colon
      {"X-Note: a\r\n  continued\r\nCONTENT-LENGTH:  1 \r\n\r\nx", {"x"}},
      {"Content-Length: 1\r\nContent-Length: 9\r\n\r\ny", {"y"}},  // the first one counts
      {"", {}},
  };
  for (const auto& c : cases) {
    auto [messages, end] = readAll(c.bytes);
    EXPECT_EQ(messages, c.messages) << c.bytes;
    // Shows that each body was read to its exact end: a leftover byte would start another header
    // and give a different error.
    EXPECT_TRUE(Is(end, jsonrpc::ErrEOF)) << c.bytes << " ended with " << end.Message();
  }
}

// The bad frame comes first in each input, so no message may be returned before the error.
TEST(Framing, RefusesBadFrames) {
  struct Case {
    std::string bytes, error;
  } cases[] = {
      {"Content-Type: text/plain\r\n\r\n{}", "lsp: the frame has no Content-Length header"},
      {"Content-Length:\r\n\r\n", "lsp: the frame has no Content-Length header"},
      {"\r\n", "lsp: the frame has no Content-Length header"},
      {"Content-Length: -1\r\n\r\n", "lsp: Content-Length is \"-1\", which is not a size"},
      {"Content-Length: 12a\r\n\r\n", "lsp: Content-Length is \"12a\", which is not a size"},
      {"Content-Length: 99999999999999999999\r\n\r\n", "lsp: Content-Length is \"99999999999999999999\", which is not a size"},
      {"Content-Length: 67108865\r\n\r\n", "lsp: message too large: 67108865 bytes"},
      // 64 MiB itself is accepted: this one fails only because its body is missing.
      {"Content-Length: 67108864\r\n\r\n{}", "lsp: reading a 67108864-byte body: unexpected EOF"},
      {"Content-Length: 10\r\n\r\n{\"a\":", "lsp: reading a 10-byte body: unexpected EOF"},
      {"Content-Length: 10\r\n", "lsp: reading the header: unexpected EOF"},
      {"Content-Length: 10", "lsp: reading the header: unexpected EOF"},
      {"this is not a header\r\n\r\n", "lsp: reading the header: malformed MIME header line: this is not a header"},
      {"Bad Name: 1\r\n\r\n", "lsp: reading the header: malformed MIME header line: Bad Name: 1"},
      {" Content-Length: 1\r\n\r\nx", "lsp: reading the header: malformed MIME header initial line:  Content-Length: 1"},
      {"X: " + std::string(MaxHeaderBytes, 'a'), "lsp: reading the header: the header is over 1048576 bytes"},
  };
  for (const auto& c : cases) {
    auto [messages, end] = readAll(c.bytes);
    // The label is cut to 60 bytes because the last case is over a mebibyte long.
    EXPECT_TRUE(messages.empty()) << c.bytes.substr(0, 60);
    EXPECT_EQ(end.Message(), c.error);
    EXPECT_FALSE(Is(end, jsonrpc::ErrEOF)) << c.error;  // none of these is a quiet end
  }
  // The table compares only texts; this checks that the error can also be recognised by identity
  // once the size is added.
  auto [messages, end] = readAll("Content-Length: 67108865\r\n\r\n");
  EXPECT_TRUE(Is(end, ErrMessageTooLarge));
}

TEST(Framing, WritesTheHeaderThenTheBody) {
  BytesStream stream("");
  ASSERT_TRUE(Framing().WriteMessage(stream, "{\"é\":1}"));
  // The body has seven characters but eight bytes, since é takes two in UTF-8. Two entries mean
  // that header and body went out as separate writes.
  EXPECT_EQ(stream.writes, (std::vector<std::string>{"Content-Length: 8\r\n\r\n", "{\"é\":1}"}));
}

}  // namespace
}  // namespace zg::lsp
