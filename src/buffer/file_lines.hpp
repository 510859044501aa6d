#pragma once

#include <string_view>
#include <type_traits>

namespace zg::buffer {

// Calls fn with each line of a file's text, without its terminator: the text is split at "\n",
// with crlf a "\r" before the "\n" goes with it, and a final "\n" ends the last line rather
// than starting an empty one. The empty text is one empty line; a lone "\r" is an ordinary rune.
// A fn that answers bool stops the walk by answering false.
template <class Fn>
void ForEachFileLine(std::string_view text, bool crlf, Fn fn) {
  auto call = [&fn](std::string_view line) {
    if constexpr (std::is_same_v<std::invoke_result_t<Fn&, std::string_view>, bool>) {
      return fn(line);
    } else {
      fn(line);
      return true;
    }
  };
  std::size_t pos = 0;
  for (std::size_t nl; (nl = text.find('\n', pos)) != std::string_view::npos; pos = nl + 1) {
    std::size_t end = crlf && nl > pos && text[nl - 1] == '\r' ? nl - 1 : nl;
    if (!call(text.substr(pos, end - pos))) return;
  }
  if (pos < text.size() || text.empty() || text.back() != '\n') call(text.substr(pos));
}

}  // namespace zg::buffer
