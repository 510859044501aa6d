#pragma once
// One line of text as runes, stored compactly: one byte per rune when every rune is at most
// U+00FF (almost all source lines), four bytes per rune otherwise. Either way a column is a plain
// index into the storage. A line can also borrow ASCII bytes that someone else keeps alive
// (the file a buffer was loaded from), so loading does not copy every line.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zg::buffer {

class PackedLine {
 public:
  PackedLine() = default;
  ~PackedLine() { release(); }
  // A copy always owns its runes, so copies outlive any borrowed storage.
  PackedLine(const PackedLine& other);
  PackedLine& operator=(const PackedLine& other);
  // Inline: chunks of the line store shift hundreds of lines per inserted line.
  PackedLine(PackedLine&& other) noexcept : data_(other.data_), meta_(other.meta_) {
    other.data_ = nullptr;
    other.meta_ = 0;
  }
  PackedLine& operator=(PackedLine&& other) noexcept {
    if (this != &other) {
      release();
      data_ = other.data_;
      meta_ = other.meta_;
      other.data_ = nullptr;
      other.meta_ = 0;
    }
    return *this;
  }

  // Decodes text that holds no line break; bytes that are not valid UTF-8 become escaped code
  // points (0xDC00 + byte) so that they are written back unchanged.
  static PackedLine FromText(std::string_view text);
  static PackedLine FromRunes(std::u32string_view runes);
  // Like FromText, but when every byte is below 0x80 the line refers to the bytes instead of
  // copying them; the caller keeps them alive and unchanged for as long as this line (not its
  // copies) exists.
  static PackedLine Borrow(std::string_view text);

  // Runes [from, to) of a line.
  struct Slice {
    const PackedLine* line;
    std::size_t from;
    std::size_t to;
  };
  // The slices one after the other, in the most compact form their runes allow.
  static PackedLine Join(std::span<const Slice> slices);

  std::size_t size() const { return meta_ >> kFlagBits; }
  bool empty() const { return size() == 0; }
  char32_t operator[](std::size_t i) const {
    return IsNarrow() ? static_cast<unsigned char>(static_cast<const char*>(data_)[i])
                      : static_cast<const char32_t*>(data_)[i];
  }
  bool IsNarrow() const { return (meta_ & kWide) == 0; }
  // Narrow and every rune below 0x80: the bytes are the line's UTF-8 text.
  bool IsAscii() const { return (meta_ & (kWide | kNonAscii)) == 0; }
  // The storage as runes of one byte (IsNarrow) or four bytes (otherwise).
  std::string_view Narrow() const { return {static_cast<const char*>(data_), size()}; }
  std::u32string_view Wide() const { return {static_cast<const char32_t*>(data_), size()}; }

  // Appends runes [from, to) to out.
  void AppendRunes(std::u32string& out, std::size_t from, std::size_t to) const;
  // Appends the text as it is saved: escaped code points become their original bytes.
  void AppendRaw(std::string& out) const {
    if (IsAscii()) {
      out.append(Narrow());
    } else {
      appendEncoded(out, true);
    }
  }
  // Appends always-valid UTF-8: escaped code points become U+FFFD.
  void AppendUTF8(std::string& out) const {
    if (IsAscii()) {
      out.append(Narrow());
    } else {
      appendEncoded(out, false);
    }
  }

  bool operator==(const PackedLine& other) const;

 private:
  static constexpr std::uint64_t kWide = 1;       // four bytes per rune
  static constexpr std::uint64_t kNonAscii = 2;   // some rune is 0x80 or above
  static constexpr std::uint64_t kBorrowed = 4;   // data_ is not ours to free
  static constexpr int kFlagBits = 3;

  PackedLine(const void* data, std::size_t size, std::uint64_t flags)
      : data_(data), meta_((static_cast<std::uint64_t>(size) << kFlagBits) | flags) {}
  // An owned line of `size` runes whose widest rune is `widest`, with storage left to fill.
  static PackedLine allocate(std::size_t size, char32_t widest);
  void release() {
    if (data_ != nullptr && (meta_ & kBorrowed) == 0) free();
    data_ = nullptr;
    meta_ = 0;
  }
  void free();
  void appendEncoded(std::string& out, bool raw) const;

  const void* data_ = nullptr;
  std::uint64_t meta_ = 0;
};

}  // namespace zg::buffer
