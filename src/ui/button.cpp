/*
 * Draws a push button and turns Enter, Space or a primary press into its action; both input
 * handlers end in Press, and a key counts only while the button is focused.
 */
#include "ui/button.hpp"

#include "theme/theme.hpp"
#include "ui/draw.hpp"

namespace zg::ui {

void Button::Press() {
  if (!action_) return;
  auto action = action_;  // the action may drop the last reference to this button
  action();
}

void Button::Draw(const Painter& painter, const theme::Theme& theme) {
  Painter p = painter.Sub(bounds_);
  Style style = theme.Style(focused_ ? "button.focused" : "button");
  p.Clear(style);
  p.SetCell(0, 0, marked_ ? U'►' : U' ', style);
  DrawLabel(p, 2, 0, label_, {style, theme.Style("button.shortcut")});
}

bool Button::HandleKey(const KeyEvent& key) {
  if (!focused_ || !(key.Is(Key::Enter) || key.IsChar(U' '))) return false;
  Press();
  return true;
}

// A hit without a press, such as a hover, is still reported as handled.
bool Button::HandleMouse(const MouseEvent& e) {
  if (!hit(e)) return false;
  if (e.Pressed(ButtonPrimary)) Press();
  return true;
}

}  // namespace zg::ui
