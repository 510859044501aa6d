#pragma once
// The pieces of a long line: its runes in order, cut into lines of one piece each, with a size
// tree that finds the piece of a column. Every piece holds kMinPiece to kMaxPiece runes, so an
// edit rebuilds the one or two pieces it falls in (with a neighbour when one gets too short),
// and splitting or joining long lines moves pieces instead of copying runes.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "buffer/packed_line.hpp"
#include "buffer/size_tree.hpp"

namespace zg::buffer {

class LinePieces {
 public:
  // What pieces are cut to when they are made anew, and the bounds they are kept within.
  static constexpr std::size_t kPieceRunes = 1024;
  static constexpr std::size_t kMinPiece = 256;
  static constexpr std::size_t kMaxPiece = PackedLine::kMaxPiece;

  explicit LinePieces(std::vector<PackedLine> pieces);
  LinePieces(const LinePieces& other);
  LinePieces(LinePieces&& other) noexcept;
  LinePieces& operator=(const LinePieces&) = delete;
  LinePieces& operator=(LinePieces&&) = delete;

  // `total` runes cut evenly into pieces of at most kPieceRunes: makePiece(from, to) gives the
  // piece of runes [from, to), in order. More than kMaxPiece runes give pieces of at least
  // two thirds of kPieceRunes.
  template <class MakePiece>
  static std::vector<PackedLine> Cut(std::size_t total, MakePiece makePiece) {
    std::size_t count = std::max<std::size_t>(1, (total + kPieceRunes - 1) / kPieceRunes);
    std::vector<PackedLine> pieces;
    pieces.reserve(count);
    for (std::size_t k = 0; k < count; ++k) pieces.push_back(makePiece(total * k / count, total * (k + 1) / count));
    return pieces;
  }
  // The same over the runes of slices of lines in one piece, `total` of them.
  static std::vector<PackedLine> Cut(std::span<const PackedLine::Slice> slices, std::size_t total);
  // The slices with each slice of a pieced line replaced by slices of its pieces.
  static std::vector<PackedLine::Slice> Flatten(std::span<const PackedLine::Slice> slices);

  std::span<const PackedLine> List() const { return list_; }

  char32_t At(std::size_t i) const {
    std::uint64_t hint = hint_.load(std::memory_order_relaxed);
    std::size_t part = hint >> 32;
    std::size_t start = hint & 0xFFFFFFFF;
    if (i - start >= list_[part].size()) {  // also when i is before start
      SizeTree::Place p = sizes_.Locate(static_cast<int>(i));
      part = p.part;
      start = i - p.offset;
      hint_.store(std::uint64_t{part} << 32 | start, std::memory_order_relaxed);
    }
    return list_[part][i - start];
  }

  // Calls fn(piece, from, to) for the runes of [from, to) in each piece they run over.
  template <class Fn>
  void ForEachSlice(std::size_t from, std::size_t to, Fn fn) const {
    if (from >= to) return;
    SizeTree::Place p = sizes_.Locate(static_cast<int>(from));
    for (std::size_t k = p.part, offset = p.offset; from < to; ++k, offset = 0) {
      std::size_t take = std::min(list_[k].size() - offset, to - from);
      fn(list_[k], offset, offset + take);
      from += take;
    }
  }

  // As PackedLine's operations of these names; the pieces left may be none or one, which the
  // line then takes over.
  void Replace(std::size_t from, std::size_t to, const PackedLine& with);
  LinePieces SplitOff(std::size_t at);
  void Append(LinePieces&& tail);

 private:
  friend class PackedLine;

  // The pieces for the runes of slices of lines in one piece, `total` of them.
  static std::vector<PackedLine> build(std::span<const PackedLine::Slice> slices, std::size_t total);
  // The piece holding rune i and i's offset in it; i == size() gives the end of the last piece.
  SizeTree::Place place(std::size_t i) const;
  // Puts `pieces` in the place of pieces [lo, hi); the tree is left to retree.
  void splicePieces(std::size_t lo, std::size_t hi, std::vector<PackedLine> pieces);
  // Cuts piece k anew together with its neighbour when it is too short and not the only one;
  // answers whether it did (the tree is then left to retree).
  bool mend(std::size_t k);
  void retree();

  std::vector<PackedLine> list_;
  SizeTree sizes_;
  // The piece At found last and where it starts (piece << 32 | start), so that walking a line
  // rune by rune locates once per piece. Piece 0 at 0 is always right; every change resets it
  // to that. Atomic only so that two readers of one line never race.
  mutable std::atomic<std::uint64_t> hint_{0};
};

}  // namespace zg::buffer
