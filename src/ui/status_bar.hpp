#pragma once
// The status bar on the last screen row: clickable key hints at the left, a transient message
// that replaces them, and a right-aligned text.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/widget.hpp"

namespace zg::ui {

struct StatusItem {
  std::string Key;  // "F2"
  std::string Label;
  std::function<void()> Action;

  // Key, a space, the label and two spaces.
  int Width() const;
};

class StatusBar : public Box {
 public:
  explicit StatusBar(std::vector<StatusItem> items = {}) : items_(std::move(items)) {}
  static std::shared_ptr<StatusBar> NewStatusBar(std::vector<StatusItem> items) {
    return std::make_shared<StatusBar>(std::move(items));
  }

  void SetItems(std::vector<StatusItem> items) { items_ = std::move(items); }
  const std::vector<StatusItem>& Items() const { return items_; }
  void SetMessage(std::string text) { message_ = std::move(text); }
  const std::string& Message() const { return message_; }
  void SetExtra(std::string text) { extra_ = std::move(text); }
  const std::string& Extra() const { return extra_; }

  void Draw(const Painter& painter, const theme::Theme& theme) override;
  bool HandleMouse(const MouseEvent& event) override;

 private:
  std::vector<StatusItem> items_;
  std::string message_;
  std::string extra_;
};

}  // namespace zg::ui
