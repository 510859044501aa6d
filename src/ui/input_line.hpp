#pragma once
// A one-line text field with a cursor and horizontal scrolling; no selection, no clipboard.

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
  // Replaces the text, puts the cursor at its end and reports it to OnChange.
  void SetText(std::string_view text);
  int Cursor() const { return cursor_; }
  int Offset() const { return offset_; }

  std::function<void(const std::string&)> OnChange;

  void Draw(const Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;

 private:
  int length() const { return static_cast<int>(text_.size()); }
  void changed();

  std::u32string text_;
  int cursor_ = 0;
  int offset_ = 0;
};

}  // namespace zg::ui
