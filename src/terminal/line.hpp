#pragma once
// One row of terminal cells. Only the cells written so far are stored; the rest of the row up
// to its width is blanks in the line's fill style, so clearing a row or scrolling a blank one in
// costs nothing per column and a row never allocates once it has its width reserved.

#include <vector>

#include "platform/screen.hpp"
#include "platform/style.hpp"

namespace zg::terminal {

using Cell = zg::Cell;

class Line {
 public:
  Line() = default;
  Line(int width, Style fill);

  int Width() const { return width_; }
  // The cell in column col (0 <= col < Width()).
  Cell At(int col) const {
    return col < static_cast<int>(cells_.size()) ? cells_[static_cast<std::size_t>(col)]
                                                  : Cell{U' ', fill_};
  }

  // All blanks in fill at the given width; keeps the storage.
  void Reset(int width, Style fill);
  // Writes a character of cell.width columns (2 for a wide one, whose second column becomes
  // its continuation; the caller keeps both within the width). A wide character partly
  // overwritten here, or by any operation below, leaves blanks in both its columns.
  void Put(int col, const Cell& cell);
  // Adds a combining mark to the character covering col.
  void Combine(int col, char32_t mark);
  // Writes the bytes, each a printable ASCII character, from col on; the caller keeps
  // col + text size within the width.
  void PutASCII(int col, const char* text, int count, Style style);
  // Blanks the columns [from, to) in style; to may be the width.
  void Erase(int from, int to, Style style);
  // Moves the cells from col up to end right by count (those pushed past end are lost) and
  // blanks the count cells at col; end is exclusive and defaults to the width.
  void Insert(int col, int count, Style style, int end = -1);
  // Moves the cells after the count cells at col left to col, up to end, and blanks the last
  // count cells before end.
  void Delete(int col, int count, Style style, int end = -1);
  // Copies the columns [from, to) of another row of the same width; a wide character cut at
  // either edge becomes blanks.
  void CopyFrom(const Line& source, int from, int to);
  // Cuts the row at a smaller width, or pads it to a larger one with blanks in fill.
  void Remake(int width, Style fill);

 private:
  // Stores the implicit blanks before column col, so cells up to col are explicit.
  void materialize(int col);
  void set(int col, const Cell& cell);
  // Blanks a wide character that straddles the boundary before column col.
  void breakAt(int col) {
    if (wide_) breakWide(col);
  }
  void breakWide(int col);

  std::vector<Cell> cells_;  // the explicit cells, at most width_ of them
  int width_ = 0;
  Style fill_;
  // Whether a wide character was written since the row was last reset: until one is, no write
  // can cut one, and plain text skips the checks.
  bool wide_ = false;
};

}  // namespace zg::terminal
