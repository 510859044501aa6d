#pragma once
// Clipped drawing onto the terminal screen with an origin. A painter is a cheap value made anew
// every frame; `Sub` gives a painter whose origin is a rectangle's corner (in screen
// coordinates) and whose clip is narrowed to it.

#include <string_view>

#include "platform/screen.hpp"
#include "ui/rect.hpp"

namespace zg::ui {

class Painter {
 public:
  explicit Painter(Screen& screen);

  Painter Sub(const Rect& r) const;
  Rect Size() const { return size_; }
  Rect Clip() const { return clip_; }
  int OriginX() const { return originX_; }
  int OriginY() const { return originY_; }

  void SetCell(int x, int y, char32_t rune, const Style& style) const;
  Cell CellAt(int x, int y) const;
  // One cell per rune; returns the column after the last one.
  int Text(int x, int y, std::u32string_view text, const Style& style) const;
  int Text(int x, int y, std::string_view utf8, const Style& style) const;
  // At most width cells: a longer text is cut to width - 1 runes and "…".
  int TextLimited(int x, int y, int width, std::u32string_view text, const Style& style) const;
  int TextLimited(int x, int y, int width, std::string_view utf8, const Style& style) const;
  void Fill(const Rect& r, char32_t rune, const Style& style) const;
  void Clear(const Style& style) const { Fill(size_, U' ', style); }
  void HLine(int x, int y, int n, char32_t rune, const Style& style) const;
  void VLine(int x, int y, int n, char32_t rune, const Style& style) const;
  // Rewrites the cells of r in style, keeping their runes.
  void Shade(const Rect& r, const Style& style) const;
  // Shows the terminal cursor at (x, y) when that lies inside the clip, else hides it.
  void ShowCursor(int x, int y) const;

 private:
  Screen* screen_;
  int originX_ = 0, originY_ = 0;
  Rect clip_;
  Rect size_;
};

}  // namespace zg::ui
