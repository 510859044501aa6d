#pragma once
// The contracts of everything placed and drawn: `Widget`, and `Focusable` for what can hold
// the keyboard focus; `Box` and `FocusBox` carry their common state.

#include "platform/events.hpp"
#include "ui/painter.hpp"
#include "ui/rect.hpp"

namespace zg::theme {
class Theme;
}

namespace zg::ui {

class Widget {
 public:
  virtual ~Widget() = default;
  virtual Rect Bounds() const = 0;
  virtual void Draw(const Painter& painter, const theme::Theme& theme) = 0;
  virtual bool HandleKey(const KeyEvent& key) = 0;
  virtual bool HandleMouse(const MouseEvent& event) = 0;
  virtual void SetBounds(const Rect& r) = 0;
};

class Focusable : public Widget {
 public:
  virtual bool CanFocus() const = 0;
  virtual bool Focused() const = 0;
  virtual void SetFocused(bool focused) = 0;
};

// Bounds storage, no keys, no mouse, and the hit test, over either contract.
template <class Contract>
class BoxOf : public Contract {
 public:
  Rect Bounds() const override { return bounds_; }
  void SetBounds(const Rect& r) override { bounds_ = r; }
  bool HandleKey(const KeyEvent&) override { return false; }
  bool HandleMouse(const MouseEvent&) override { return false; }

 protected:
  bool hit(const MouseEvent& e) const { return bounds_.Contains(e.x, e.y); }
  Rect bounds_;
};

using Box = BoxOf<Widget>;

class FocusBox : public BoxOf<Focusable> {
 public:
  bool CanFocus() const override { return true; }
  bool Focused() const override { return focused_; }
  void SetFocused(bool focused) override { focused_ = focused; }

 protected:
  bool focused_ = false;
};

}  // namespace zg::ui
