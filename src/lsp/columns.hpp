#pragma once
// The editor counts columns in code points; the protocol counts UTF-16 code units. Only code
// points above U+FFFF count two units, so a line without them needs no counting: an ASCII
// prefix is skipped eight bytes at a time, and a line of runes is only scanned for them.

#include <string_view>

namespace zg::lsp {

// UTF-16 units of the first runeColumn code points of line (the whole line when it is
// shorter). Bytes that are not UTF-8 count as one code point and one unit each.
int RuneToUTF16(std::string_view line, int runeColumn);
int RuneToUTF16(std::u32string_view line, int runeColumn);

// The index of the first code point at which the UTF-16 count reaches utf16Column: the line's
// length in code points past its end, and the code point after a surrogate pair for a column
// inside one.
int UTF16ToRune(std::string_view line, int utf16Column);
int UTF16ToRune(std::u32string_view line, int utf16Column);

}  // namespace zg::lsp
