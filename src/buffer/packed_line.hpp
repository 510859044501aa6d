#pragma once
// One line of text as runes, stored compactly: one byte per rune when every rune is at most
// U+00FF (almost all source lines), four bytes per rune otherwise. Either way a column is a plain
// index into the storage. A line can also borrow ASCII bytes that someone else keeps alive
// (the file a buffer was loaded from), so loading does not copy every line.
//
// A line longer than kMaxPiece runes (a minified script can be one line of megabytes) is held
// in pieces of about a thousand runes each (see line_pieces.hpp), so that an edit of it copies
// one piece or a few, not the whole line. Its pieces can borrow like short lines.
//
// A line is one machine word, since a large file has a million of them: zero for the empty
// line; for a borrowed line, a tag bit, the length and the address of the bytes packed
// together; otherwise the address of a block that starts with the length and the kind of
// storage, followed by the runes or by the pieces.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace zg::buffer {

class LinePieces;

class PackedLine {
 public:
  // Lines longer than this are held in pieces.
  static constexpr std::size_t kMaxPiece = 2048;

  PackedLine() = default;
  ~PackedLine() { release(); }
  // A copy always owns its runes, so copies outlive any borrowed storage.
  PackedLine(const PackedLine& other);
  PackedLine& operator=(const PackedLine& other);
  // Inline: chunks of the line store shift hundreds of lines per inserted line.
  PackedLine(PackedLine&& other) noexcept : word_(std::exchange(other.word_, 0)) {}
  PackedLine& operator=(PackedLine&& other) noexcept {
    if (this != &other) {
      release();
      word_ = std::exchange(other.word_, 0);
    }
    return *this;
  }

  // Decodes text that holds no line break; bytes that are not valid UTF-8 become escaped code
  // points (0xDC00 + byte) so that they are written back unchanged.
  static PackedLine FromText(std::string_view text);
  static PackedLine FromRunes(std::u32string_view runes);
  // Like FromText, but when every byte is below 0x80 the line may refer to the bytes instead
  // of copying them; the caller keeps them alive and unchanged for as long as this line (not
  // its copies) exists.
  static PackedLine Borrow(std::string_view text);

  // Runes [from, to) of a line.
  struct Slice {
    const PackedLine* line;
    std::size_t from;
    std::size_t to;
  };
  // About the memory Borrow(text) takes besides the line's own word, with what the allocator
  // adds to each block: nothing for the ASCII it can refer to, a copy of the runes of other
  // text, and the pieces of a long line. What opening a file adds up before it takes that much.
  static std::size_t Footprint(std::string_view text);

  // The slices one after the other, in the most compact form their runes allow.
  static PackedLine Join(std::span<const Slice> slices);

  // ---- Changes in place ----
  // Each costs what it changes plus a piece or two, however long the line.

  // Replaces runes [from, to) by the runes of `with`, another line.
  void Replace(std::size_t from, std::size_t to, const PackedLine& with);
  // Keeps runes [0, at) and returns the rest, whose pieces move rather than being copied.
  PackedLine SplitOff(std::size_t at);
  // Puts the runes of tail after this line's, moving the pieces of the longer one.
  void Append(PackedLine&& tail);

  std::size_t size() const {
    if (borrowed()) return static_cast<std::size_t>((word_ >> kTagBits) & kMaxBorrowed);
    return word_ == 0 ? 0 : static_cast<std::size_t>(header()->meta >> kFlagBits);
  }
  bool empty() const { return size() == 0; }
  char32_t operator[](std::size_t i) const {
    std::uint64_t f = flags();
    if (f & kPieced) [[unlikely]] return pieceRune(i);
    return (f & kWide) ? static_cast<const char32_t*>(data())[i]
                       : static_cast<unsigned char>(static_cast<const char*>(data())[i]);
  }
  bool IsPieced() const { return (flags() & kPieced) != 0; }
  // The pieces of a long line in order, each held in one piece; a shorter line is its own
  // only piece.
  std::span<const PackedLine> Pieces() const;
  // For a line in one piece: stored one byte per rune.
  bool IsNarrow() const { return (flags() & (kWide | kPieced)) == 0; }
  // Narrow and every rune below 0x80: the bytes are the line's UTF-8 text.
  bool IsAscii() const { return (flags() & (kWide | kNonAscii | kPieced)) == 0; }
  // The storage of a line in one piece, as runes of one byte (IsNarrow) or four bytes.
  std::string_view Narrow() const { return {static_cast<const char*>(data()), size()}; }
  std::u32string_view Wide() const { return {static_cast<const char32_t*>(data()), size()}; }

  // Appends runes [from, to) to out.
  void AppendRunes(std::u32string& out, std::size_t from, std::size_t to) const;
  // How many UTF-16 code units the first `to` runes take: runes above U+FFFF take two. A line
  // stored a byte a rune has none of those and needs no counting.
  std::size_t UTF16Units(std::size_t to) const;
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
  friend class LinePieces;

  static constexpr std::uint64_t kWide = 1;      // four bytes per rune
  static constexpr std::uint64_t kNonAscii = 2;  // some rune is 0x80 or above
  static constexpr std::uint64_t kPieced = 4;    // the block holds pieces, not runes
  static constexpr int kFlagBits = 3;
  // A borrowed line: bit 0 set, its length in the next kLengthBits bits, its address above.
  static constexpr std::uint64_t kBorrowedTag = 1;
  static constexpr int kTagBits = 1;
  static constexpr int kLengthBits = 16;
  static constexpr std::uint64_t kMaxBorrowed = (std::uint64_t{1} << kLengthBits) - 1;
  static constexpr int kAddressShift = kTagBits + kLengthBits;

  // What an owned line's block starts with: its length and flags.
  struct Header {
    std::uint64_t meta;
  };
  // The block of a line held in pieces.
  struct PiecedBlock;

  bool borrowed() const { return (word_ & kBorrowedTag) != 0; }
  const Header* header() const { return reinterpret_cast<const Header*>(word_); }
  std::uint64_t flags() const {
    return borrowed() || word_ == 0 ? 0 : header()->meta & (kWide | kNonAscii | kPieced);
  }
  const void* data() const {
    if (borrowed()) return reinterpret_cast<const void*>(word_ >> kAddressShift);
    return word_ == 0 ? nullptr : static_cast<const void*>(header() + 1);
  }
  // An owned line of `size` runes whose widest rune is `widest`, with storage left to fill.
  static PackedLine allocate(std::size_t size, char32_t widest);
  // Join for slices of lines in one piece; the result is in one piece too, however long.
  static PackedLine joinFlat(std::span<const Slice> slices);
  // The pieces as one line: the only piece itself, or a pieced line of size `size`.
  static PackedLine fromPieces(LinePieces pieces, std::size_t size);
  LinePieces& pieces() const;
  char32_t pieceRune(std::size_t i) const;
  // Records a pieced line's new size, or takes its only piece when one is left.
  void settle(std::size_t size);
  // Cuts the runes after `at` off a line in one piece without copying the rest.
  void truncate(std::size_t at);
  void* mutableData() { return const_cast<void*>(data()); }
  void release() {
    if (word_ != 0 && !borrowed()) free();
    word_ = 0;
  }
  void free();
  void appendEncoded(std::string& out, bool raw) const;

  std::uintptr_t word_ = 0;
};

static_assert(sizeof(PackedLine) == sizeof(void*));

}  // namespace zg::buffer
