/*
 * Stores a number for each line and looks up the state behind it, keeping the block list and the
 * list of first lines in step. A read or write first finds the block through a remembered
 * position. A splice edits the blocks, then reshapes the first one touched and renumbers from
 * there, in that order. Between calls no block is empty unless it is the sole one. Assign has to
 * come before any lookup or splice, because a new table has no block.
 */
#include "syntax/state_table.hpp"

#include <algorithm>
#include <iterator>

namespace zg::syntax {

std::uint32_t StateTable::id(LineState state) {
  // The current count is offered as the number and is used if the state is new, so states_[n] is
  // the state numbered n.
  auto [it, added] = idOf_.try_emplace(state.bits, static_cast<std::uint32_t>(states_.size()));
  if (added) states_.push_back(state);
  return it->second;
}

std::size_t StateTable::blockOf(std::int64_t i) const {
  auto holds = [&](std::size_t b) {
    // The last block reaches one line further, so that i == Size() finds it and a splice can
    // append there.
    std::int64_t end = b + 1 < firsts_.size() ? firsts_[b + 1] : size_ + 1;
    return firsts_[b] <= i && i < end;
  };
  if (lastBlock_ < firsts_.size() && holds(lastBlock_)) return lastBlock_;
  if (lastBlock_ + 1 < firsts_.size() && holds(lastBlock_ + 1)) return ++lastBlock_;
  lastBlock_ = static_cast<std::size_t>(std::upper_bound(firsts_.begin(), firsts_.end(), i) - firsts_.begin()) - 1;
  return lastBlock_;
}

LineState StateTable::operator[](std::int64_t i) const {
  std::size_t b = blockOf(i);
  return states_[blocks_[b][static_cast<std::size_t>(i - firsts_[b])]];
}

void StateTable::Set(std::int64_t i, LineState state) {
  std::size_t b = blockOf(i);
  blocks_[b][static_cast<std::size_t>(i - firsts_[b])] = id(state);
}

void StateTable::Assign(std::int64_t n, LineState state) {
  states_.clear();
  idOf_.clear();
  blocks_.clear();
  std::uint32_t number = id(state);
  // The test for first == 0 makes one empty block when n is 0. For n = 10000 the blocks hold 4096,
  // 4096 and 1808 lines.
  for (std::int64_t first = 0; first < n || first == 0; first += kBlockLines) {
    blocks_.emplace_back(static_cast<std::size_t>(std::min(kBlockLines, n - first)), number);
  }
  size_ = n;
  lastBlock_ = 0;
  renumber(0);
}

void StateTable::Splice(std::int64_t at, std::int64_t removeCount, std::int64_t insertCount, LineState state) {
  std::size_t first = blockOf(at);
  // Remove, from the block holding `at` on; blocks emptied here stay until reshaped below.
  std::size_t b = first;
  auto offset = static_cast<std::size_t>(at - firsts_[first]);
  // Removing 5000 lines at 4000 from blocks of 4096, 4096 and 1808 takes 96, 4096 and 808. The
  // range must lie within the table, as the loop does not check for the last block.
  for (std::int64_t left = removeCount; left > 0; ++b, offset = 0) {
    Block& block = blocks_[b];
    auto take = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size() - offset)));
    block.erase(block.begin() + static_cast<std::ptrdiff_t>(offset),
                block.begin() + static_cast<std::ptrdiff_t>(offset + take));
    left -= static_cast<std::int64_t>(take);
  }
  Block& target = blocks_[first];
  // All new lines go into this one block, however many there are; reshape cuts it afterwards.
  target.insert(target.begin() + (at - firsts_[first]), static_cast<std::size_t>(insertCount), id(state));
  size_ += insertCount - removeCount;
  // Blocks after `first` that the removal emptied go; then `first` itself is cut or dropped.
  std::size_t emptied = first + 1;
  while (emptied < blocks_.size() && blocks_[emptied].empty()) ++emptied;
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(first + 1), blocks_.begin() + static_cast<std::ptrdiff_t>(emptied));
  firsts_.erase(firsts_.begin() + static_cast<std::ptrdiff_t>(first + 1), firsts_.begin() + static_cast<std::ptrdiff_t>(emptied));
  reshape(first);
  renumber(first);
}

void StateTable::reshape(std::size_t b) {
  auto size = static_cast<std::int64_t>(blocks_[b].size());
  if (size == 0 && blocks_.size() > 1) {
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    firsts_.erase(firsts_.begin() + static_cast<std::ptrdiff_t>(b));
    return;
  }
  // A block of 8192 lines stays whole, while one of 8193 becomes 4096, 4096 and 1.
  if (size <= 2 * kBlockLines) return;
  std::vector<Block> pieces;
  for (std::int64_t from = 0; from < size; from += kBlockLines) {
    auto begin = blocks_[b].begin() + from;
    pieces.emplace_back(begin, begin + std::min(kBlockLines, size - from));
  }
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b), std::make_move_iterator(pieces.begin()),
                 std::make_move_iterator(pieces.end()));
  // The zeros only make room; renumber fills in the real first lines.
  firsts_.insert(firsts_.begin() + static_cast<std::ptrdiff_t>(b), pieces.size() - 1, 0);
}

void StateTable::renumber(std::size_t from) {
  firsts_.resize(blocks_.size());
  // When reshape dropped the last block, `from` equals the block count and the loop below does
  // nothing.
  std::int64_t line = from == 0 ? 0 : firsts_[from - 1] + static_cast<std::int64_t>(blocks_[from - 1].size());
  for (std::size_t b = from; b < blocks_.size(); ++b) {
    firsts_[b] = line;
    line += static_cast<std::int64_t>(blocks_[b].size());
  }
  // The remembered block may no longer exist after a removal.
  lastBlock_ = std::min(lastBlock_, blocks_.size() - 1);
}

}  // namespace zg::syntax
