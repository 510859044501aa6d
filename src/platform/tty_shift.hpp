#pragma once
// Finding the part of a row that the terminal can move sideways itself. A character typed in
// the middle of a line pushes the rest of the line one cell to the right and a deleted one pulls
// it back; inserting or deleting characters on the terminal (ICH, DCH) moves those cells for a
// few bytes instead of sending them again with their colours.
//
// Both sequences move everything up to the right edge of the terminal. Cells to the right of
// the part that moves (a window's frame, its scroll bar, the desktop) are kept in place by the
// opposite sequence at the end of that part, issued so that only blanks go over the edge: for an
// insertion the deletion comes first, for a deletion the insertion comes after it.

#include <optional>
#include <span>

#include "platform/screen.hpp"
#include "platform/tty_colors.hpp"

namespace zg {

// Attributes that show on a space; without them a space shows only its background.
inline constexpr std::uint8_t ShowsOnBlank = AttrReverse | AttrUnderline | AttrStrike;

// A space of width 1 without marks whose attributes do not show on it.
inline bool PlainBlank(const Cell& c) {
  return c.rune == ' ' && c.width == 1 && c.marks == 0 && !(c.style.attrs & ShowsOnBlank);
}

// Whether the terminal shows two cells alike: equal, or plain blanks of the same background.
bool LooksSame(const Cell& a, const Cell& b, ColorMode mode);

// Cells [at, end - by) of a row move to [at + by, end) when by > 0 (by cells inserted at at), or
// cells [at - by, end) move to [at, end + by) when by < 0 (-by cells deleted at at). Cells from
// end on stay where they are.
struct RowShift {
  int at = 0;
  int end = 0;
  int by = 0;
  bool operator==(const RowShift&) const = default;
};

// The shift under which most of the cells that differ between the row shown and the next one
// come over unchanged, when at least a few do; the shift starts at the first cell that differs.
// starts[x] is where the character covering column x of the row shown begins; a shift never cuts
// a wide character in two.
std::optional<RowShift> FindShift(std::span<const Cell> shown, std::span<const Cell> next,
                                  std::span<const int> starts, ColorMode mode);

// What the terminal does to a row for ICH and DCH: n cells inserted at x (the last n cells of
// the row are lost) or deleted there (blanks come in at the right edge).
void InsertCells(std::span<Cell> row, int x, int n, const Cell& blank);
void DeleteCells(std::span<Cell> row, int x, int n, const Cell& blank);

}  // namespace zg
