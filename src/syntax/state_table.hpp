#pragma once
// The state every line of a text starts in.
//
// A text has few distinct states (nothing open, a block comment open, ...), so each is kept
// once and a line holds only its number: four bytes a line, which is megabytes less for a file
// of a million lines. The numbers are held in blocks of a few thousand lines, so inserting or
// removing lines moves the numbers of one block and the start lines of the blocks after it,
// never the whole array: an edit costs the same at the end of a huge file as in a small one.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "syntax/line_colourer.hpp"

namespace zg::syntax {

class StateTable {
 public:
  std::int64_t Size() const { return size_; }
  LineState operator[](std::int64_t i) const;
  void Set(std::int64_t i, LineState state);

  // n lines, each starting in `state`.
  void Assign(std::int64_t n, LineState state);
  // Replaces the `removeCount` lines at `at` with `insertCount` lines starting in `state`.
  void Splice(std::int64_t at, std::int64_t removeCount, std::int64_t insertCount, LineState state);

 private:
  using Block = std::vector<std::uint32_t>;
  // Blocks are cut to this many lines; one that grows past twice as many is cut again.
  static constexpr std::int64_t kBlockLines = 4096;

  std::uint32_t id(LineState state);
  // The block holding line i (0 <= i < Size()); the last block for i == Size().
  std::size_t blockOf(std::int64_t i) const;
  // Cuts block b into blocks of kBlockLines when it has grown too long, drops it when empty.
  void reshape(std::size_t b);
  void renumber(std::size_t from);

  std::vector<Block> blocks_;
  std::vector<std::int64_t> firsts_;  // the first line of each block
  std::int64_t size_ = 0;
  mutable std::size_t lastBlock_ = 0;  // where the last lookup ended: lines are mostly read in order
  std::vector<LineState> states_;      // by number
  std::unordered_map<std::uint64_t, std::uint32_t> idOf_;
};

}  // namespace zg::syntax
