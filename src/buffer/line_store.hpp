#pragma once
// The lines of a buffer, kept in chunks of a few hundred lines so that inserting or removing a
// line shifts the lines of one chunk, not every line after it. A Fenwick tree over the chunk
// sizes finds the chunk of a line number and follows size changes in O(log chunks); it is
// rebuilt only when chunks are split or merged, which a chunk's slack makes rare.

#include <cstddef>
#include <vector>

#include "buffer/packed_line.hpp"
#include "buffer/size_tree.hpp"

namespace zg::buffer {

class LineStore {
 public:
  LineStore() = default;

  int size() const { return size_; }
  const PackedLine& operator[](int i) const;
  // Line i to change in place: its content may change, the number of lines may not.
  PackedLine& Edit(int i);

  void PushBack(PackedLine line);
  // Replaces lines [first, first + count) by `lines`; first + count must not pass size().
  void Replace(int first, int count, std::vector<PackedLine> lines);

  // Calls fn with every line in order: the fastest way over the whole text.
  template <class Fn>
  void ForEach(Fn fn) const {
    for (const Chunk& chunk : chunks_) {
      for (const PackedLine& line : chunk) fn(line);
    }
  }

  // Walks the lines in order without a lookup per line.
  class const_iterator {
   public:
    const PackedLine& operator*() const { return store_->chunks_[chunk_][offset_]; }
    const PackedLine* operator->() const { return &**this; }
    const_iterator& operator++() {
      if (++offset_ == store_->chunks_[chunk_].size()) {
        ++chunk_;
        offset_ = 0;
      }
      return *this;
    }
    const_iterator& operator--() {
      if (offset_ == 0) {
        --chunk_;
        offset_ = store_->chunks_[chunk_].size();
      }
      --offset_;
      return *this;
    }
    bool operator==(const const_iterator&) const = default;

   private:
    friend class LineStore;
    const_iterator(const LineStore* store, std::size_t chunk, std::size_t offset)
        : store_(store), chunk_(chunk), offset_(offset) {}
    const LineStore* store_;
    std::size_t chunk_;
    std::size_t offset_;
  };
  // The iterator at line i; i == size() gives end().
  const_iterator At(int i) const;
  const_iterator begin() const { return At(0); }
  const_iterator end() const { return const_iterator(this, chunks_.size(), 0); }

 private:
  using Chunk = std::vector<PackedLine>;
  // A chunk is split when it grows past kMaxChunk and merged with its neighbours when it
  // shrinks below kMinChunk (unless it is the only one); rebuilt chunks hold about kChunkLines.
  static constexpr std::size_t kChunkLines = 256;
  static constexpr std::size_t kMaxChunk = 512;
  static constexpr std::size_t kMinChunk = 64;

  // Restores the size bounds after chunks [lo, hi] changed.
  void rebalance(std::size_t lo, std::size_t hi);
  void rebuildSizes();

  std::vector<Chunk> chunks_;
  SizeTree sizes_;  // of the chunks
  int size_ = 0;
};

}  // namespace zg::buffer
