/*
 * Reads the end of a terminal as text by numbering scrollback and screen as one list of rows,
 * oldest first. LastLines walks up from the bottom past blank rows, then collects up to count rows
 * in reading order.
 */
#include "terminal/last_lines.hpp"

#include <algorithm>

#include "platform/unicode.hpp"

namespace zg::terminal {

namespace {

std::string text(const Line& line) {
  std::string out;
  for (int c = 0; c < line.Width(); ++c) {
    char32_t rune = line.At(c).rune;
    // The second cell of a wide character holds no character of its own.
    if (rune != 0) unicode::AppendUTF8(out, rune);
  }
  // For an all-blank row npos + 1 wraps to 0, so everything is erased.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

}  // namespace

std::vector<std::string> LastLines(const Screen& screen, int count) {
  const int history = screen.ScrollbackLen();
  auto line = [&](int i) { return text(i < history ? screen.ScrollbackLine(i) : screen.Row(i - history)); };
  int end = history + screen.Height();
  std::string last;
  while (end > 0 && (last = line(end - 1)).empty()) --end;
  std::vector<std::string> out;
  // The last row was already converted by the search, so it is moved, not read again.
  for (int i = std::max(end - count, 0); i < end; ++i) out.push_back(i == end - 1 ? std::move(last) : line(i));
  return out;
}

}  // namespace zg::terminal
