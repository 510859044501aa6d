/*
 * Lays out the text field, the check box and the buttons, and keeps pointers to the first two for
 * reading the answers.
 */
#include "ui/find_dialog.hpp"

#include "ui/label.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::ui {

std::shared_ptr<FindDialog> NewFindDialog(std::string_view text, bool matchCase, const Rect& screen) {
  auto d = std::make_shared<FindDialog>();
  layoutCentred(*d, smallDialogWidth, 10, screen);
  d->AddAt(Label::NewLabel("Text to find:"), 3, 2, 42);
  d->needle_ = d->AddAt(InputLine::NewInputLine(text), 3, 3, 42);
  d->matchCase_ = d->AddAt(CheckBox::NewCheckBox("~C~ase sensitive", matchCase), 3, 5, 42);
  // OK closes without looking at the text, so the needle can be empty.
  addButton(*d, "~O~K", 22, 7, true, d->Closer(ResultOK));
  // n, because c already belongs to the check box.
  addButton(*d, "Ca~n~cel", 32, 7, false, d->Closer(ResultCancel));
  return d;
}

}  // namespace zg::ui
