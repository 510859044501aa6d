#include "ui/input_line.hpp"

#include <algorithm>

#include "platform/unicode.hpp"
#include "theme/theme.hpp"

namespace zg::ui {

InputLine::InputLine(std::string_view text)
    : text_(unicode::DecodeEscaped(text)), cursor_(static_cast<int>(text_.size())) {}

std::string InputLine::Text() const { return unicode::EncodeRaw(text_); }

void InputLine::SetText(std::string_view text) {
  text_ = unicode::DecodeEscaped(text);
  cursor_ = length();
  offset_ = 0;
  changed();
}

void InputLine::changed() {
  if (OnChange) OnChange(Text());
}

void InputLine::Draw(const Painter& painter, const theme::Theme& theme) {
  Painter p = painter.Sub(bounds_);
  Style style = theme.Style(focused_ ? "input.focused" : "input");
  p.Clear(style);
  int width = bounds_.W;
  if (width > 0) {
    offset_ = std::min(offset_, cursor_);
    if (cursor_ - offset_ >= width) offset_ = cursor_ - width + 1;
  }
  // Only what fits is visited, however long the text.
  int shown = std::clamp(length() - offset_, 0, std::max(width, 0));
  if (shown > 0) {
    p.Text(0, 0, std::u32string_view(text_).substr(static_cast<std::size_t>(offset_),
                                                    static_cast<std::size_t>(shown)),
           style);
  }
  if (focused_) p.ShowCursor(cursor_ - offset_, 0);
}

bool InputLine::HandleKey(const KeyEvent& key) {
  if (!focused_) return false;
  switch (key.key) {
    case Key::Rune:
      if (key.Has(ModCtrl) || key.Has(ModAlt)) return false;
      text_.insert(static_cast<std::size_t>(cursor_), 1, key.ch);
      ++cursor_;
      changed();
      return true;
    case Key::Backspace:
    case Key::Backspace2:
      if (cursor_ > 0) {
        text_.erase(static_cast<std::size_t>(--cursor_), 1);
        changed();
      }
      return true;
    case Key::Delete:
      if (cursor_ < length()) {
        text_.erase(static_cast<std::size_t>(cursor_), 1);
        changed();
      }
      return true;
    case Key::CtrlU:
      SetText("");
      return true;
    case Key::Left:
      cursor_ = std::max(cursor_ - 1, 0);
      return true;
    case Key::Right:
      cursor_ = std::min(cursor_ + 1, length());
      return true;
    case Key::Home:
      cursor_ = 0;
      return true;
    case Key::End:
      cursor_ = length();
      return true;
    default:
      return false;
  }
}

bool InputLine::HandleMouse(const MouseEvent& e) {
  if (!hit(e)) return false;
  if (e.buttons == ButtonPrimary) cursor_ = std::min(offset_ + (e.x - bounds_.X), length());
  return true;
}

}  // namespace zg::ui
