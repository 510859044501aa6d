#pragma once
// A push button with an optional ~ hot letter. The default button of a dialog is pressed by
// Enter anywhere in it but on another button.

#include <functional>
#include <memory>
#include <string>

#include "ui/widget.hpp"

namespace zg::ui {

class Button : public FocusBox {
 public:
  Button(std::string label, std::function<void()> action)
      : label_(std::move(label)), action_(std::move(action)) {}
  static std::shared_ptr<Button> NewButton(std::string label, std::function<void()> action) {
    return std::make_shared<Button>(std::move(label), std::move(action));
  }

  const std::string& Label() const { return label_; }
  void Press();

  bool Default = false;
  // Whether it shows the marker of the button Enter presses; its dialog decides.
  void SetMarked(bool marked) { marked_ = marked; }

  void Draw(const Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;

 private:
  std::string label_;
  std::function<void()> action_;
  bool marked_ = false;
};

}  // namespace zg::ui
