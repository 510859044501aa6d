#include "buffer/packed_line.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/unicode.hpp"

namespace zg::buffer {

namespace {

bool allAscii(std::string_view bytes) {
  // Eight bytes at a time: a set high bit anywhere means a byte of 0x80 or above.
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & 0x8080808080808080ULL) return false;
  }
  for (; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
  }
  return true;
}

char32_t widestOf(std::u32string_view runes) {
  char32_t widest = 0;
  for (char32_t r : runes) widest = std::max(widest, r);
  return widest;
}

}  // namespace

PackedLine::PackedLine(const PackedLine& other) {
  if (other.empty()) return;
  *this = allocate(other.size(), other.IsNarrow() ? (other.IsAscii() ? 0 : 0xFF) : 0x100);
  std::memcpy(mutableData(), other.data(), other.size() * (other.IsNarrow() ? 1 : sizeof(char32_t)));
}

PackedLine& PackedLine::operator=(const PackedLine& other) {
  if (this != &other) *this = PackedLine(other);
  return *this;
}

void PackedLine::free() { ::operator delete(reinterpret_cast<void*>(word_)); }

PackedLine PackedLine::allocate(std::size_t size, char32_t widest) {
  if (size == 0) return {};
  std::uint64_t flags = widest > 0xFF ? kWide | kNonAscii : widest >= 0x80 ? kNonAscii : 0;
  std::size_t bytes = size * ((flags & kWide) ? sizeof(char32_t) : 1);
  void* block = ::operator new(sizeof(Header) + bytes);
  new (block) Header{(static_cast<std::uint64_t>(size) << kFlagBits) | flags};
  PackedLine line;
  line.word_ = reinterpret_cast<std::uintptr_t>(block);
  return line;
}

PackedLine PackedLine::FromText(std::string_view text) {
  if (allAscii(text)) {
    PackedLine line = allocate(text.size(), 0);
    if (!text.empty()) std::memcpy(line.mutableData(), text.data(), text.size());
    return line;
  }
  return FromRunes(unicode::DecodeEscaped(text));
}

PackedLine PackedLine::FromRunes(std::u32string_view runes) {
  PackedLine line = allocate(runes.size(), widestOf(runes));
  if (line.empty()) return line;
  if (line.IsNarrow()) {
    auto* out = static_cast<unsigned char*>(line.mutableData());
    for (std::size_t i = 0; i < runes.size(); ++i) out[i] = static_cast<unsigned char>(runes[i]);
  } else {
    std::memcpy(line.mutableData(), runes.data(), runes.size() * sizeof(char32_t));
  }
  return line;
}

PackedLine PackedLine::Borrow(std::string_view text) {
  auto address = reinterpret_cast<std::uintptr_t>(text.data());
  // A line too long for the length bits, or at an address too high for the address bits, is
  // copied instead.
  bool fits = text.size() <= kMaxBorrowed && (address << kAddressShift >> kAddressShift) == address;
  if (text.empty() || !fits || !allAscii(text)) return FromText(text);
  PackedLine line;
  line.word_ = (address << kAddressShift) | (static_cast<std::uintptr_t>(text.size()) << kTagBits) | kBorrowedTag;
  return line;
}
PackedLine PackedLine::Join(std::span<const Slice> slices) {
  std::size_t total = 0;
  char32_t widest = 0;
  for (const Slice& s : slices) {
    total += s.to - s.from;
    const PackedLine& l = *s.line;
    if (l.IsAscii()) continue;
    if (l.IsNarrow()) {
      if (!allAscii(l.Narrow().substr(s.from, s.to - s.from))) widest = std::max<char32_t>(widest, 0xFF);
    } else {
      widest = std::max(widest, widestOf(l.Wide().substr(s.from, s.to - s.from)));
    }
  }
  PackedLine line = allocate(total, widest);
  if (line.empty()) return line;
  std::size_t at = 0;
  if (line.IsNarrow()) {
    auto* out = static_cast<unsigned char*>(line.mutableData());
    for (const Slice& s : slices) {
      const PackedLine& l = *s.line;
      if (s.from == s.to) continue;  // an empty line has no storage to copy from
      if (l.IsNarrow()) {
        std::memcpy(out + at, l.Narrow().data() + s.from, s.to - s.from);
      } else {
        for (std::size_t i = s.from; i < s.to; ++i) out[at + i - s.from] = static_cast<unsigned char>(l.Wide()[i]);
      }
      at += s.to - s.from;
    }
  } else {
    auto* out = static_cast<char32_t*>(line.mutableData());
    for (const Slice& s : slices) {
      const PackedLine& l = *s.line;
      if (s.from == s.to) continue;
      if (l.IsNarrow()) {
        for (std::size_t i = s.from; i < s.to; ++i) out[at + i - s.from] = static_cast<unsigned char>(l.Narrow()[i]);
      } else {
        std::memcpy(out + at, l.Wide().data() + s.from, (s.to - s.from) * sizeof(char32_t));
      }
      at += s.to - s.from;
    }
  }
  return line;
}

void PackedLine::AppendRunes(std::u32string& out, std::size_t from, std::size_t to) const {
  if (IsNarrow()) {
    // One resize and a plain loop that the compiler widens: a long line copies in one pass.
    const char* bytes = Narrow().data();
    std::size_t at = out.size();
    out.resize(at + (to - from));
    for (std::size_t i = from; i < to; ++i) out[at + i - from] = static_cast<unsigned char>(bytes[i]);
  } else {
    out.append(Wide().substr(from, to - from));
  }
}

void PackedLine::appendEncoded(std::string& out, bool raw) const {
  for (std::size_t i = 0; i < size(); ++i) {
    if (raw) {
      unicode::AppendRaw(out, (*this)[i]);
    } else {
      unicode::AppendUTF8(out, (*this)[i]);
    }
  }
}

bool PackedLine::operator==(const PackedLine& other) const {
  if (size() != other.size()) return false;
  if (IsNarrow() && other.IsNarrow()) return Narrow() == other.Narrow();
  for (std::size_t i = 0; i < size(); ++i) {
    if ((*this)[i] != other[i]) return false;
  }
  return true;
}

}  // namespace zg::buffer
