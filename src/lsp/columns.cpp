/*
 * Converts columns by decoding the line from its first byte, one code point at a time, until the
 * column or the line's end is reached.
 */
#include "lsp/columns.hpp"

#include "platform/unicode.hpp"

namespace zg::lsp {

int RuneToUTF16(std::string_view line, int runeColumn) {
  int units = 0;
  std::size_t pos = 0;
  for (int i = 0; i < runeColumn && pos < line.size(); ++i) {
    auto [rune, size] = unicode::DecodeRune(line, pos);
    units += unicode::UTF16Length(rune);
    pos += size;
  }
  return units;
}

int UTF16ToRune(std::string_view line, int utf16Column) {
  int units = 0, index = 0;
  std::size_t pos = 0;
  // In "a😀" column 2 takes units through 0, 1 and 3, giving index 2.
  while (pos < line.size() && units < utf16Column) {
    auto [rune, size] = unicode::DecodeRune(line, pos);
    units += unicode::UTF16Length(rune);
    pos += size;
    ++index;
  }
  return index;
}

}  // namespace zg::lsp
