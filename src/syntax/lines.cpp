#include "syntax/lines.hpp"

#include <algorithm>
#include <cstring>

#include "platform/unicode.hpp"

namespace zg::syntax {

void DecodeLine(std::string_view bytes, std::u32string& out, std::size_t limit) {
  // Every code point takes at least one byte, so the first `limit` code points lie within the
  // first `limit` bytes, and a line is done once they are decoded.
  const std::size_t room = std::min(bytes.size(), limit);
  out.resize(room);
  std::size_t n = 0;
  std::size_t i = 0;
  // Plain ASCII, the usual case, eight bytes at a time.
  for (std::uint64_t word; i + 8 <= bytes.size() && n + 8 <= room; i += 8, n += 8) {
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & 0x8080808080808080u) break;
    for (int k = 0; k < 8; ++k) out[n + k] = static_cast<unsigned char>(bytes[i + k]);
  }
  while (i < bytes.size() && n < room) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out[n++] = b;
      ++i;
      continue;
    }
    auto d = unicode::DecodeRune(bytes, i);
    out[n++] = d.rune;
    i += d.size;
  }
  // The carriage return that ends a line; one cut off by the limit is not at its end.
  if (i == bytes.size() && n > 0 && out[n - 1] == U'\r') --n;
  out.resize(n);
}

std::vector<std::u32string> SplitLines(std::string_view src) {
  LineIndex index(src);
  std::vector<std::u32string> lines(static_cast<std::size_t>(index.Count()));
  for (std::int64_t i = 0; i < index.Count(); ++i) DecodeLine(index.Bytes(i), lines[i]);
  return lines;
}

LineIndex::LineIndex(std::string_view text) : text_(text) {
  std::size_t start = 0;
  while (true) {
    const void* found = text.size() > start ? std::memchr(text.data() + start, '\n', text.size() - start) : nullptr;
    std::size_t end = found ? static_cast<const char*>(found) - text.data() : text.size();
    std::int64_t runes = 0;
    for (std::size_t i = start; i < end; ++runes) {
      i += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : unicode::DecodeRune(text, i).size;
    }
    if (found && end > start && text[end - 1] == '\r') --runes;
    starts_.push_back(static_cast<std::int64_t>(start));
    runeLens_.push_back(runes);
    if (!found) break;
    start = end + 1;
  }
}

std::string_view LineIndex::Bytes(std::int64_t i) const {
  auto begin = static_cast<std::size_t>(starts_[i]);
  auto end = i + 1 < Count() ? static_cast<std::size_t>(starts_[i + 1]) - 1 : text_.size();
  return text_.substr(begin, end - begin);
}

}  // namespace zg::syntax
