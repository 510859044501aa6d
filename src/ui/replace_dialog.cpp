/*
 * Builds the replace dialog and the question asked at each match. Both builders are friends of the
 * class they fill: they lay the dialog out, add its parts and set private fields that the
 * accessors later read. The buttons close the dialog with a result.
 */
#include "ui/replace_dialog.hpp"

#include <algorithm>

#include "ui/label.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::ui {

std::shared_ptr<ReplaceDialog> NewReplaceDialog(std::string_view text, std::string_view replacement,
                                                const FindOptions& options, bool prompt, const Rect& screen) {
  auto d = std::make_shared<ReplaceDialog>();
  layoutCentred(*d, smallDialogWidth, 15, screen);
  d->AddAt(Label::NewLabel("Text to find:"), 3, 2, 42);
  d->needle_ = d->AddAt(InputLine::NewInputLine(text), 3, 3, 42);
  d->AddAt(Label::NewLabel("Replace with:"), 3, 4, 42);
  d->replacement_ = d->AddAt(InputLine::NewInputLine(replacement), 3, 5, 42);
  // The three options take rows 7 to 9, so the prompt box follows at 10.
  d->options_ = addOptionBoxes(*d, options, 7);
  d->prompt_ = d->AddAt(CheckBox::NewCheckBox("~P~rompt on replace", prompt), 3, 10, 42);
  addButton(*d, "~O~K", 22, 12, true, d->Closer(ResultOK));
  addButton(*d, "Ca~n~cel", 32, 12, false, d->Closer(ResultCancel));
  return d;
}

std::shared_ptr<ReplacePrompt> NewReplacePrompt(const Rect& screen, int matchRow) {
  constexpr int width = smallDialogWidth, height = 7;
  auto d = std::make_shared<ReplacePrompt>();
  int x = screen.X + (screen.W - width) / 2;
  // On a 24-row screen starting at 0, a match on row 5 puts the box at 24 - 7 - 1 = 16, and one on
  // row 20 puts it at 1.
  int y = matchRow - screen.Y < screen.H / 2 ? std::max(screen.Y, screen.Y + screen.H - height - 1) : screen.Y + 1;
  d->Layout(x, y, width, height);
  d->AddAt(Label::NewLabel("Replace this match?"), 3, 2, 42);
  addButton(*d, "~Y~es", 3, 4, true, d->Closer(ResultOK));
  addButton(*d, "~N~o", 13, 4, false, d->Closer(ResultNo));
  // A shared pointer in the callback would let the dialog own itself through its button and never
  // be freed.
  std::weak_ptr<ReplacePrompt> weak = d;
  addButton(*d, "~A~ll", 22, 4, false, [weak] {
    if (auto p = weak.lock()) {
      // ResultOK alone reads as Yes; Given() checks this flag first.
      p->all_ = true;
      p->Close(ResultOK);
    }
  });
  addButton(*d, "~C~ancel", 32, 4, false, d->Closer(ResultCancel));
  return d;
}

}  // namespace zg::ui
