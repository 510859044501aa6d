/*
 * Edits a long line by rebuilding just the pieces at the edges of a change. Slices name runes of
 * existing pieces without copying them; build turns them into new pieces, splicePieces swaps these
 * into list_, and mend takes in a neighbour when one comes out too short. The size tree and the
 * hint mirror list_, so they must be brought up to date before the next lookup by rune.
 */
#include "buffer/line_pieces.hpp"

#include <iterator>
#include <utility>

namespace zg::buffer {

using Slice = PackedLine::Slice;

LinePieces::LinePieces(std::vector<PackedLine> pieces) : list_(std::move(pieces)) { retree(); }

LinePieces::LinePieces(const LinePieces& other) : list_(other.list_), sizes_(other.sizes_) {}

LinePieces::LinePieces(LinePieces&& other) noexcept
    : list_(std::move(other.list_)), sizes_(std::move(other.sizes_)) {}

std::vector<PackedLine> LinePieces::Cut(std::span<const Slice> slices, std::size_t total) {
  // The pieces come in order, so one pass over the slices serves them all.
  std::size_t s = 0;
  // s and offset carry over between pieces: slices of 600 and 1400 runes give two pieces of 1000,
  // the first taking 600 + 400 and the second the rest. An empty slice takes 0 runes and is
  // stepped over.
  std::size_t offset = slices.empty() ? 0 : slices[0].from;
  std::vector<Slice> part;
  return Cut(total, [&](std::size_t from, std::size_t to) {
    part.clear();
    for (std::size_t want = to - from; want > 0;) {
      const Slice& source = slices[s];
      std::size_t take = std::min(want, source.to - offset);
      part.push_back({source.line, offset, offset + take});
      want -= take;
      offset += take;
      if (offset == source.to && ++s < slices.size()) offset = slices[s].from;
    }
    return PackedLine::joinFlat(part);
  });
}

// The result points into the lines' own pieces, so it holds only while those stay in place.
std::vector<Slice> LinePieces::Flatten(std::span<const Slice> slices) {
  std::vector<Slice> flat;
  for (const Slice& s : slices) {
    if (!s.line->IsPieced()) {
      flat.push_back(s);
      continue;
    }
    s.line->pieces().ForEachSlice(s.from, s.to, [&](const PackedLine& piece, std::size_t from, std::size_t to) {
      flat.push_back({&piece, from, to});
    });
  }
  return flat;
}

// Up to kMaxPiece runes stay in one piece, even past kPieceRunes, so a piece can grow through many
// edits before it is cut. No runes give no piece.
std::vector<PackedLine> LinePieces::build(std::span<const Slice> slices, std::size_t total) {
  if (total > kMaxPiece) return Cut(slices, total);
  std::vector<PackedLine> pieces;
  if (total > 0) pieces.push_back(PackedLine::joinFlat(slices));
  return pieces;
}

SizeTree::Place LinePieces::place(std::size_t i) const {
  SizeTree::Place p = sizes_.Locate(static_cast<int>(i));
  // Callers slice the piece they get, so the end must name a real one; list_ must not be empty.
  if (p.part == list_.size()) return {list_.size() - 1, list_.back().size()};
  return p;
}

void LinePieces::Replace(std::size_t from, std::size_t to, const PackedLine& with) {
  SizeTree::Place a = place(from);
  SizeTree::Place b = place(to);
  const PackedLine& last = list_[b.part];
  Slice slices[] = {{&list_[a.part], 0, a.offset}, {&with, 0, with.size()}, {&last, b.offset, last.size()}};
  // Replacing runes [100, 150) of a 1000-rune piece by 20 runes gives 100 + 20 + 850 = 970, again
  // one piece.
  std::vector<PackedLine> pieces = build(Flatten(slices), a.offset + with.size() + last.size() - b.offset);
  std::size_t lo = a.part;
  std::size_t hi = b.part + 1;
  bool counted = pieces.size() == hi - lo;
  if (counted) {
    // The usual edit: as many pieces as before, so only their sizes change in the tree.
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      // The old size must be read before the move overwrites the piece.
      sizes_.Add(lo + k, static_cast<int>(pieces[k].size()) - static_cast<int>(list_[lo + k].size()));
      list_[lo + k] = std::move(pieces[k]);
    }
  } else {
    splicePieces(lo, hi, std::move(pieces));
  }
  // Only a piece built alone can be too short, and it is at lo.
  if (lo < list_.size() && mend(lo)) counted = false;
  if (counted) {
    // Later pieces now start elsewhere, so a remembered start could be wrong although the tree is
    // current.
    hint_.store(0, std::memory_order_relaxed);
  } else {
    retree();
  }
}

LinePieces LinePieces::SplitOff(std::size_t at) {
  SizeTree::Place p = place(at);
  const PackedLine& split = list_[p.part];
  Slice left{&split, 0, p.offset};
  Slice right{&split, p.offset, split.size()};
  // Both halves are built before splicePieces erases the piece they point into.
  std::vector<PackedLine> rest = build({&right, 1}, right.to - right.from);
  rest.insert(rest.end(), std::make_move_iterator(list_.begin() + static_cast<std::ptrdiff_t>(p.part + 1)),
              std::make_move_iterator(list_.end()));
  splicePieces(p.part, list_.size(), build({&left, 1}, left.to));
  LinePieces tail(std::move(rest));
  // The pieces cut at the split may be too short: each joins its neighbour on its own side.
  if (!list_.empty()) mend(list_.size() - 1);
  retree();
  if (!tail.list_.empty() && tail.mend(0)) tail.retree();
  return tail;
}

void LinePieces::Append(LinePieces&& tail) {
  // Every piece of a line of several is long enough already, so the seam needs no mending.
  list_.insert(list_.end(), std::make_move_iterator(tail.list_.begin()), std::make_move_iterator(tail.list_.end()));
  tail.list_.clear();
  tail.retree();
  retree();
}

void LinePieces::splicePieces(std::size_t lo, std::size_t hi, std::vector<PackedLine> pieces) {
  auto first = list_.begin() + static_cast<std::ptrdiff_t>(lo);
  list_.erase(first, list_.begin() + static_cast<std::ptrdiff_t>(hi));
  list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(lo), std::make_move_iterator(pieces.begin()),
               std::make_move_iterator(pieces.end()));
}

bool LinePieces::mend(std::size_t k) {
  if (list_.size() < 2 || list_[k].size() >= kMinPiece) return false;
  // The last piece has no right neighbour, so it pairs with its left one. Pieces of 100 and 900
  // runes become one of 1000.
  std::size_t lo = k + 1 < list_.size() ? k : k - 1;
  Slice pair[] = {{&list_[lo], 0, list_[lo].size()}, {&list_[lo + 1], 0, list_[lo + 1].size()}};
  splicePieces(lo, lo + 2, build(pair, pair[0].to + pair[1].to));
  return true;
}

void LinePieces::retree() {
  sizes_.Assign(list_.size(), [&](std::size_t k) { return list_[k].size(); });
  hint_.store(0, std::memory_order_relaxed);
}

}  // namespace zg::buffer
