#pragma once
// A scrolling list of one-line items with a selection and a vertical scroll bar. Enter, or a
// click on the item already selected, chooses it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/widget.hpp"

namespace zg::ui {

class ListBox : public FocusBox {
 public:
  explicit ListBox(std::vector<std::string> items) : items_(std::move(items)) {}
  static std::shared_ptr<ListBox> NewListBox(std::vector<std::string> items) {
    return std::make_shared<ListBox>(std::move(items));
  }

  const std::vector<std::string>& Items() const { return items_; }
  // Replaces the items, scrolls to the top and selects the first.
  void SetItems(std::vector<std::string> items);
  // The selected index, or -1 when there are no items.
  int Selected() const;
  // The selected item's text; empty when there are no items.
  std::string SelectedItem() const;
  // Selects the index clamped to the items; OnSelect hears of a change.
  void Select(int index);
  // Reports the selected item to OnChoose.
  void Choose();
  int Top() const { return top_; }

  std::function<void(int)> OnChoose;
  std::function<void(int)> OnSelect;

  void Draw(const Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;

 private:
  int count() const { return static_cast<int>(items_.size()); }

  std::vector<std::string> items_;
  int selected_ = 0;
  int top_ = 0;
};

}  // namespace zg::ui
