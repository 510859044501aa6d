#pragma once
// A check box: "[×] label", toggled by Enter, Space or a click.

#include <functional>
#include <memory>
#include <string>

#include "ui/widget.hpp"

namespace zg::ui {

class CheckBox : public FocusBox {
 public:
  CheckBox(std::string label, bool checked) : label_(std::move(label)), checked_(checked) {}
  static std::shared_ptr<CheckBox> NewCheckBox(std::string label, bool checked) {
    return std::make_shared<CheckBox>(std::move(label), checked);
  }

  const std::string& Label() const { return label_; }
  bool Checked() const { return checked_; }
  void SetChecked(bool checked) { checked_ = checked; }
  // Flips the state and reports the new one to OnToggle.
  void Toggle();

  std::function<void(bool)> OnToggle;

  void Draw(const Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;

 private:
  std::string label_;
  bool checked_;
};

}  // namespace zg::ui
