/*
 * Edits one row held as a stored run of cells from column 0 and an implied blank tail. Edits that
 * can cut a wide character first blank it at each edge they touch, then store the blanks they
 * need, and only then move or overwrite cells. That order keeps half a wide character from being
 * shifted away from its other half. Work on the tail depends on fill_, so cells that must keep the
 * old fill are stored before it changes.
 */
#include "terminal/line.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zg::terminal {

Line::Line(int width, Style fill) : width_(width), fill_(fill) {
  cells_.reserve(static_cast<std::size_t>(width));
}

void Line::Reset(int width, Style fill) {
  cells_.clear();
  cells_.reserve(static_cast<std::size_t>(width));
  width_ = width;
  fill_ = fill;
  wide_ = false;
}

// Only ever grows the row: with 3 cells stored and col 5 it adds columns 3 and 4 in the current
// fill.
void Line::materialize(int col) {
  if (static_cast<int>(cells_.size()) < col) cells_.resize(static_cast<std::size_t>(col), Cell{U' ', fill_});
}

void Line::set(int col, const Cell& cell) {
  if (col < static_cast<int>(cells_.size())) {
    cells_[static_cast<std::size_t>(col)] = cell;
    return;
  }
  // Afterwards exactly col cells are stored, so the push lands in column col.
  materialize(col);
  cells_.push_back(cell);
}

void Line::breakWide(int col) {
  // Column 0 has nothing to its left, and no wide character reaches over the end of the stored
  // cells, since both its columns are stored.
  if (col <= 0 || col >= static_cast<int>(cells_.size())) return;
  Cell& left = cells_[static_cast<std::size_t>(col - 1)];
  if (left.width != 2) return;
  left = Cell{U' ', left.style};
  cells_[static_cast<std::size_t>(col)] = Cell{U' ', cells_[static_cast<std::size_t>(col)].style};
}

void Line::Put(int col, const Cell& cell) {
  const int span = cell.width == 2 ? 2 : 1;
  breakAt(col);
  // Putting a narrow character on the first half of a wide one at 3 and 4 is caught here, at
  // boundary 4; putting it on the second half is caught by the check before.
  breakAt(col + span);
  set(col, cell);
  if (span == 2) {
    set(col + 1, Cell{U' ', cell.style, 0});
    wide_ = true;
  }
}

void Line::Combine(int col, char32_t mark) {
  materialize(col + 1);
  // A mark aimed at the second column of a wide character belongs to the first, which holds the
  // rune.
  if (col > 0 && cells_[static_cast<std::size_t>(col)].Continuation()) --col;
  cells_[static_cast<std::size_t>(col)].AddMark(mark);
}

void Line::PutASCII(int col, const char* text, int count, Style style) {
  breakAt(col);
  breakAt(col + count);
  // The gap before col must take the fill; cells added after it are overwritten by the loop.
  materialize(col);
  // Growing first and then storing into the cells keeps the loop free of per-cell checks.
  if (static_cast<int>(cells_.size()) < col + count) cells_.resize(static_cast<std::size_t>(col + count));
  // Each cell is written as two words: the rune with the foreground, and the rest of a cell in
  // this style, made once. Member by member it takes five stores and is much slower.
  static_assert(sizeof(Cell) == 16 && offsetof(Cell, rune) == 0 && std::is_trivially_copyable_v<Cell> &&
                std::endian::native == std::endian::little);
  const Cell proto{U' ', style};
  std::uint64_t words[2];
  std::memcpy(words, &proto, sizeof words);
  const std::uint64_t high = words[0] & ~std::uint64_t{0xFFFFFFFF};
  auto* out = reinterpret_cast<unsigned char*>(cells_.data() + col);
  for (int i = 0; i < count; ++i, out += sizeof(Cell)) {
    // The cast keeps a negative char from spreading its sign into the upper half.
    const std::uint64_t first = high | static_cast<unsigned char>(text[i]);
    std::memcpy(out, &first, 8);
    std::memcpy(out + 8, &words[1], 8);
  }
}

void Line::Erase(int from, int to, Style style) {
  from = std::max(from, 0);
  to = std::min(to, width_);
  if (from >= to) return;
  breakAt(from);
  breakAt(to);
  if (to == width_) {
    // Without this a shorter row would grow by default cells in the resize, and its gap would lose
    // the old fill.
    materialize(from);
    cells_.resize(static_cast<std::size_t>(from));
    fill_ = style;
    return;
  }
  materialize(to);
  std::fill(cells_.begin() + from, cells_.begin() + to, Cell{U' ', style});
}

void Line::Insert(int col, int count, Style style, int end) {
  if (end < 0 || end > width_) end = width_;
  count = std::min(count, end - col);
  if (count <= 0) return;
  breakAt(col);
  // With end 10 and count 2, columns 8 and 9 are lost, so a wide character at 7 and 8 must go
  // first.
  breakAt(end - count);  // the cells pushed out at the end
  breakAt(end);
  materialize(end);
  auto first = cells_.begin() + col, last = cells_.begin() + end;
  // The ranges overlap and move right, so copying runs from the end.
  std::move_backward(first, last - count, last);
  std::fill(first, first + count, Cell{U' ', style});
}

void Line::Delete(int col, int count, Style style, int end) {
  if (end < 0 || end > width_) end = width_;
  count = std::min(count, end - col);
  if (count <= 0) return;
  breakAt(col);
  breakAt(col + count);
  breakAt(end);
  materialize(end);
  auto first = cells_.begin() + col, last = cells_.begin() + end;
  std::move(first + count, last, first);
  std::fill(last - count, last, Cell{U' ', style});
}

void Line::CopyFrom(const Line& source, int from, int to) {
  from = std::max(from, 0);
  to = std::min({to, width_, source.width_});
  if (from >= to) return;
  breakAt(from);
  breakAt(to);
  materialize(to);
  for (int c = from; c < to; ++c) cells_[static_cast<std::size_t>(c)] = source.At(c);
  Cell& first = cells_[static_cast<std::size_t>(from)];
  // The first half of this character lies outside the copied columns.
  if (first.Continuation()) first = Cell{U' ', first.style};
  Cell& last = cells_[static_cast<std::size_t>(to - 1)];
  if (last.width == 2) last = Cell{U' ', last.style};
  if (source.wide_) wide_ = true;
}

void Line::Remake(int width, Style fill) {
  if (width < width_) {
    // Must come before the cut, which would otherwise leave a wide first half in the last column.
    breakAt(width);
    if (static_cast<int>(cells_.size()) > width) cells_.resize(static_cast<std::size_t>(width));
  } else if (width > width_ && fill != fill_) {
    // The old blanks keep their style; only the new columns take fill.
    materialize(width_);
    fill_ = fill;
  }
  width_ = width;
  cells_.reserve(static_cast<std::size_t>(width));
}

}  // namespace zg::terminal
