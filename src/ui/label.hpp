#pragma once
// A static line of text in a dialog; it never takes the focus.

#include <memory>
#include <string>

#include "ui/widget.hpp"

namespace zg::ui {

class Label : public FocusBox {
 public:
  explicit Label(std::string text) : text_(std::move(text)) {}
  static std::shared_ptr<Label> NewLabel(std::string text) {
    return std::make_shared<Label>(std::move(text));
  }

  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }

  bool CanFocus() const override { return false; }
  void Draw(const Painter& painter, const theme::Theme& theme) override;

 private:
  std::string text_;
};

}  // namespace zg::ui
