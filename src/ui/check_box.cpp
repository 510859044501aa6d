/*
 * Draws a check box and flips it on Enter, Space or a primary click, both through Toggle.
 */
#include "ui/check_box.hpp"

#include "theme/theme.hpp"
#include "ui/draw.hpp"

namespace zg::ui {

void CheckBox::Toggle() {
  checked_ = !checked_;
  // Runs after the change, so a handler that reads Checked() sees the new state.
  if (OnToggle) OnToggle(checked_);
}

void CheckBox::Draw(const Painter& painter, const theme::Theme& theme) {
  Painter p = painter.Sub(bounds_);
  Style style = theme.Style(focused_ ? "checkbox.focused" : "checkbox");
  p.Clear(style);
  p.SetCell(0, 0, U'[', style);
  p.SetCell(1, 0, checked_ ? U'×' : U' ', style);
  p.Text(2, 0, std::u32string_view(U"] "), style);
  // The box and its blank fill columns 0 to 3.
  p.Text(4, 0, PlainLabel(label_), style);
}

bool CheckBox::HandleKey(const KeyEvent& key) {
  if (!focused_ || !(key.Is(Key::Enter) || key.IsChar(U' '))) return false;
  Toggle();
  return true;
}

bool CheckBox::HandleMouse(const MouseEvent& e) {
  if (!hit(e)) return false;
  if (e.Pressed(ButtonPrimary)) Toggle();
  return true;
}

}  // namespace zg::ui
