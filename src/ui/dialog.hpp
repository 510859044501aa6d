#pragma once
// A modal framed box holding controls. It moves the keyboard focus among them (Left and Right
// from button to button), gives keys to the focused one, turns Esc into a cancel, Enter into
// the default button and Alt-letters into button presses, and records the answer for its owner
// to read. The button Enter presses, the focused one or else the default, alone shows the
// marker.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/widget.hpp"

namespace zg::ui {

// How a dialog was answered; ResultNone while it is still open. Inside zg::ui this name hides
// zg::Result<T>, which is therefore written qualified here.
enum Result : int { ResultNone = 0, ResultOK = 1, ResultCancel = 2, ResultNo = 3 };

class Dialog : public Box, public std::enable_shared_from_this<Dialog> {
 public:
  explicit Dialog(std::string title) : title_(std::move(title)) {}
  static std::shared_ptr<Dialog> NewDialog(std::string title) {
    return std::make_shared<Dialog>(std::move(title));
  }

  // Sets the whole box, frame included; controls are then placed relative to (x, y).
  void Layout(int x, int y, int w, int h) { bounds_ = {x, y, w, h}; }
  // Places the control at (column, row) from the dialog's corner and adds it.
  template <class Control>
  std::shared_ptr<Control> AddAt(std::shared_ptr<Control> control, int column, int row, int width,
                                 int height = 1) {
    control->SetBounds({bounds_.X + column, bounds_.Y + row, width, height});
    Add(control);
    return control;
  }
  void Add(std::shared_ptr<Focusable> control);
  const std::vector<std::shared_ptr<Focusable>>& Controls() const { return controls_; }

  void SetFocus(int i);
  int FocusIndex() const { return focus_; }
  // The control holding the focus, or nullptr when none can.
  std::shared_ptr<Focusable> Focused() const;

  void Close(ui::Result result) { result_ = result; }
  bool Done() const { return result_ != ResultNone; }
  ui::Result Result() const { return result_; }
  // An action that closes this dialog with the result (and does nothing once it is gone).
  std::function<void()> Closer(ui::Result result);

  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }

  // Moves the box and every control along with it.
  void MoveTo(int x, int y);
  void CenterIn(const Rect& r);

  // The owner's first look at every key; true when it took the key.
  std::function<bool(const KeyEvent&)> OnKey;

  void Draw(const Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;

 private:
  // To the next or previous control that can take the focus (or button), round the dialog.
  void moveFocus(int step, bool buttonsOnly = false);
  bool pressDefault();
  bool pressHotKey(char32_t rune);

  std::string title_;
  std::vector<std::shared_ptr<Focusable>> controls_;
  int focus_ = 0;
  ui::Result result_ = ResultNone;
};

}  // namespace zg::ui
