#pragma once
// The find dialog: the text to find and how to look for it — whether case matters, whole words
// only, a regular expression. The replace and find-in-files dialogs show the same options.

#include <memory>
#include <string>

#include "ui/check_box.hpp"
#include "ui/dialog.hpp"
#include "ui/input_line.hpp"

namespace zg::ui {

struct FindOptions {
  bool MatchCase = false;
  bool WholeWords = false;
  bool Regex = false;
};

// The options' check boxes, one under the other.
struct OptionBoxes {
  std::shared_ptr<CheckBox> matchCase, wholeWords, regex;
  FindOptions Options() const { return {matchCase->Checked(), wholeWords->Checked(), regex->Checked()}; }
};
// Adds the boxes at column 3 from row on, 42 wide.
OptionBoxes addOptionBoxes(Dialog& dialog, const FindOptions& options, int row);

class FindDialog : public Dialog {
 public:
  FindDialog() : Dialog("Find") {}

  std::string Needle() const { return needle_->Text(); }
  bool MatchCase() const { return options_.matchCase->Checked(); }
  FindOptions Options() const { return options_.Options(); }
  const std::shared_ptr<InputLine>& NeedleInput() const { return needle_; }

 private:
  friend std::shared_ptr<FindDialog> NewFindDialog(std::string_view, const FindOptions&, const Rect&);
  std::shared_ptr<InputLine> needle_;
  OptionBoxes options_;
};

// 48 × 12: the text, the three options, OK (the default) and Cancel.
std::shared_ptr<FindDialog> NewFindDialog(std::string_view text, const FindOptions& options, const Rect& screen);

}  // namespace zg::ui
