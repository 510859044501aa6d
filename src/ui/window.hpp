#pragma once
// A framed, numbered window on the desktop with a title, a close box, a maximise box and one
// content widget; moved by dragging its top edge and resized from its bottom-right corner.

#include <functional>
#include <memory>
#include <string>

#include "ui/widget.hpp"

namespace zg::ui {

enum Grow : std::uint8_t { GrowNone = 0, GrowRight = 2, GrowBottom = 4, GrowBoth = 6 };

class Window : public Box {
 public:
  Window(std::string title, std::shared_ptr<Widget> content);
  static std::shared_ptr<Window> NewWindow(std::string title, std::shared_ptr<Widget> content) {
    return std::make_shared<Window>(std::move(title), std::move(content));
  }

  void SetBounds(const Rect& r) override;
  Rect InteriorBounds() const { return bounds_.Inset(1, 1); }
  void Draw(const Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;

  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }
  int Number() const { return number_; }
  void SetNumber(int n) { number_ = n; }
  bool Active() const { return active_; }
  void SetActive(bool active) { active_ = active; }
  bool Closable() const { return closable_; }
  void SetClosable(bool closable) { closable_ = closable; }
  std::uint8_t GrowFlags() const { return grow_; }
  void SetGrow(std::uint8_t grow) { grow_ = grow; }
  const std::shared_ptr<Widget>& Content() const { return content_; }
  bool Maximized() const { return maximized_; }
  Rect RestoreBounds() const { return restore_; }
  void SetRestoreBounds(const Rect& r) { restore_ = r; }
  // A drag is in progress: the window is being moved or resized, or its content holds the
  // primary button it was pressed with. The desktop then gives this window every mouse event
  // until the button is released.
  bool Dragging() const { return drag_.mode != dragNone; }

  void Maximize(const Rect& r);
  void Restore();
  // Clears the maximised mark without moving (tile and cascade place the window themselves).
  void Unmaximize() { maximized_ = false; }

  std::function<bool()> OnClose;
  std::function<void()> OnMaximize;

 private:
  enum DragMode { dragNone = 0, dragMove = 1, dragResize = 2, dragContent = 3 };
  struct DragState {
    DragMode mode = dragNone;
    int startX = 0, startY = 0;
    Rect origin;
  };
  void continueDrag(const MouseEvent& e);
  void continueContentDrag(const MouseEvent& e);

  std::string title_;
  int number_ = 0;
  bool active_ = false;
  bool closable_ = true;
  std::uint8_t grow_ = GrowBoth;
  std::shared_ptr<Widget> content_;
  bool maximized_ = false;
  Rect restore_;
  DragState drag_;
};

}  // namespace zg::ui
