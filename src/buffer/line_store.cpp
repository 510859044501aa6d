#include "buffer/line_store.hpp"

#include <algorithm>
#include <bit>
#include <iterator>

namespace zg::buffer {

LineStore::Place LineStore::locate(int i) const {
  // Descend the tree: the largest number of whole chunks whose lines all come before i.
  std::size_t chunk = 0;
  for (std::size_t step = topBit_; step > 0; step >>= 1) {
    std::size_t next = chunk + step;
    if (next < sizes_.size() && sizes_[next] <= i) {
      chunk = next;
      i -= sizes_[next];
    }
  }
  return {chunk, static_cast<std::size_t>(i)};
}

void LineStore::resize(std::size_t chunk, int delta) {
  for (std::size_t k = chunk + 1; k < sizes_.size(); k += k & (~k + 1)) sizes_[k] += delta;
}

void LineStore::rebuildSizes() {
  sizes_.assign(chunks_.size() + 1, 0);
  for (std::size_t k = 1; k < sizes_.size(); ++k) {
    sizes_[k] += static_cast<int>(chunks_[k - 1].size());
    std::size_t parent = k + (k & (~k + 1));
    if (parent < sizes_.size()) sizes_[parent] += sizes_[k];
  }
  topBit_ = chunks_.empty() ? 0 : std::bit_floor(chunks_.size());
}

const PackedLine& LineStore::operator[](int i) const {
  Place p = locate(i);
  return chunks_[p.chunk][p.offset];
}

LineStore::const_iterator LineStore::At(int i) const {
  if (i >= size_) return end();
  Place p = locate(i);
  return const_iterator(this, p.chunk, p.offset);
}

void LineStore::PushBack(PackedLine line) {
  if (chunks_.empty() || chunks_.back().size() >= kChunkLines) {
    chunks_.emplace_back().reserve(kChunkLines);
    // Appending keeps the tree valid without a rebuild: the new node covers its range of
    // earlier chunks, whose sizes are final.
    std::size_t k = chunks_.size();
    int covered = 0;
    for (std::size_t child = k - 1, low = k - (k & (~k + 1)); child > low; child -= child & (~child + 1)) {
      covered += sizes_[child];
    }
    if (sizes_.empty()) sizes_.push_back(0);
    sizes_.push_back(covered);
    topBit_ = std::bit_floor(chunks_.size());
  }
  chunks_.back().push_back(std::move(line));
  resize(chunks_.size() - 1, 1);
  ++size_;
}

void LineStore::Replace(int first, int count, std::vector<PackedLine> lines) {
  if (static_cast<std::size_t>(count) == lines.size()) {
    // Same number of lines: overwrite in place, no chunk changes size.
    for (std::size_t k = 0; k < lines.size(); ++k) {
      Place p = locate(first + static_cast<int>(k));
      chunks_[p.chunk][p.offset] = std::move(lines[k]);
    }
    return;
  }
  if (chunks_.empty()) {
    chunks_.emplace_back();
    rebuildSizes();
  }
  Place at = first == size_ ? Place{chunks_.size() - 1, chunks_.back().size()} : locate(first);

  // Remove the old lines, which may run over several chunks; chunks emptied here are dropped
  // by the rebalancing below.
  std::size_t last = at.chunk;
  std::size_t offset = at.offset;
  for (std::size_t left = static_cast<std::size_t>(count); left > 0; ++last, offset = 0) {
    Chunk& chunk = chunks_[last];
    std::size_t take = std::min(left, chunk.size() - offset);
    chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(offset),
                chunk.begin() + static_cast<std::ptrdiff_t>(offset + take));
    resize(last, -static_cast<int>(take));
    left -= take;
    if (left == 0) break;
  }
  Chunk& target = chunks_[at.chunk];
  target.insert(target.begin() + static_cast<std::ptrdiff_t>(at.offset),
                std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  resize(at.chunk, static_cast<int>(lines.size()));
  size_ += static_cast<int>(lines.size()) - count;
  rebalance(at.chunk, last);
}

// When a changed chunk is out of bounds, the changed chunks and their two neighbours are
// redistributed evenly, so the lines moved are those of the change plus a few chunks.
void LineStore::rebalance(std::size_t lo, std::size_t hi) {
  bool sound = true;
  for (std::size_t c = lo; c <= hi; ++c) {
    std::size_t n = chunks_[c].size();
    if (n > kMaxChunk || n == 0 || (n < kMinChunk && chunks_.size() > 1)) sound = false;
  }
  if (sound) return;
  lo = lo > 0 ? lo - 1 : lo;
  hi = std::min(hi + 1, chunks_.size() - 1);
  std::size_t total = 0;
  for (std::size_t c = lo; c <= hi; ++c) total += chunks_[c].size();
  std::size_t pieces = (total + kChunkLines - 1) / kChunkLines;
  std::vector<Chunk> rebuilt(pieces);
  std::size_t c = lo;
  std::size_t offset = 0;
  for (std::size_t k = 0; k < pieces; ++k) {
    // Even shares: the first (total % pieces) pieces take one line more.
    std::size_t want = total / pieces + (k < total % pieces ? 1 : 0);
    rebuilt[k].reserve(want);
    while (rebuilt[k].size() < want) {
      if (offset == chunks_[c].size()) {
        ++c;
        offset = 0;
        continue;
      }
      rebuilt[k].push_back(std::move(chunks_[c][offset++]));
    }
  }
  chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(lo),
                chunks_.begin() + static_cast<std::ptrdiff_t>(hi + 1));
  chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(lo),
                 std::make_move_iterator(rebuilt.begin()), std::make_move_iterator(rebuilt.end()));
  rebuildSizes();
}

}  // namespace zg::buffer
