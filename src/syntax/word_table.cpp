/*
 * Builds an open-addressing hash table from a word list once and then answers lookups from it. The
 * constructor uses Find on the half-built table to skip repeats, so both sides must fold and hash
 * alike.
 */
#include "syntax/word_table.hpp"

#include <bit>

namespace zg::syntax {

WordTable::WordTable(std::initializer_list<std::pair<std::string_view, Class>> words, Case c)
    : ignoreCase_(c == Case::IgnoreAscii) {
  // A power of two lets a mask replace the modulo, and more than half the slots stay empty, so
  // every probe ends: 7 words give 16 slots.
  slots_.assign(std::bit_ceil(words.size() * 2 + 1), -1);
  for (const auto& [word, cls] : words) {
    std::u32string wide;
    std::string stored;
    for (char ch : word) {
      wide.push_back(fold(static_cast<unsigned char>(ch)));
      stored.push_back(static_cast<char>(wide.back()));
    }
    if (Find(wide)) continue;
    std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash(wide) & mask;
    while (slots_[slot] >= 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::int16_t>(entries_.size());
    entries_.push_back({std::move(stored), cls});
    if (word.size() > longest_) longest_ = word.size();
    // The bitmap covers code points below 128, so words must start with ASCII. "t" is 116, which
    // is bit 52 of the second element.
    if (!wide.empty()) firstRunes_[wide[0] >> 6] |= std::uint64_t{1} << (wide[0] & 63);
  }
}

std::uint32_t WordTable::hash(std::u32string_view word) const {
  std::uint32_t h = 2166136261u;
  for (char32_t r : word) h = (h ^ fold(r)) * 16777619u;
  return h;
}

std::optional<Class> WordTable::Find(std::u32string_view word) const {
  // Length and first letter turn away most words before any hashing.
  if (word.empty() || word.size() > longest_) return std::nullopt;
  char32_t first = fold(word[0]);
  if (first >= 128 || (firstRunes_[first >> 6] & (std::uint64_t{1} << (first & 63))) == 0) return std::nullopt;
  std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash(word) & mask; slots_[slot] >= 0; slot = (slot + 1) & mask) {
    const Entry& e = entries_[static_cast<std::size_t>(slots_[slot])];
    if (e.word.size() != word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) {
      same = fold(word[i]) == static_cast<unsigned char>(e.word[i]);
    }
    if (same) return e.cls;
  }
  return std::nullopt;
}

}  // namespace zg::syntax
