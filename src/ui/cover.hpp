#pragma once
// Cover: which of the stacked windows shows at each cell of the screen, so that a window lower
// down skips drawing the cells those above it hide. Layers count from 1 at the bottom (0 is
// the desktop below them all); a painter drawing layer n writes a cell only where the cover
// shows n or less, which keeps the shadows that fall on lower windows.

#include <cstdint>
#include <vector>

#include "ui/rect.hpp"

namespace zg::ui {

class Cover {
 public:
  Cover(int width, int height);

  // r (screen cells) shows layer from now on; layers are laid bottom to top.
  void Lay(const Rect& r, int layer);
  int LayerAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return layers_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
  }
  // Whether some cell of r shows layer or one below it.
  bool ShowsAny(const Rect& r, int layer) const;

 private:
  int width_, height_;
  std::vector<std::uint16_t> layers_;
};

}  // namespace zg::ui
