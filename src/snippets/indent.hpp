#pragma once
// How a snippet's body is laid into the text: inserted at the cursor, with every later line
// indented to match the cursor's line.

#include <string>
#include <string_view>

namespace zg::snippets {

// The body with the leading blanks and tabs of cursorLine put in front of every line after
// the first, except empty ones (a line with only a carriage return counts as empty).
std::string Indented(std::string_view body, std::string_view cursorLine);

}  // namespace zg::snippets
