#pragma once
// The sizes of a sequence of parts (the chunks of a buffer's lines, the pieces of a long line)
// as a Fenwick tree: finding the part that holds the n-th unit, and following one part's change
// of size, take O(log parts). Adding or removing parts in the middle needs Assign, O(parts).

#include <bit>
#include <cstddef>
#include <vector>

namespace zg::buffer {

class SizeTree {
 public:
  struct Place {
    std::size_t part;
    std::size_t offset;
  };

  // Rebuilds the tree over `count` parts of sizes sizeOf(0) … sizeOf(count - 1).
  template <class SizeOf>
  void Assign(std::size_t count, SizeOf sizeOf) {
    nodes_.assign(count + 1, 0);
    for (std::size_t k = 1; k <= count; ++k) {
      nodes_[k] += static_cast<int>(sizeOf(k - 1));
      std::size_t parent = k + lowBit(k);
      if (parent <= count) nodes_[parent] += nodes_[k];
    }
    topBit_ = std::bit_floor(count);
  }

  // Appends a part: its node covers a range of earlier parts, whose sums are already there.
  void PushBack(int size) {
    if (nodes_.empty()) nodes_.push_back(0);
    std::size_t k = nodes_.size();
    int covered = size;
    for (std::size_t child = k - 1, low = k - lowBit(k); child > low; child -= lowBit(child)) covered += nodes_[child];
    nodes_.push_back(covered);
    topBit_ = std::bit_floor(k);
  }

  void Add(std::size_t part, int delta) {
    for (std::size_t k = part + 1; k < nodes_.size(); k += lowBit(k)) nodes_[k] += delta;
  }

  // The part holding unit i and i's offset in it; past the last unit, the part count and the
  // units left over.
  Place Locate(int i) const {
    std::size_t part = 0;
    for (std::size_t step = topBit_; step > 0; step >>= 1) {
      std::size_t next = part + step;
      if (next < nodes_.size() && nodes_[next] <= i) {
        part = next;
        i -= nodes_[next];
      }
    }
    return {part, static_cast<std::size_t>(i)};
  }

 private:
  static std::size_t lowBit(std::size_t k) { return k & (~k + 1); }

  std::vector<int> nodes_;  // 1-based: nodes_[0] is unused
  std::size_t topBit_ = 0;  // the highest power of two not above the part count
};

}  // namespace zg::buffer
