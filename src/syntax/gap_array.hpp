#pragma once
// An array with a movable gap, for per-line data that edits insert into and remove from near
// the same place again and again: a change costs the distance the gap moves, not the size.
// The gap is an eighth of the size, so the copy that widening it takes comes once in that many
// inserted elements.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zg::syntax {

template <class T>
class GapArray {
 public:
  std::int64_t Size() const { return static_cast<std::int64_t>(data_.size()) - gapLen_; }
  const T& operator[](std::int64_t i) const { return data_[physical(i)]; }
  T& operator[](std::int64_t i) { return data_[physical(i)]; }

  // Replaces the `removeCount` elements at `at` with `insertCount` copies of `value`.
  void Splice(std::int64_t at, std::int64_t removeCount, std::int64_t insertCount, const T& value) {
    moveGap(at);
    gapLen_ += removeCount;
    if (insertCount > gapLen_) grow(insertCount);
    std::fill_n(data_.begin() + gapStart_, insertCount, value);
    gapStart_ += insertCount;
    gapLen_ -= insertCount;
  }

  void Assign(std::int64_t n, const T& value) {
    data_.clear();
    data_.shrink_to_fit();
    gapLen_ = slack(n);
    data_.assign(static_cast<std::size_t>(n + gapLen_), value);
    gapStart_ = n;
  }

 private:
  std::size_t physical(std::int64_t i) const { return static_cast<std::size_t>(i < gapStart_ ? i : i + gapLen_); }

  void moveGap(std::int64_t at) {
    if (at < gapStart_) {
      std::move_backward(data_.begin() + at, data_.begin() + gapStart_, data_.begin() + gapStart_ + gapLen_);
    } else if (at > gapStart_) {
      std::move(data_.begin() + gapStart_ + gapLen_, data_.begin() + at + gapLen_, data_.begin() + gapStart_);
    }
    gapStart_ = at;
  }

  static std::int64_t slack(std::int64_t size) { return size / 8 + 64; }

  void grow(std::int64_t need) {
    std::int64_t extra = std::max(need - gapLen_, slack(Size()));
    // Exactly this much more: the vector's own doubling would hold twice the memory.
    data_.reserve(data_.size() + static_cast<std::size_t>(extra));
    data_.insert(data_.begin() + gapStart_, static_cast<std::size_t>(extra), T{});
    gapLen_ += extra;
  }

  std::vector<T> data_;
  std::int64_t gapStart_ = 0;
  std::int64_t gapLen_ = 0;
};

}  // namespace zg::syntax
