#pragma once
// A buffered reader over a Stream, with the few reads a framing needs: up to a delimiter, and
// an exact number of bytes.

#include <cstddef>
#include <string>
#include <vector>

#include "jsonrpc/stream.hpp"
#include "platform/error.hpp"

namespace zg::jsonrpc {

// The stream ended where a message may end.
extern const Error ErrEOF;            // "EOF"
// The stream ended in the middle of something.
extern const Error ErrUnexpectedEOF;  // "unexpected EOF"
// A delimiter did not come within the limit.
extern const Error ErrTooLong;        // "too long"

class BufferedReader {
 public:
  static constexpr std::size_t DefaultSize = 4096;
  explicit BufferedReader(Stream& stream, std::size_t size = DefaultSize);

  // Appends to out the bytes up to and including the next delim. Fails with ErrEOF when the
  // stream ends first (what came before stays in out), or with ErrTooLong once out has grown
  // by limit bytes without a delim.
  Result<void> ReadUntil(char delim, std::string& out, std::size_t limit);
  // Appends exactly n bytes to out, or fails with ErrUnexpectedEOF when the stream ends first.
  // The string grows with what arrives, not with what n promises.
  Result<void> ReadExactly(std::size_t n, std::string& out);
  // The next byte, without consuming it; ErrEOF at the end.
  Result<char> Peek();

 private:
  // Refills an empty buffer; false at the end of the stream.
  Result<bool> fill();

  Stream& stream_;
  std::vector<char> buf_;
  std::size_t start_ = 0, end_ = 0;
};

}  // namespace zg::jsonrpc
