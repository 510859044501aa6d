/*
 * Builds, edits and frees the storage behind a line's single word. Runes go into one block from
 * allocate, long lines are wrapped by fromPieces, and Borrow packs the address of ASCII bytes into
 * the word itself. Replacing runes in a line in one piece builds a new line through Join; a pieced
 * line has its LinePieces changed and must then go through settle, because size() reads the header
 * and not the pieces. An empty line is kept as a zero word, and a line flagged as pieced has at
 * least two pieces.
 */
#include "buffer/packed_line.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "buffer/line_pieces.hpp"
#include "platform/unicode.hpp"

namespace zg::buffer {

namespace {

bool allAscii(std::string_view bytes) {
  // Eight bytes at a time: a set high bit anywhere means a byte of 0x80 or above.
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    // The copy through memcpy allows any alignment of the bytes.
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & 0x8080808080808080ULL) return false;
  }
  for (; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
  }
  return true;
}

// The allocator's block for n bytes: a word more, in steps of 16, at least 32.
std::size_t allocation(std::size_t n) { return std::max<std::size_t>(32, (n + 8 + 15) / 16 * 16); }

char32_t widestOf(std::u32string_view runes) {
  char32_t widest = 0;
  for (char32_t r : runes) widest = std::max(widest, r);
  return widest;
}

}  // namespace

// Starts with the Header, so size() and flags() read a pieced block like any other.
struct PackedLine::PiecedBlock : Header {
  LinePieces pieces;
};

// Needs word_ to start at zero, as the move assignments below release the old word. A borrowed
// line reports no flags and so is copied as ASCII into a block of its own.
PackedLine::PackedLine(const PackedLine& other) {
  if (other.empty()) return;
  if (other.IsPieced()) {
    *this = fromPieces(LinePieces(other.pieces()), other.size());
    return;
  }
  *this = allocate(other.size(), other.IsNarrow() ? (other.IsAscii() ? 0 : 0xFF) : 0x100);
  // The widest rune passed to allocate only stands for its class: 0, 0xFF and 0x100 give the same
  // storage kind as the source without scanning its runes.
  std::memcpy(mutableData(), other.data(), other.size() * (other.IsNarrow() ? 1 : sizeof(char32_t)));
}

PackedLine& PackedLine::operator=(const PackedLine& other) {
  // The copy is complete before the old storage goes, so a failed allocation leaves this line
  // unchanged.
  if (this != &other) *this = PackedLine(other);
  return *this;
}

// Called by release, which has ruled out zero and borrowed words and clears word_ afterwards.
// Pieces need their destructor run; a block of runes came from plain operator new and goes back
// the same way.
void PackedLine::free() {
  if (IsPieced()) {
    delete static_cast<PiecedBlock*>(reinterpret_cast<Header*>(word_));
  } else {
    ::operator delete(reinterpret_cast<void*>(word_));
  }
}

// `size` must be the sum of the pieces' sizes, since it is stored unchecked. For 5000 runes the
// header becomes 5000 << 3 | 4 = 40004.
PackedLine PackedLine::fromPieces(LinePieces pieces, std::size_t size) {
  if (pieces.List().size() <= 1) {
    return pieces.List().empty() ? PackedLine() : std::move(pieces.list_.front());
  }
  PackedLine line;
  Header* block = new PiecedBlock{{(static_cast<std::uint64_t>(size) << kFlagBits) | kPieced}, std::move(pieces)};
  line.word_ = reinterpret_cast<std::uintptr_t>(block);
  return line;
}

LinePieces& PackedLine::pieces() const {
  return static_cast<PiecedBlock*>(reinterpret_cast<Header*>(word_))->pieces;
}

char32_t PackedLine::pieceRune(std::size_t i) const { return pieces().At(i); }

// `to` may pass the end and is clamped. `seen` counts runes and `units` code units: for "a"
// followed by U+1F600, the first two runes give 3.
std::size_t PackedLine::UTF16Units(std::size_t to) const {
  to = std::min(to, size());
  std::size_t units = 0, seen = 0;
  for (const PackedLine& piece : Pieces()) {
    if (seen >= to) break;
    std::size_t n = std::min(piece.size(), to - seen);
    units += n;
    if (!piece.IsNarrow()) {
      for (char32_t r : piece.Wide().substr(0, n)) units += r > 0xFFFF;
    }
    seen += n;
  }
  return units;
}

// For a line in one piece the span points at this object, so it must not outlive it. An empty line
// gives one empty piece, not an empty span.
std::span<const PackedLine> PackedLine::Pieces() const {
  if (IsPieced()) return pieces().List();
  return {this, 1};
}

