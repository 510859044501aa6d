/*
 * Cuts a text at its line feeds and hands each decoded line to the colourer, feeding the state it
 * returns into the next line while the spans gather in one Colouring.
 */
#include "syntax/scan_lines.hpp"

#include <cstring>
#include <string>

#include "syntax/lines.hpp"

namespace zg::syntax {

Colouring ScanLines(std::string_view src, const LineColourer& colourer) {
  Colouring out;
  std::u32string line;
  LineState state = colourer.Initial;
  std::size_t start = 0;
  while (true) {
    const void* lf = start < src.size() ? std::memchr(src.data() + start, '\n', src.size() - start) : nullptr;
    std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - src.data()) : src.size();
    DecodeLine(src.substr(start, end - start), line, MaxColouredColumns);
    state = colourer.Colour(line, state, out.Spans());
    out.EndLine();
    // Checked after colouring, so "a\n" still gets its empty second line.
    if (!lf) break;
    start = end + 1;
  }
  return out;
}

}  // namespace zg::syntax
