/*
 * Reads a byte stream through one fixed buffer, by delimiter, by length or by a one-byte look
 * ahead. The unread bytes lie between start_ and end_ and are shared by the calls, so what one
 * leaves the next one gets.
 */
#include "jsonrpc/buffered_reader.hpp"

#include <algorithm>
#include <cstring>

namespace zg::jsonrpc {

const Error ErrEOF = Error::Identity("EOF");
const Error ErrUnexpectedEOF = Error::Identity("unexpected EOF");
const Error ErrTooLong = Error::Identity("too long");

BufferedReader::BufferedReader(Stream& stream, std::size_t size) : stream_(stream), buf_(size) {}

// Reads only when nothing is left unread; false means the stream has ended.
Result<bool> BufferedReader::fill() {
  if (start_ < end_) return true;
  auto n = stream_.Read(buf_.data(), buf_.size());
  if (!n) return Fail(n.error());
  start_ = 0;
  end_ = *n;
  return *n > 0;
}

// Appends to out, delimiter included, and leaves what it got there on failure. The limit counts
// the delimiter: with limit 4, "abc\n" passes and "abcd\n" is too long.
Result<void> BufferedReader::ReadUntil(char delim, std::string& out, std::size_t limit) {
  std::size_t taken = 0;
  for (;;) {
    auto more = fill();
    if (!more) return Fail(more.error());
    if (!*more) return Fail(ErrEOF);
    std::size_t avail = std::min(end_ - start_, limit - taken);
    const char* begin = buf_.data() + start_;
    const char* found = static_cast<const char*>(std::memchr(begin, delim, avail));
    std::size_t n = found ? static_cast<std::size_t>(found - begin) + 1 : avail;
    out.append(begin, n);
    start_ += n;
    taken += n;
    if (found) return {};
    if (taken >= limit) return Fail(ErrTooLong);
  }
}

Result<void> BufferedReader::ReadExactly(std::size_t n, std::string& out) {
  while (n > 0) {
    // Only with an empty buffer may the stream be read directly, or buffered bytes would be
    // skipped.
    if (start_ == end_ && n >= buf_.size()) {
      // A large body goes straight into place, a bounded piece at a time.
      std::size_t want = std::min<std::size_t>(n, 1 << 20), old = out.size();
      out.resize(old + want);
      auto got = stream_.Read(out.data() + old, want);
      // Drops the part of the enlarged string that was not filled.
      out.resize(old + (got ? *got : 0));
      if (!got) return Fail(got.error());
      if (*got == 0) return Fail(ErrUnexpectedEOF);
      n -= *got;
      continue;
    }
    auto more = fill();
    if (!more) return Fail(more.error());
    if (!*more) return Fail(ErrUnexpectedEOF);
    std::size_t take = std::min(end_ - start_, n);
    out.append(buf_.data() + start_, take);
    start_ += take;
    n -= take;
  }
  return {};
}

Result<char> BufferedReader::Peek() {
  auto more = fill();
  if (!more) return Fail(more.error());
  if (!*more) return Fail(ErrEOF);
  return buf_[start_];
}

}  // namespace zg::jsonrpc
