/*
 * Turns drawing in a painter's own coordinates into writes to the screen. Each call adds the
 * origin and drops the cells that lie outside the clip or under a higher layer of the cover. Text
 * and lines go cell by cell through SetCell, while Fill and Shade cut their rectangle to the clip
 * first. The methods are const and change only the screen: Sub and Under return altered copies,
 * which share the same Screen by pointer, so it must outlive them.
 */
#include "ui/painter.hpp"

#include "platform/unicode.hpp"

namespace zg::ui {

Painter::Painter(Screen& screen) : screen_(&screen) {
  clip_ = {0, 0, screen.Width(), screen.Height()};
  size_ = clip_;
}

// The origin is set, not added to, because r is in screen coordinates even when painters are
// nested. The clip can only shrink, but Size keeps r's full extent: on a clip ending at column 12,
// Sub({5, 2, 10, 3}) can write 7 columns and still reports a width of 10.
Painter Painter::Sub(const Rect& r) const {
  Painter p = *this;
  p.originX_ = r.X;
  p.originY_ = r.Y;
  p.clip_ = clip_.Intersect(r);
  p.size_ = {0, 0, r.W, r.H};
  return p;
}

// Replaces a cover the painter already had; the two are not combined.
Painter Painter::Under(const Cover& cover, int layer) const {
  Painter p = *this;
  p.cover_ = &cover;
  p.layer_ = layer;
  return p;
}

bool Painter::ShowsAny(const Rect& r) const {
  Rect visible = r.Move(originX_, originY_).Intersect(clip_);
  if (visible.IsEmpty()) return false;
  return cover_ == nullptr || cover_->ShowsAny(visible, layer_);
}

void Painter::SetCell(int x, int y, char32_t rune, const Style& style) const {
  int sx = x + originX_, sy = y + originY_;
  // When one half of a wide character is cut off, the visible half becomes a blank. With a clip
  // ending before column 10, a wide rune at 9 writes a blank at 9; if only its right half shows,
  // sx moves on to that half.
  if (unicode::DisplayWidth(rune) == 2) {
    bool left = shows(sx, sy), right = shows(sx + 1, sy);
    if (left != right) {
      rune = U' ';
      if (!left) ++sx;
    }
  }
  if (!shows(sx, sy)) return;
  screen_->SetCell(sx, sy, rune, style);
}

void Painter::Combine(int x, int y, char32_t mark) const {
  int sx = x + originX_, sy = y + originY_;
  if (shows(sx, sy)) screen_->Combine(sx, sy, mark);
}

void Painter::Restyle(int x, int y, const Style& style) const {
  int sx = x + originX_, sy = y + originY_;
  if (shows(sx, sy)) screen_->Restyle(sx, sy, style);
}

Cell Painter::CellAt(int x, int y) const {
  int sx = x + originX_, sy = y + originY_;
  // Reads go by the clip alone, so a covered cell gives whatever the screen holds there.
  if (!clip_.Contains(sx, sy)) return Cell{};
  return screen_->GetCell(sx, sy);
}

namespace {

// The runes of a text, decoded on the way when it is UTF-8.
template <class Fn>
void eachRune(std::u32string_view text, Fn fn) {
  for (char32_t r : text) fn(r);
}

template <class Fn>
void eachRune(std::string_view utf8, Fn fn) {
  // The index moves on by the bytes each rune took, two for é.
  for (std::size_t i = 0; i < utf8.size();) {
    auto d = unicode::DecodeRune(utf8, i);
    fn(d.rune);
    i += d.size;
  }
}

}  // namespace

// One body serves both encodings through the eachRune overloads. Clipped runes still advance x, so
// the returned column does not depend on what was visible. A zero-width rune before the first
// character has nothing to join and is dropped.
template <class Runes>
int Painter::text(int x, int y, const Runes& runes, const Style& style) const {
  int base = -1;  // the column of the character a zero-width rune joins; -1 before the first
  eachRune(runes, [&](char32_t r) {
    int w = unicode::DisplayWidth(r);
    if (w == 0) {
      if (base >= 0) Combine(base, y, r);
      return;
    }
    SetCell(x, y, r, style);
    base = x;
    x += w;
  });
  return x;
}

int Painter::Text(int x, int y, std::u32string_view text, const Style& style) const {
  return this->text(x, y, text, style);
}

int Painter::Text(int x, int y, std::string_view utf8, const Style& style) const {
  return text(x, y, utf8, style);
}

int Painter::TextLimited(int x, int y, int width, std::u32string_view text, const Style& style) const {
  if (width <= 0) return x;
  // A text that fits returns the column after its own last cell, without padding; a cut one
  // returns x + width.
  if (unicode::FitWidth(text, width) == text.size()) return Text(x, y, text, style);
  int end = Text(x, y, text.substr(0, unicode::FitWidth(text, width - 1)), style);
  SetCell(end, y, U'…', style);
  // For "日本語" in width 4, three cells hold one character, "…" goes in cell 2, and this blanks cell
  // 3.
  for (int c = end + 1; c < x + width; ++c) SetCell(c, y, U' ', style);
  return x + width;
}

int Painter::TextLimited(int x, int y, int width, std::string_view utf8, const Style& style) const {
  // A little more than the width is enough to know the text must be cut, so a long text costs
  // no more to draw than a short one.
  std::u32string head;
  int cells = 0;
  // The test is <= so that decoding goes on until the text is wider than the limit. Stopping at
  // exactly width cells would make a longer text look as if it fitted, and it would lose its "…".
  for (std::size_t i = 0; i < utf8.size() && cells <= width;) {
    auto d = unicode::DecodeRune(utf8, i);
    head.push_back(d.rune);
    cells += unicode::DisplayWidth(d.rune);
    i += d.size;
  }
  return TextLimited(x, y, width, head, style);
}

void Painter::Fill(const Rect& r, char32_t rune, const Style& style) const {
  // Only the part inside the clip can be written; skip the rest without visiting it.
  Rect visible = r.Move(originX_, originY_).Intersect(clip_);
  for (int sy = visible.Y; sy < visible.Bottom(); ++sy) {
    if (cover_ == nullptr) {
      screen_->FillRow(visible.X, visible.Right(), sy, rune, style);
      continue;
    }
    // Each run of the row's cells that shows.
    for (int sx = visible.X; sx < visible.Right();) {
      if (!shows(sx, sy)) {
        ++sx;
        continue;
      }
      // Finds the run's end, exclusive. In a row of columns 0 to 9 with 3 to 5 covered, the runs
      // are 0 to 3 and 6 to 10.
      int end = sx + 1;
      while (end < visible.Right() && shows(end, sy)) ++end;
      screen_->FillRow(sx, end, sy, rune, style);
      sx = end;
    }
  }
}

void Painter::HLine(int x, int y, int n, char32_t rune, const Style& style) const {
  for (int i = 0; i < n; ++i) SetCell(x + i, y, rune, style);
}

void Painter::VLine(int x, int y, int n, char32_t rune, const Style& style) const {
  for (int i = 0; i < n; ++i) SetCell(x, y + i, rune, style);
}

void Painter::Shade(const Rect& r, const Style& style) const {
  Rect visible = r.Move(originX_, originY_).Intersect(clip_);
  for (int sy = visible.Y; sy < visible.Bottom(); ++sy) {
    for (int sx = visible.X; sx < visible.Right(); ++sx) {
      if (shows(sx, sy)) screen_->Restyle(sx, sy, style);
    }
  }
}

void Painter::ShowCursor(int x, int y) const {
  int sx = x + originX_, sy = y + originY_;
  if (shows(sx, sy)) {
    screen_->ShowCursor(sx, sy);
  } else {
    // Also reached when a higher layer covers the position; otherwise a cursor shown earlier would
    // stay on screen.
    screen_->HideCursor();
  }
}

}  // namespace zg::ui
