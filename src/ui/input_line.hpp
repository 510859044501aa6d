#pragma once
// A one-line text field with a cursor and horizontal scrolling, no clipboard. As in the classic
// dialogs, taking the focus selects all of its text: typing then replaces it, Backspace or
// Del removes it, and a movement key or a click keeps it and moves as usual. There is no other
// selection.

#include <functional>
#include <memory>
#include <string>

#include "ui/widget.hpp"

namespace zg::ui {

class InputLine : public FocusBox {
 public:
  explicit InputLine(std::string_view text);
  static std::shared_ptr<InputLine> NewInputLine(std::string_view text) {
    return std::make_shared<InputLine>(text);
  }

  // Bytes that are not valid UTF-8 (a file name, say) come back unchanged.
  std::string Text() const;
  // Replaces the text, puts the cursor at its end (nothing selected) and reports it to OnChange.
  void SetText(std::string_view text);
  int Cursor() const { return cursor_; }
  int Offset() const { return offset_; }
  // Whether the whole text is selected.
  bool Selected() const { return selected_; }

  void SetFocused(bool focused) override;

  std::function<void(const std::string&)> OnChange;

  void Draw(const Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;

 private:
  int length() const { return static_cast<int>(text_.size()); }
  void changed();
  // Removes the selected text; false when nothing was selected.
  bool takeSelection();
  // Removes the rune at i, which becomes the cursor; false when there is none.
  bool erase(int i);
  // Puts the cursor at a column (limited to the text), ending any selection.
  void moveTo(int cursor);

  std::u32string text_;
  int cursor_ = 0;
  int offset_ = 0;
  bool selected_ = false;
};

}  // namespace zg::ui
