#include "buffer/line_store.hpp"

#include <algorithm>
#include <iterator>

namespace zg::buffer {

void LineStore::rebuildSizes() {
  sizes_.Assign(chunks_.size(), [&](std::size_t k) { return chunks_[k].size(); });
}

const PackedLine& LineStore::operator[](int i) const {
  SizeTree::Place p = sizes_.Locate(i);
  return chunks_[p.part][p.offset];
}

PackedLine& LineStore::Edit(int i) {
  SizeTree::Place p = sizes_.Locate(i);
  return chunks_[p.part][p.offset];
}

LineStore::const_iterator LineStore::At(int i) const {
  if (i >= size_) return end();
  SizeTree::Place p = sizes_.Locate(i);
  return const_iterator(this, p.part, p.offset);
}

void LineStore::PushBack(PackedLine line) {
  if (chunks_.empty() || chunks_.back().size() >= kChunkLines) {
    chunks_.emplace_back().reserve(kChunkLines);
    sizes_.PushBack(0);
  }
  chunks_.back().push_back(std::move(line));
  sizes_.Add(chunks_.size() - 1, 1);
  ++size_;
}

void LineStore::Replace(int first, int count, std::vector<PackedLine> lines) {
  if (static_cast<std::size_t>(count) == lines.size()) {
    // Same number of lines: overwrite in place, no chunk changes size.
    for (std::size_t k = 0; k < lines.size(); ++k) Edit(first + static_cast<int>(k)) = std::move(lines[k]);
    return;
  }
  if (chunks_.empty()) {
    chunks_.emplace_back();
    rebuildSizes();
  }
  SizeTree::Place at = first == size_ ? SizeTree::Place{chunks_.size() - 1, chunks_.back().size()} : sizes_.Locate(first);

  // Remove the old lines, which may run over several chunks; chunks emptied here are dropped
  // by the rebalancing below.
  std::size_t last = at.part;
  std::size_t offset = at.offset;
  for (std::size_t left = static_cast<std::size_t>(count); left > 0; ++last, offset = 0) {
    Chunk& chunk = chunks_[last];
    std::size_t take = std::min(left, chunk.size() - offset);
    chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(offset),
                chunk.begin() + static_cast<std::ptrdiff_t>(offset + take));
    sizes_.Add(last, -static_cast<int>(take));
    left -= take;
    if (left == 0) break;
  }
  Chunk& target = chunks_[at.part];
  target.insert(target.begin() + static_cast<std::ptrdiff_t>(at.offset),
                std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  sizes_.Add(at.part, static_cast<int>(lines.size()));
  size_ += static_cast<int>(lines.size()) - count;
  rebalance(at.part, last);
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
