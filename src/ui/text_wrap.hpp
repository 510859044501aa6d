#pragma once
// Fitting a message into a given number of columns without losing its end: lines are wrapped
// at blanks, and a word too long for a line is either a path, shown from the left as
// "…/dir/file", or broken over as many lines as it needs. A line's first word that ends in a
// colon is a label kept with the word after it ("Server: /usr/bin/golo").

#include <string>
#include <string_view>
#include <vector>

namespace zg::ui {

// The widest word and the widest line of a text, in cells; words are separated by blanks, and
// a label counts as one word with the word after it.
struct TextExtent {
  int widestWord = 0;
  int widestLine = 0;
};
TextExtent MeasureText(std::string_view text);

// The text's lines (split at line ends, a carriage return before one dropped), each wrapped to
// at most width cells. The blanks a line begins with are kept, and repeated on the lines it
// wraps onto, while they take less than half the width; more are dropped. width is at least 1.
std::vector<std::string> WrapText(std::string_view text, int width);

// The cells a text takes when drawn as it is, counted no further than limit, so that a very
// long text costs no more to measure than a short one.
int TextCells(std::string_view text, int limit);

// A path in at most width cells: as it is when it fits, else "…" followed by the longest tail
// that begins at a "/" and fits, else "…" and as many of its last characters as fit.
std::string ShortenPath(std::string_view path, int width);

}  // namespace zg::ui
