#pragma once
// Test helper: buffers written as text with marks, "ab|c" for the cursor after "ab" and "^"
// for the selection anchor, so that tables of cases read like the text they describe.

#include <optional>
#include <string>
#include <string_view>

#include "buffer/buffer.hpp"
#include "platform/unicode.hpp"

namespace zg::buffer::test {

// A buffer given the text without the marks by SetText (so its history holds that one step),
// with the cursor and the anchor placed.
inline Buffer Marked(std::string_view marked) {
  std::string text;
  Position at, cursor;
  std::optional<Position> anchor;
  for (std::size_t i = 0; i < marked.size();) {
    auto d = unicode::DecodeRuneEscaped(marked, i);
    if (d.rune == '|') {
      cursor = at;
    } else if (d.rune == '^') {
      anchor = at;
    } else {
      text.append(marked.substr(i, d.size));
      at = d.rune == '\n' ? Position{at.Line + 1, 0} : Position{at.Line, at.Col + 1};
    }
    i += d.size;
  }
  Buffer buf;
  buf.SetText(text);
  if (anchor) {
    buf.SetCursor(*anchor);
    buf.StartSelection();
  }
  buf.SetCursorKeepingSelection(cursor);
  return buf;
}

// The buffer's lines joined by "\n" with the cursor and the anchor marked.
inline std::string Marks(const Buffer& buf) {
  std::string out;
  for (int line = 0; line < buf.LineCount(); ++line) {
    if (line > 0) out += '\n';
    std::u32string runes = buf.LineRunes(line);
    for (int col = 0; col <= static_cast<int>(runes.size()); ++col) {
      if (buf.Anchor() == Position{line, col}) out += '^';
      if (buf.Cursor() == Position{line, col}) out += '|';
      if (col < static_cast<int>(runes.size())) unicode::AppendRaw(out, runes[static_cast<std::size_t>(col)]);
    }
  }
  return out;
}

}  // namespace zg::buffer::test
