#pragma once
// Completion candidates may carry snippet syntax; the editor inserts plain text.

#include <string>
#include <string_view>

namespace zg::lsp {

// Removes tab stops ($1, $0), keeps the default text of placeholders (${1:x} gives x) and drops
// placeholders without one (${2}); a "${" never closed drops the rest. fmt(${1:x}, $0) gives
// fmt(x, ).
std::string stripSnippetPlaceholders(std::string_view text);

}  // namespace zg::lsp
