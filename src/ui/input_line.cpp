/*
 * Edits one line of text held as decoded characters: cursor_ and offset_ count characters, not
 * bytes or screen cells, and only drawing and clicks measure display width. Edits report the new
 * text through changed(), while Draw adjusts offset_ to keep the cursor in view. The selection is
 * the whole text or nothing, so takeSelection() has to run before an edit, which then works on the
 * emptied text.
 */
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
  selected_ = false;
  changed();
}

// Regaining the focus selects the text again, even if the cursor had been moved before. Empty text
// never counts as selected, so takeSelection() returns false for it.
void InputLine::SetFocused(bool focused) {
  FocusBox::SetFocused(focused);
  selected_ = focused && !text_.empty();
}

bool InputLine::takeSelection() {
  if (!selected_) return false;
  selected_ = false;
  text_.clear();
  cursor_ = offset_ = 0;
  return true;
}

void InputLine::changed() {
  if (OnChange) OnChange(Text());
}

void InputLine::Draw(const Painter& painter, const theme::Theme& theme) {
  Painter p = painter.Sub(bounds_);
  Style style = theme.Style(focused_ ? "input.focused" : "input");
  p.Clear(style);
  const int width = bounds_.W;
  const std::u32string_view text = text_;
  // The cursor's cell and the whole character under it stay inside the field. Only what fits
  // is visited, however long the text.
  offset_ = std::min(offset_, cursor_);
  const int need = cursor_ < length() ? std::max(unicode::DisplayWidth(text_[cursor_]), 1) : 1;
  int before = 0;
  for (int i = offset_; i < cursor_ && before + need <= width; ++i) before += unicode::DisplayWidth(text_[i]);
  // The cursor would fall outside, so walk back from it and take in as many characters as fit.
  // With width 10 and ten narrow characters, the cursor at the end needs an eleventh cell; nine
  // characters fit before it, so offset_ becomes 1 and the cursor is drawn in column 9.
  if (before + need > width) {
    before = 0;
    for (offset_ = cursor_; offset_ > 0;) {
      int w = unicode::DisplayWidth(text_[offset_ - 1]);
      if (before + w + need > width) break;
      before += w;
      --offset_;
    }
  }
  std::u32string_view shown = text.substr(static_cast<std::size_t>(offset_));
  if (selected_ && focused_) style = theme.Style("input.selection");
  p.Text(0, 0, shown.substr(0, unicode::FitWidth(shown, std::max(width, 0))), style);
  if (focused_) p.ShowCursor(before, 0);
}

bool InputLine::erase(int i) {
  if (i < 0 || i >= length()) return false;
  text_.erase(static_cast<std::size_t>(i), 1);
  cursor_ = i;
  return true;
}

void InputLine::moveTo(int cursor) {
  cursor_ = std::clamp(cursor, 0, length());
  selected_ = false;
}

bool InputLine::HandleKey(const KeyEvent& key) {
  if (!focused_) return false;
  switch (key.key) {
    case Key::Rune:
      // Left unhandled so that an Alt letter can reach the dialog's buttons instead of being
      // typed.
      if (key.Has(ModCtrl) || key.Has(ModAlt)) return false;
      takeSelection();
      text_.insert(static_cast<std::size_t>(cursor_), 1, key.ch);
      ++cursor_;
      changed();
      return true;
    case Key::Backspace:
    case Key::Backspace2:
      // Removing the selection is the whole edit; erase() runs only without one. At the start of
      // the text erase(-1) does nothing, so OnChange stays silent, but the key still counts as
      // handled.
      if (takeSelection() || erase(cursor_ - 1)) changed();
      return true;
    case Key::Delete:
      if (takeSelection() || erase(cursor_)) changed();
      return true;
    case Key::CtrlU:
      SetText("");
      return true;
    case Key::Left: moveTo(cursor_ - 1); return true;
    case Key::Right: moveTo(cursor_ + 1); return true;
    case Key::Home: moveTo(0); return true;
    case Key::End: moveTo(length()); return true;
    default:
      return false;
  }
}

bool InputLine::HandleMouse(const MouseEvent& e) {
  if (!hit(e)) return false;
  if (e.buttons == ButtonPrimary) {
    // A click on either half of a wide character lands before it.
    std::u32string_view shown = std::u32string_view(text_).substr(static_cast<std::size_t>(offset_));
    moveTo(offset_ + static_cast<int>(unicode::FitWidth(shown, e.x - bounds_.X)));
  }
  return true;
}

}  // namespace zg::ui
