/*
 * Converts columns within a line between runes and UTF-16 units, for lines held as UTF-8 or as
 * UTF-32. The UTF-8 versions skip the leading ASCII, where bytes, runes and units count alike,
 * then decode rune by rune. Columns below zero give 0, and those past the end give the line's
 * length.
 */
#include "lsp/columns.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/unicode.hpp"

namespace zg::lsp {

namespace {

// How many of the first `limit` bytes of text are ASCII before the first that is not.
std::size_t asciiPrefix(std::string_view text, std::size_t limit) {
  limit = std::min(limit, text.size());
  std::size_t i = 0;
  for (; i + 8 <= limit; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    // A set high bit marks a non-ASCII byte somewhere in these eight; the byte loop below then
    // finds which.
    if (word & 0x8080808080808080ull) break;
  }
  while (i < limit && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

}  // namespace

int RuneToUTF16(std::string_view line, int runeColumn) {
  // Also keeps a negative column from becoming a huge size_t below.
  if (runeColumn <= 0) return 0;
  std::size_t pos = asciiPrefix(line, static_cast<std::size_t>(runeColumn));
  int units = static_cast<int>(pos);
  for (int i = units; i < runeColumn && pos < line.size(); ++i) {
    auto [rune, size] = unicode::DecodeRune(line, pos);
    units += unicode::UTF16Length(rune);
    pos += size;
  }
  return units;
}

int RuneToUTF16(std::u32string_view line, int runeColumn) {
  auto prefix = line.substr(0, static_cast<std::size_t>(std::clamp(runeColumn, 0, static_cast<int>(line.size()))));
  auto pairs = std::count_if(prefix.begin(), prefix.end(), [](char32_t r) { return unicode::UTF16Length(r) == 2; });
  return static_cast<int>(prefix.size() + static_cast<std::size_t>(pairs));
}

int UTF16ToRune(std::string_view line, int utf16Column) {
  if (utf16Column <= 0) return 0;
  std::size_t pos = asciiPrefix(line, static_cast<std::size_t>(utf16Column));
  int units = static_cast<int>(pos), index = units;
  // A column inside a surrogate pair moves past it: in "a😀b", column 2 takes units from 1 to 3 and
  // gives rune 2.
  while (pos < line.size() && units < utf16Column) {
    auto [rune, size] = unicode::DecodeRune(line, pos);
    units += unicode::UTF16Length(rune);
    pos += size;
    ++index;
  }
  return index;
}

int UTF16ToRune(std::u32string_view line, int utf16Column) {
  int size = static_cast<int>(line.size());
  int bound = std::clamp(utf16Column, 0, size);
  // No pair among the first runes: units and runes are the same there.
  if (RuneToUTF16(line, bound) == bound) return bound;
  // Counts against utf16Column, not bound, which may be smaller when pairs make the line longer in
  // units than in runes.
  int units = 0, index = 0;
  while (index < size && units < utf16Column) units += unicode::UTF16Length(line[static_cast<std::size_t>(index++)]);
  return index;
}

}  // namespace zg::lsp
