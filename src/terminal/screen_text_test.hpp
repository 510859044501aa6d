#pragma once
// Test helpers: a terminal screen read back as text.

#include <string>
#include <vector>

#include "platform/unicode.hpp"
#include "terminal/screen.hpp"

namespace zg::terminal {

// Each character with its marks; the right half of a wide character adds nothing.
inline std::string lineText(const Line& line) {
  std::string out;
  for (int c = 0; c < line.Width(); ++c) {
    Cell cell = line.At(c);
    if (cell.Continuation()) continue;
    unicode::AppendUTF8(out, cell.rune);
    for (char32_t m : cell.MarkRunes()) {
      if (m != 0) unicode::AppendUTF8(out, m);
    }
  }
  return out;
}

// Every row of the grid shown, full width.
inline std::vector<std::string> rowsOf(const Screen& s) {
  std::vector<std::string> rows;
  for (int r = 0; r < s.Height(); ++r) rows.push_back(lineText(s.Row(r)));
  return rows;
}

inline std::vector<std::string> historyOf(const Screen& s) {
  std::vector<std::string> rows;
  for (int i = 0; i < s.ScrollbackLen(); ++i) rows.push_back(lineText(s.ScrollbackLine(i)));
  return rows;
}

}  // namespace zg::terminal
