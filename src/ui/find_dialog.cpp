/*
 * Builds the find dialog and the three option boxes that other search dialogs place in their own
 * layout. The check boxes hold the options' state, which is read back from them on request.
 */
#include "ui/find_dialog.hpp"

#include "ui/label.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::ui {

// Takes up three rows, so row 5 fills 5 to 7, and the hot letters c, w and x, which the dialog's
// other controls must leave alone.
OptionBoxes addOptionBoxes(Dialog& dialog, const FindOptions& options, int row) {
  OptionBoxes boxes;
  boxes.matchCase = dialog.AddAt(CheckBox::NewCheckBox("~C~ase sensitive", options.MatchCase), 3, row, 42);
  boxes.wholeWords = dialog.AddAt(CheckBox::NewCheckBox("~W~hole words", options.WholeWords), 3, row + 1, 42);
  boxes.regex = dialog.AddAt(CheckBox::NewCheckBox("Regular e~x~pression", options.Regex), 3, row + 2, 42);
  return boxes;
}

std::shared_ptr<FindDialog> NewFindDialog(std::string_view text, const FindOptions& options, const Rect& screen) {
  auto d = std::make_shared<FindDialog>();
  layoutCentred(*d, smallDialogWidth, 12, screen);
  d->AddAt(Label::NewLabel("Text to find:"), 3, 2, 42);
  d->needle_ = d->AddAt(InputLine::NewInputLine(text), 3, 3, 42);
  d->options_ = addOptionBoxes(*d, options, 5);
  addButton(*d, "~O~K", 22, 9, true, d->Closer(ResultOK));
  // n, because c already belongs to the check box.
  addButton(*d, "Ca~n~cel", 32, 9, false, d->Closer(ResultCancel));
  return d;
}

}  // namespace zg::ui
