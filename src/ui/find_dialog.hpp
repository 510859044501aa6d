/*
 * Reads both answers straight from the controls, so no copy has to be kept in step with them.
 */
#pragma once
// The find dialog: the text to find and whether case matters.

#include <memory>
#include <string>

#include "ui/check_box.hpp"
#include "ui/dialog.hpp"
#include "ui/input_line.hpp"

namespace zg::ui {

class FindDialog : public Dialog {
 public:
  FindDialog() : Dialog("Find") {}

  std::string Needle() const { return needle_->Text(); }
  bool MatchCase() const { return matchCase_->Checked(); }
  const std::shared_ptr<InputLine>& NeedleInput() const { return needle_; }

 private:
  friend std::shared_ptr<FindDialog> NewFindDialog(std::string_view, bool, const Rect&);
  // Both pointers are null until NewFindDialog sets them; a dialog made by the constructor alone
  // must not be asked for its answers.
  std::shared_ptr<InputLine> needle_;
  std::shared_ptr<CheckBox> matchCase_;
};

std::shared_ptr<FindDialog> NewFindDialog(std::string_view text, bool matchCase, const Rect& screen);

}  // namespace zg::ui
