#pragma once
// Clipped drawing onto the terminal screen with an origin. A painter is a cheap value made anew
// every frame; `Sub` gives a painter whose origin is a rectangle's corner (in screen
// coordinates) and whose clip is narrowed to it; `Under` gives one that also leaves alone the
// cells a Cover shows higher layers at.

#include <string_view>

#include "platform/screen.hpp"
#include "ui/cover.hpp"
#include "ui/rect.hpp"

namespace zg::ui {

class Painter {
 public:
  explicit Painter(Screen& screen);

  Painter Sub(const Rect& r) const;
  // A painter of layer: cells where cover shows a higher one are not written. cover must
  // outlive it.
  Painter Under(const Cover& cover, int layer) const;
  Rect Size() const { return size_; }
  Rect Clip() const { return clip_; }
  int OriginX() const { return originX_; }
  int OriginY() const { return originY_; }
  // Whether drawing at (x, y) writes to the screen: inside the clip and not covered.
  bool Shows(int x, int y) const { return shows(x + originX_, y + originY_); }
  // Whether some cell of r (in this painter's coordinates) would be written.
  bool ShowsAny(const Rect& r) const;

  // A wide character needs both its cells inside the clip: where only one of them is, that
  // one shows a blank.
  void SetCell(int x, int y, char32_t rune, const Style& style) const;
  // Adds a combining mark to the character at (x, y), inside the clip.
  void Combine(int x, int y, char32_t mark) const;
  // Gives the cell at (x, y) another style, keeping what it shows.
  void Restyle(int x, int y, const Style& style) const;
  Cell CellAt(int x, int y) const;
  // Each rune at the next column, as many cells as it is wide (unicode::DisplayWidth); a
  // zero-width rune joins the character before it. Returns the column after the last cell.
  int Text(int x, int y, std::u32string_view text, const Style& style) const;
  int Text(int x, int y, std::string_view utf8, const Style& style) const;
  // At most width cells: a wider text is cut to what fits in width - 1 cells and "…", padded
  // with a blank when a wide character left a cell over.
  int TextLimited(int x, int y, int width, std::u32string_view text, const Style& style) const;
  int TextLimited(int x, int y, int width, std::string_view utf8, const Style& style) const;
  // Text whose rune i is drawn in styleOf(i): each run of runes in one style as one Text.
  template <class StyleOf>
  int StyledText(int x, int y, std::u32string_view text, StyleOf styleOf) const {
    for (std::size_t from = 0, to; from < text.size(); from = to) {
      Style style = styleOf(from);
      for (to = from + 1; to < text.size() && styleOf(to) == style;) ++to;
      x = Text(x, y, text.substr(from, to - from), style);
    }
    return x;
  }
  void Fill(const Rect& r, char32_t rune, const Style& style) const;
  void Clear(const Style& style) const { Fill(size_, U' ', style); }
  void HLine(int x, int y, int n, char32_t rune, const Style& style) const;
  void VLine(int x, int y, int n, char32_t rune, const Style& style) const;
  // Rewrites the cells of r in style, keeping their runes.
  void Shade(const Rect& r, const Style& style) const;
  // Shows the terminal cursor at (x, y) when that lies inside the clip, else hides it.
  void ShowCursor(int x, int y) const;

 private:
  template <class Runes>
  int text(int x, int y, const Runes& runes, const Style& style) const;
  // In screen coordinates.
  bool shows(int sx, int sy) const {
    return clip_.Contains(sx, sy) && (cover_ == nullptr || cover_->LayerAt(sx, sy) <= layer_);
  }

  Screen* screen_;
  int originX_ = 0, originY_ = 0;
  Rect clip_;
  Rect size_;
  const Cover* cover_ = nullptr;
  int layer_ = 0;
};

}  // namespace zg::ui
