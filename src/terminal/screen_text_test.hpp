#pragma once
// Test helpers: a terminal screen read back as text.

#include <string>
#include <vector>

#include "platform/unicode.hpp"
#include "terminal/screen.hpp"

namespace zg::terminal {

inline std::string lineText(const Line& line) {
  std::string out;
  for (int c = 0; c < line.Width(); ++c) unicode::AppendUTF8(out, line.At(c).rune);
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
