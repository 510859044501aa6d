/*
 * Runs a modal box over a list of controls and one focus index. A key is offered to OnKey, then to
 * the dialog's own Tab and Esc, then to the focused control, and what that leaves moves the focus
 * or presses a button; the key counts as handled in any case. Controls hold positions in the same
 * coordinates as the box, so a move shifts them all. Esc and the Closer actions just record a
 * result.
 */
#include "ui/dialog.hpp"

#include <algorithm>

#include "platform/unicode.hpp"
#include "theme/theme.hpp"
#include "ui/button.hpp"
#include "ui/draw.hpp"

namespace zg::ui {

void Dialog::Add(std::shared_ptr<Focusable> control) {
  if (!control) return;
  controls_.push_back(std::move(control));
  bool first = controls_.size() == 1;
  auto current = focus_ >= 0 && focus_ < static_cast<int>(controls_.size())
                     ? controls_[static_cast<std::size_t>(focus_)]
                     : nullptr;
  // focus_ starts at 0, so the first control added looks focused already; it still has to go
  // through SetFocus to be told so. Later additions leave a working focus alone.
  if (!first && current && current->CanFocus()) return;
  for (int i = 0; i < static_cast<int>(controls_.size()); ++i) {
    if (controls_[static_cast<std::size_t>(i)]->CanFocus()) {
      SetFocus(i);
      return;
    }
  }
}

void Dialog::SetFocus(int i) {
  if (i < 0 || i >= static_cast<int>(controls_.size())) return;
  if (!controls_[static_cast<std::size_t>(i)]->CanFocus()) return;
  // The others are cleared first, which keeps at most one control focused.
  for (auto& c : controls_) c->SetFocused(false);
  focus_ = i;
  controls_[static_cast<std::size_t>(i)]->SetFocused(true);
}

std::shared_ptr<Focusable> Dialog::Focused() const {
  if (focus_ < 0 || focus_ >= static_cast<int>(controls_.size())) return nullptr;
  const auto& c = controls_[static_cast<std::size_t>(focus_)];
  return c->CanFocus() ? c : nullptr;
}

std::function<void()> Dialog::Closer(ui::Result result) {
  // Buttons of this dialog may hold the action, and a shared pointer in it would tie dialog and
  // button into a cycle. Without a shared owner the lock fails and nothing happens.
  return [self = weak_from_this(), result] {
    if (auto d = self.lock()) d->Close(result);
  };
}

void Dialog::MoveTo(int x, int y) {
  int dx = x - bounds_.X, dy = y - bounds_.Y;
  if (dx == 0 && dy == 0) return;
  bounds_ = bounds_.Move(dx, dy);
  for (auto& c : controls_) c->SetBounds(c->Bounds().Move(dx, dy));
}

void Dialog::CenterIn(const Rect& r) {
  Rect centred = bounds_.CenteredIn(r);
  MoveTo(centred.X, centred.Y);
}

void Dialog::moveFocus(int step, bool buttonsOnly) {
  int count = static_cast<int>(controls_.size());
  int i = focus_;
  for (int n = 0; n < count; ++n) {
    // The second modulo handles steps below zero: from 0 back by one among six, -1 % 6 is -1, and
    // adding 6 gives 5. After count steps the search is back at its start, so with no candidate
    // the focus stays.
    i = ((i + step) % count + count) % count;
    const auto& c = controls_[static_cast<std::size_t>(i)];
    if (c->CanFocus() && (!buttonsOnly || std::dynamic_pointer_cast<Button>(c))) {
      SetFocus(i);
      return;
    }
  }
}

bool Dialog::pressDefault() {
  for (const auto& c : controls_) {
    auto button = std::dynamic_pointer_cast<Button>(c);
    if (button && button->Default) {
      button->Press();
      return true;
    }
  }
  return false;
}

bool Dialog::pressHotKey(char32_t rune) {
  for (int i = 0; i < static_cast<int>(controls_.size()); ++i) {
    auto button = std::dynamic_pointer_cast<Button>(controls_[static_cast<std::size_t>(i)]);
    if (button && MatchesHotKey(button->Label(), rune)) {
      SetFocus(i);
      button->Press();
      return true;
    }
  }
  return false;
}

bool Dialog::HandleKey(const KeyEvent& key) {
  if (OnKey && OnKey(key)) return true;
  if (key.Is(Key::Tab) && !key.Has(ModShift)) {
    moveFocus(1);
    return true;
  }
  if (key.Is(Key::Backtab) || (key.Is(Key::Tab) && key.Has(ModShift))) {
    moveFocus(-1);
    return true;
  }
  if (key.Is(Key::Esc)) {
    Close(ResultCancel);
    return true;
  }
  // Asked before the arrows and Enter are interpreted, so a list can keep Up and Down and a check
  // box its Enter.
  if (auto focused = Focused(); focused && focused->HandleKey(key)) return true;
  if ((key.Is(Key::Left) || key.Is(Key::Right)) && std::dynamic_pointer_cast<Button>(Focused())) {
    moveFocus(key.Is(Key::Left) ? -1 : 1, true);
  } else if (key.Is(Key::Up)) {
    moveFocus(-1);
  } else if (key.Is(Key::Down)) {
    moveFocus(1);
  } else if (key.Is(Key::Enter)) {
    pressDefault();
  } else if (key.Is(Key::Rune) && key.Has(ModAlt)) {
    pressHotKey(key.ch);
  }
  // Nothing reaches what lies beneath a dialog.
  return true;
}

bool Dialog::HandleMouse(const MouseEvent& e) {
  for (int i = 0; i < static_cast<int>(controls_.size()); ++i) {
    auto control = controls_[static_cast<std::size_t>(i)];
    if (!control->Bounds().Contains(e.x, e.y)) continue;
    if (e.buttons == ButtonPrimary && control->CanFocus()) SetFocus(i);
    return control->HandleMouse(e);
  }
  // Clicks beside the controls, even outside the box, are swallowed too.
  return true;
}

void Dialog::Draw(const Painter& painter, const theme::Theme& theme) {
  // The shadow is placed in painter coordinates, while bounds_ counts from the screen's corner, so
  // the painter's origin is subtracted.
  DrawShadow(painter, bounds_.Move(-painter.OriginX(), -painter.OriginY()), theme.Style("shadow"));
  Painter panel = painter.Sub(bounds_);
  panel.Clear(theme.Style("dialog.body"));
  DrawFrame(panel, {0, 0, bounds_.W, bounds_.H}, FrameDouble, theme.Style("dialog.frame"));
  if (!title_.empty()) {
    std::u32string text = U" " + unicode::Decode(title_) + U" ";
    int x = std::max(1, (bounds_.W - unicode::StringWidth(text)) / 2);
    panel.Text(x, 0, text, theme.Style("dialog.title"));
  }
  auto focusedButton = std::dynamic_pointer_cast<Button>(Focused());
  for (const auto& c : controls_) {
    if (auto button = std::dynamic_pointer_cast<Button>(c)) {
      // Recomputed at each draw, so the marker follows the focus without SetFocus having to know
      // of it.
      button->SetMarked(focusedButton ? button == focusedButton : button->Default);
    }
    c->Draw(panel, theme);
  }
}

}  // namespace zg::ui
