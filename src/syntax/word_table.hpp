#pragma once
// A fixed table from ASCII words to highlight classes, looked up with a word taken straight
// from a line: no string is built per lookup.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/class.hpp"

namespace zg::syntax {

class WordTable {
 public:
  enum class Case { Exact, IgnoreAscii };

  // A word listed twice keeps the class it was first given.
  WordTable(std::initializer_list<std::pair<std::string_view, Class>> words, Case c = Case::Exact);

  std::optional<Class> Find(std::u32string_view word) const;

 private:
  struct Entry {
    std::string word;
    Class cls;
  };

  std::uint32_t hash(std::u32string_view word) const;
  char32_t fold(char32_t r) const { return ignoreCase_ && r >= U'A' && r <= U'Z' ? r | 0x20 : r; }

  bool ignoreCase_;
  std::size_t longest_ = 0;
  std::uint64_t firstRunes_[2] = {0, 0};  // which (folded) ASCII code points start a word
  std::vector<Entry> entries_;
  std::vector<std::int16_t> slots_;  // open addressing over entries_, -1 when empty
};

}  // namespace zg::syntax
