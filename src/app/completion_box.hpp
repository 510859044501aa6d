#pragma once
// The completion pop-up: the server's candidates in a small framed list under the cursor,
// narrowed by the word before the cursor as the user types.

#include <functional>
#include <string>
#include <vector>

#include "lsp/protocol.hpp"
#include "ui/widget.hpp"

namespace zg::app {

inline constexpr int completionMaxRows = 8;
inline constexpr int completionMinWidth = 24;
inline constexpr int completionMaxWidth = 60;

class CompletionBox : public ui::Box {
 public:
  // Shows the items that pass the prefix below (or above) the cursor cell; hides when none does.
  void Show(std::vector<lsp::CompletionItem> items, std::string prefix, int cursorX, int cursorY,
            const ui::Rect& screen);
  // Narrows the list to a new prefix while visible; hides when nothing passes.
  void SetPrefix(std::string prefix);
  void Hide();
  bool Visible() const { return visible_; }
  int Count() const { return static_cast<int>(matches_.size()); }
  // Hides the box and hands the selected item, if there was one, to OnAccept.
  void Accept();
  int Selected() const { return selected_; }
  int Top() const { return top_; }

  void Draw(const ui::Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;

  std::function<void(const lsp::CompletionItem&)> OnAccept;

 private:
  void refilter();
  void placeUnder(int cursorX, int cursorY, const ui::Rect& screen);
  void move(int step);

  std::vector<lsp::CompletionItem> items_;
  std::vector<int> matches_;
  int selected_ = 0;
  int top_ = 0;
  std::string prefix_;
  bool visible_ = false;
};

// "label" followed by two blanks and the kind's short label when the item has a kind.
std::u32string completionEntryText(const lsp::CompletionItem& item);

}  // namespace zg::app