// Five runes with widest U+20AC get flags 3, a header of 5 << 3 | 3 = 43 and a block of 8 + 20
// bytes. The block's alignment keeps bit 0 of its address clear, which is what tells it from a
// borrowed word.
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
    if (text.size() > kMaxPiece) {
      // ASCII can be cut anywhere; other text is cut once decoded.
      return fromPieces(LinePieces(LinePieces::Cut(text.size(), [&](std::size_t from, std::size_t to) {
                          return FromText(text.substr(from, to - from));
                        })),
                        text.size());
    }
    PackedLine line = allocate(text.size(), 0);
    // An empty line has a null data pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty()) std::memcpy(line.mutableData(), text.data(), text.size());
    return line;
  }
  // The limit applies to runes, not bytes: 1500 two-byte characters are 3000 bytes but still fit
  // in one piece.
  return FromRunes(unicode::DecodeEscaped(text));
}

PackedLine PackedLine::FromRunes(std::u32string_view runes) {
  if (runes.size() > kMaxPiece) {
    return fromPieces(LinePieces(LinePieces::Cut(runes.size(), [&](std::size_t from, std::size_t to) {
                        return FromRunes(runes.substr(from, to - from));
                      })),
                      runes.size());
  }
  // Each piece is measured by its own runes, so one wide rune widens only the piece that holds it.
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

// Only text that is ASCII throughout is borrowed; a single other byte makes FromText copy all of
// it.
PackedLine PackedLine::Borrow(std::string_view text) {
  if (text.size() > kMaxPiece && allAscii(text)) {
    return fromPieces(LinePieces(LinePieces::Cut(text.size(), [&](std::size_t from, std::size_t to) {
                        return Borrow(text.substr(from, to - from));
                      })),
                      text.size());
  }
  auto address = reinterpret_cast<std::uintptr_t>(text.data());
  // A line too long for the length bits, or at an address too high for the address bits, is
  // copied instead.
  bool fits = text.size() <= kMaxBorrowed && (address << kAddressShift >> kAddressShift) == address;
  if (text.empty() || !fits || !allAscii(text)) return FromText(text);
  PackedLine line;
  // Five bytes at address 0x1000 give 0x1000 << 17 | 5 << 1 | 1 = 0x2000000B.
  line.word_ = (address << kAddressShift) | (static_cast<std::uintptr_t>(text.size()) << kTagBits) | kBorrowedTag;
  return line;
}

// A hundred runes with one above U+00FF need 8 + 400 bytes, which allocation rounds to 416. A long
// line is charged at its widest rune for every piece, so one with narrow pieces is overestimated.
std::size_t PackedLine::Footprint(std::string_view text) {
  std::size_t runes = text.size(), perRune = 0;  // ASCII is referred to where it lies
  if (!allAscii(text)) {
    runes = 0;
    char32_t widest = 0;
    for (std::size_t i = 0; i < text.size(); ++runes) {
      auto d = unicode::DecodeRuneEscaped(text, i);
      widest = std::max(widest, d.rune);
      i += d.size;
    }
    perRune = widest > 0xFF ? sizeof(char32_t) : 1;
  }
  auto block = [&](std::size_t n) { return perRune == 0 ? 0 : allocation(sizeof(Header) + n * perRune); };
  if (runes <= kMaxPiece) return block(runes);
  // Pieces of about LinePieces::kPieceRunes, each a word in the list and a node in the tree.
  const std::size_t count = (runes + LinePieces::kPieceRunes - 1) / LinePieces::kPieceRunes;
  return allocation(sizeof(PiecedBlock)) + allocation(count * sizeof(PackedLine)) + allocation((count + 1) * sizeof(int)) +
         count * block(runes / count + 1);
}

PackedLine PackedLine::Join(std::span<const Slice> slices) {
  std::size_t total = 0;
  bool pieced = false;
  for (const Slice& s : slices) {
    total += s.to - s.from;
    pieced = pieced || s.line->IsPieced();
  }
  // joinFlat reads storage through Narrow and Wide, which do not apply to a pieced line, so such
  // slices are flattened into slices of pieces first.
  if (pieced) return Join(LinePieces::Flatten(slices));
  if (total <= kMaxPiece) return joinFlat(slices);
  return fromPieces(LinePieces(LinePieces::Cut(slices, total)), total);
}

// The first pass finds the widest rune to choose the storage, the second copies.
PackedLine PackedLine::joinFlat(std::span<const Slice> slices) {
  std::size_t total = 0;
  char32_t widest = 0;
  for (const Slice& s : slices) {
    total += s.to - s.from;
    const PackedLine& l = *s.line;
    if (l.IsAscii()) continue;
    if (l.IsNarrow()) {
      // Only the slice counts, not its line: the "a" of "aé" joins as ASCII. 0xFF stands for any
      // narrow rune of 0x80 or above.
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
        // Nothing is lost in the cast, as the first pass found no rune above 0xFF in the slices.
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
        // Without the cast to unsigned char, 0xE9 would become 0xFFFFFFE9 where char is signed.
        for (std::size_t i = s.from; i < s.to; ++i) out[at + i - s.from] = static_cast<unsigned char>(l.Narrow()[i]);
      } else {
        std::memcpy(out + at, l.Wide().data() + s.from, (s.to - s.from) * sizeof(char32_t));
      }
      at += s.to - s.from;
    }
  }
  return line;
}

