#pragma once
// The status bar on the last screen row: clickable key hints at the left, a transient message
// that replaces them, and a right-aligned text of two parts: a head that stays whole (the
// cursor's position) and a note after it (the language status, a diagnostic) that is cut, or
// left out, where it would push out the hints or the message.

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
  void SetExtra(std::string head, std::string note = "") {
    head_ = std::move(head);
    note_ = std::move(note);
  }
  // The right-hand text as it would show with room enough.
  std::string Extra() const;

  void Draw(const Painter& painter, const theme::Theme& theme) override;
  bool HandleMouse(const MouseEvent& event) override;

 private:
  std::vector<StatusItem> items_;
  // Draws the message, or the hints that fit, before the column limit where the right-hand
  // text may begin; the first column after them and the two blanks that keep them apart.
  int drawLeft(const Painter& bar, const theme::Theme& theme, int limit) const;

  std::string message_;
  std::string head_;
  std::string note_;
};

}  // namespace zg::ui
