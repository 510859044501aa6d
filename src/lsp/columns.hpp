#pragma once
// The editor counts columns in code points; the protocol counts UTF-16 code units.

#include <string_view>

namespace zg::lsp {

// UTF-16 units of the first runeColumn code points of line (the whole line when it is
// shorter).
int RuneToUTF16(std::string_view line, int runeColumn);

// The index of the first code point at which the UTF-16 count reaches utf16Column: the line's
// length in code points past its end, and the code point after a surrogate pair for a column
// inside one.
int UTF16ToRune(std::string_view line, int utf16Column);

}  // namespace zg::lsp
