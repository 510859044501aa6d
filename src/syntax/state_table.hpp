#pragma once
// The state every line of a text starts in. A text has few distinct states (nothing open, a
// block comment open, ...), so each is kept once and a line holds only its number: four bytes
// a line instead of eight, which is megabytes for a file of a million lines.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "syntax/gap_array.hpp"
#include "syntax/line_colourer.hpp"

namespace zg::syntax {

class StateTable {
 public:
  std::int64_t Size() const { return ids_.Size(); }
  LineState operator[](std::int64_t i) const { return states_[ids_[i]]; }
  void Set(std::int64_t i, LineState state) { ids_[i] = id(state); }

  // n lines, each starting in `state`.
  void Assign(std::int64_t n, LineState state) {
    states_.clear();
    idOf_.clear();
    ids_.Assign(n, id(state));
  }
  // Replaces the `removeCount` lines at `at` with `insertCount` lines starting in `state`.
  void Splice(std::int64_t at, std::int64_t removeCount, std::int64_t insertCount, LineState state) {
    ids_.Splice(at, removeCount, insertCount, id(state));
  }

 private:
  std::uint32_t id(LineState state) {
    auto [it, added] = idOf_.try_emplace(state.bits, static_cast<std::uint32_t>(states_.size()));
    if (added) states_.push_back(state);
    return it->second;
  }

  GapArray<std::uint32_t> ids_;
  std::vector<LineState> states_;  // by number
  std::unordered_map<std::uint64_t, std::uint32_t> idOf_;
};

}  // namespace zg::syntax