// Needs from <= to <= size(). A line in one piece may come out pieced when the result passes
// kMaxPiece.
void PackedLine::Replace(std::size_t from, std::size_t to, const PackedLine& with) {
  if (IsPieced()) {
    std::size_t size = this->size() - (to - from) + with.size();
    pieces().Replace(from, to, with);
    settle(size);
    return;
  }
  // Replacing [1, 3) of "abcd" by "X" joins "a", "X" and "d". The slices refer to this line's
  // storage, which is released only once the joined line exists.
  Slice slices[] = {{this, 0, from}, {&with, 0, with.size()}, {this, to, size()}};
  *this = Join(slices);
}

PackedLine PackedLine::SplitOff(std::size_t at) {
  std::size_t size = this->size();
  if (IsPieced()) {
    LinePieces rest = pieces().SplitOff(at);
    settle(at);
    return fromPieces(std::move(rest), size - at);
  }
  Slice tail{this, at, size};
  // The tail is copied before truncate, which frees the block when `at` is 0.
  PackedLine rest = Join({&tail, 1});
  truncate(at);
  return rest;
}

void PackedLine::Append(PackedLine&& tail) {
  if (IsPieced() && tail.IsPieced()) {
    std::size_t size = this->size() + tail.size();
    pieces().Append(std::move(tail.pieces()));
    // The header of tail still records its old size although its pieces have moved, so tail is
    // reset to empty; the sum above had to be taken before that.
    tail = PackedLine();
    settle(size);
  } else if (tail.IsPieced()) {
    tail.Replace(0, 0, *this);
    *this = std::move(tail);
  } else {
    // Here the runes are copied, and tail keeps its own.
    Replace(size(), size(), tail);
  }
}

// When one piece or none is left, the pieces are moved into fromPieces's by-value parameter before
// the assignment deletes the block they lived in.
void PackedLine::settle(std::size_t size) {
  LinePieces& p = pieces();
  if (p.List().size() > 1) {
    reinterpret_cast<Header*>(word_)->meta = (static_cast<std::uint64_t>(size) << kFlagBits) | kPieced;
    return;
  }
  *this = fromPieces(std::move(p), size);
}

void PackedLine::truncate(std::size_t at) {
  if (at == 0) {
    release();
  } else if (borrowed()) {
    // Only the length bits change: 0x2000000B cut to two runes becomes 0x20000005, with the same
    // address.
    word_ = (word_ & ~(kMaxBorrowed << kTagBits)) | (static_cast<std::uintptr_t>(at) << kTagBits);
  } else {
    // The block keeps its room; its flags may now overstate the runes, which only costs speed.
    auto* header = reinterpret_cast<Header*>(word_);
    header->meta = (static_cast<std::uint64_t>(at) << kFlagBits) | (header->meta & (kWide | kNonAscii));
  }
}

void PackedLine::AppendRunes(std::u32string& out, std::size_t from, std::size_t to) const {
  if (IsPieced()) {
    pieces().ForEachSlice(from, to, [&](const PackedLine& piece, std::size_t a, std::size_t b) {
      piece.AppendRunes(out, a, b);
    });
    return;
  }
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

// Pieced lines come here even when all their runes are ASCII; each piece then chooses for itself,
// so ASCII pieces are still appended whole. The rune 0xDCFF gives the byte FF when raw and EF BF
// BD otherwise.
void PackedLine::appendEncoded(std::string& out, bool raw) const {
  if (IsPieced()) {
    for (const PackedLine& piece : pieces().List()) raw ? piece.AppendRaw(out) : piece.AppendUTF8(out);
    return;
  }
  for (std::size_t i = 0; i < size(); ++i) {
    if (raw) {
      unicode::AppendRaw(out, (*this)[i]);
    } else {
      unicode::AppendUTF8(out, (*this)[i]);
    }
  }
}

// Compares runes, not storage: after truncate a line may be stored wide and still equal a narrow
// one. Pieced lines take the loop, with a lookup per rune.
bool PackedLine::operator==(const PackedLine& other) const {
  if (size() != other.size()) return false;
  if (IsNarrow() && other.IsNarrow()) return Narrow() == other.Narrow();
  for (std::size_t i = 0; i < size(); ++i) {
    if ((*this)[i] != other[i]) return false;
  }
  return true;
}

}  // namespace zg::buffer
