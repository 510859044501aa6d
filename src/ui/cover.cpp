/*
 * Keeps one layer number per screen cell, row by row; Lay stamps a rectangle and ShowsAny scans
 * one, both after clipping it to the grid, so parts off the screen are ignored.
 */
#include "ui/cover.hpp"

#include <algorithm>

namespace zg::ui {

Cover::Cover(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      layers_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0) {}

void Cover::Lay(const Rect& r, int layer) {
  Rect on = r.Intersect({0, 0, width_, height_});
  // Cells are 16 bits wide, so a layer above 65535 is stored as 65535 instead of wrapping round to
  // a low one.
  auto value = static_cast<std::uint16_t>(std::clamp(layer, 0, 0xFFFF));
  for (int y = on.Y; y < on.Bottom(); ++y) {
    auto row = layers_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
    std::fill(row + on.X, row + on.Right(), value);
  }
}

bool Cover::ShowsAny(const Rect& r, int layer) const {
  Rect on = r.Intersect({0, 0, width_, height_});
  for (int y = on.Y; y < on.Bottom(); ++y) {
    auto row = layers_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
    if (std::any_of(row + on.X, row + on.Right(), [layer](std::uint16_t at) { return at <= layer; })) return true;
  }
  return false;
}

}  // namespace zg::ui
