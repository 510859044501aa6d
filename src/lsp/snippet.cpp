/*
 * Turns snippet text into plain text in one pass from left to right; text already written out is
 * not scanned again.
 */
#include "lsp/snippet.hpp"

namespace zg::lsp {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string stripSnippetPlaceholders(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '$') {
      out += text[i++];
      continue;
    }
    ++i;  // the "$" itself is always dropped
    // With neither a digit nor "{" next, only the "$" goes: "a$b" gives "ab".
    if (i < text.size() && isDigit(text[i])) {
      while (i < text.size() && isDigit(text[i])) ++i;
    } else if (i < text.size() && text[i] == '{') {
      std::size_t close = text.find('}', i + 1);
      if (close == std::string_view::npos) break;
      std::string_view placeholder = text.substr(i + 1, close - i - 1);
      // The first colon ends the number, so ${2:a:b} keeps "a:b".
      if (std::size_t colon = placeholder.find(':'); colon != std::string_view::npos) {
        out += placeholder.substr(colon + 1);
      }
      i = close + 1;
    }
  }
  return out;
}

}  // namespace zg::lsp
