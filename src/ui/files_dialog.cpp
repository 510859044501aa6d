/*
 * Builds the find-in-files dialog from top to bottom: three labelled input lines, the shared
 * option boxes, then the buttons. Find and Replace use one handler that differs only in the flag
 * it records.
 */
#include "ui/files_dialog.hpp"

#include "ui/label.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::ui {

std::shared_ptr<FilesDialog> NewFilesDialog(const FilesDialog::Fields& fields, bool replace, const Rect& screen) {
  auto d = std::make_shared<FilesDialog>(replace ? "Replace in files" : "Find in files");
  layoutCentred(*d, smallDialogWidth, 16, screen);
  d->AddAt(Label::NewLabel("Text to find:"), 3, 2, 42);
  d->needle_ = d->AddAt(InputLine::NewInputLine(fields.text), 3, 3, 42);
  d->AddAt(Label::NewLabel("Replace with:"), 3, 4, 42);
  d->replacement_ = d->AddAt(InputLine::NewInputLine(fields.replacement), 3, 5, 42);
  d->AddAt(Label::NewLabel("File names (*.golo;*.md; empty: all):"), 3, 6, 42);
  d->files_ = d->AddAt(InputLine::NewInputLine(fields.files), 3, 7, 42);
  d->options_ = addOptionBoxes(*d, fields.options, 9);
  // The buttons belong to the dialog, so a handler owning it would keep both alive for good. The
  // flag is set before Close, so it is right once the result is there.
  std::weak_ptr<FilesDialog> weak = d;
  auto answer = [weak](bool replacing) {
    return [weak, replacing] {
      if (auto p = weak.lock()) {
        p->replacing_ = replacing;
        p->Close(ResultOK);
      }
    };
  };
  addButton(*d, "~F~ind", 6, 13, !replace, answer(false));
  addButton(*d, "~R~eplace", 17, 13, replace, answer(true));
  addButton(*d, "Ca~n~cel", 31, 13, false, d->Closer(ResultCancel));
  return d;
}

}  // namespace zg::ui
