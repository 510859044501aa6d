#include "ui/painter.hpp"

#include "platform/unicode.hpp"

namespace zg::ui {

Painter::Painter(Screen& screen) : screen_(&screen) {
  clip_ = {0, 0, screen.Width(), screen.Height()};
  size_ = clip_;
}

Painter Painter::Sub(const Rect& r) const {
  Painter p = *this;
  p.originX_ = r.X;
  p.originY_ = r.Y;
  p.clip_ = clip_.Intersect(r);
  p.size_ = {0, 0, r.W, r.H};
  return p;
}

void Painter::SetCell(int x, int y, char32_t rune, const Style& style) const {
  int sx = x + originX_, sy = y + originY_;
  if (!clip_.Contains(sx, sy)) return;
  screen_->SetCell(sx, sy, rune, style);
}

Cell Painter::CellAt(int x, int y) const {
  int sx = x + originX_, sy = y + originY_;
  if (!clip_.Contains(sx, sy)) return Cell{};
  return screen_->GetCell(sx, sy);
}

int Painter::Text(int x, int y, std::u32string_view text, const Style& style) const {
  for (char32_t r : text) SetCell(x++, y, r, style);
  return x;
}

int Painter::Text(int x, int y, std::string_view utf8, const Style& style) const {
  for (std::size_t i = 0; i < utf8.size();) {
    auto d = unicode::DecodeRune(utf8, i);
    SetCell(x++, y, d.rune, style);
    i += d.size;
  }
  return x;
}

int Painter::TextLimited(int x, int y, int width, std::u32string_view text, const Style& style) const {
  if (width <= 0) return x;
  if (text.size() > static_cast<std::size_t>(width)) {
    x = Text(x, y, text.substr(0, static_cast<std::size_t>(width - 1)), style);
    SetCell(x++, y, U'…', style);
    return x;
  }
  return Text(x, y, text, style);
}

int Painter::TextLimited(int x, int y, int width, std::string_view utf8, const Style& style) const {
  // One rune past the width is enough to know the text must be cut, so a long text costs no
  // more to draw than a short one.
  std::u32string head;
  for (std::size_t i = 0; i < utf8.size() && static_cast<int>(head.size()) <= width;) {
    auto d = unicode::DecodeRune(utf8, i);
    head.push_back(d.rune);
    i += d.size;
  }
  return TextLimited(x, y, width, head, style);
}

void Painter::Fill(const Rect& r, char32_t rune, const Style& style) const {
  // Only the part inside the clip can be written; skip the rest without visiting it.
  Rect visible = r.Move(originX_, originY_).Intersect(clip_);
  for (int sy = visible.Y; sy < visible.Bottom(); ++sy) {
    for (int sx = visible.X; sx < visible.Right(); ++sx) screen_->SetCell(sx, sy, rune, style);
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
      screen_->SetCell(sx, sy, screen_->GetCell(sx, sy).rune, style);
    }
  }
}

void Painter::ShowCursor(int x, int y) const {
  int sx = x + originX_, sy = y + originY_;
  if (clip_.Contains(sx, sy)) {
    screen_->ShowCursor(sx, sy);
  } else {
    screen_->HideCursor();
  }
}

}  // namespace zg::ui
