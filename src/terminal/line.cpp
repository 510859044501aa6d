#include "terminal/line.hpp"

#include <algorithm>

namespace zg::terminal {

Line::Line(int width, Style fill) : width_(width), fill_(fill) {
  cells_.reserve(static_cast<std::size_t>(width));
}

void Line::Reset(int width, Style fill) {
  cells_.clear();
  cells_.reserve(static_cast<std::size_t>(width));
  width_ = width;
  fill_ = fill;
}

void Line::materialize(int col) {
  if (static_cast<int>(cells_.size()) < col) cells_.resize(static_cast<std::size_t>(col), Cell{U' ', fill_});
}

void Line::Set(int col, Cell cell) {
  if (col < static_cast<int>(cells_.size())) {
    cells_[static_cast<std::size_t>(col)] = cell;
    return;
  }
  materialize(col);
  cells_.push_back(cell);
}

void Line::PutASCII(int col, const char* text, int count, Style style) {
  materialize(col);
  // Growing first and then storing into the cells keeps the loop free of per-cell checks.
  if (static_cast<int>(cells_.size()) < col + count) cells_.resize(static_cast<std::size_t>(col + count));
  Cell* out = cells_.data() + col;
  for (int i = 0; i < count; ++i) out[i] = Cell{static_cast<char32_t>(text[i]), style};
}

void Line::Erase(int from, int to, Style style) {
  from = std::max(from, 0);
  to = std::min(to, width_);
  if (from >= to) return;
  if (to == width_) {
    materialize(from);
    cells_.resize(static_cast<std::size_t>(from));
    fill_ = style;
    return;
  }
  materialize(to);
  std::fill(cells_.begin() + from, cells_.begin() + to, Cell{U' ', style});
}

void Line::Insert(int col, int count, Style style) {
  count = std::min(count, width_ - col);
  if (count <= 0) return;
  materialize(width_);
  std::move_backward(cells_.begin() + col, cells_.end() - count, cells_.end());
  std::fill(cells_.begin() + col, cells_.begin() + col + count, Cell{U' ', style});
}

void Line::Delete(int col, int count, Style style) {
  count = std::min(count, width_ - col);
  if (count <= 0) return;
  materialize(width_);
  std::move(cells_.begin() + col + count, cells_.end(), cells_.begin() + col);
  std::fill(cells_.end() - count, cells_.end(), Cell{U' ', style});
}

void Line::Remake(int width, Style fill) {
  if (width < width_) {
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
