#pragma once
// Finding the rows of a new frame that the terminal already shows a few rows higher or lower,
// so that the terminal can move them itself (a scroll region) instead of receiving them again.
// Applications draw whole frames and never say what scrolled: the text area after Enter on its
// last row, the wheel or a terminal window's output all come out as rows shifted by whole lines.

#include <optional>
#include <vector>

#include "platform/screen.hpp"

namespace zg {

// Rows top..bottom (inclusive) move up by `by` rows, or down when `by` is negative; the rows the
// move leaves behind inside that band become blank.
struct RowScroll {
  int top = 0;
  int bottom = 0;
  int by = 0;
  bool operator==(const RowScroll&) const = default;
};

// The scroll that leaves the least of next still to draw over shown, when it saves more than
// the escape sequences cost; the grids have the same size, and changed[y] says whether their
// rows y differ. A shift that brings at least two changed rows over exactly from rows that
// change too is taken when there is one; otherwise, when many rows change, a shift of a few rows
// under which rows resemble the rows shown there (a page down through code: the same
// indentation and keywords, other names and numbers). Either way the band grows over
// neighbouring rows that come closer to next by moving with it.
std::optional<RowScroll> FindScroll(const CellGrid& shown, const CellGrid& next, const std::vector<bool>& changed);

// What a terminal does to its cells for the scroll: rows move, full width, and blank rows in the
// default style come in.
void ApplyScroll(CellGrid& grid, const RowScroll& scroll);

}  // namespace zg
