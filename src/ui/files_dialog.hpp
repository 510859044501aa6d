#pragma once
// The find-in-files dialog: the text to find, a replacement for replacing instead, the names of
// the files to search and the find options; Find and Replace both close it with ResultOK.

#include <memory>
#include <string>

#include "ui/find_dialog.hpp"

namespace zg::ui {

class FilesDialog : public Dialog {
 public:
  explicit FilesDialog(std::string title) : Dialog(std::move(title)) {}

  std::string Needle() const { return needle_->Text(); }
  std::string Replacement() const { return replacement_->Text(); }
  std::string Files() const { return files_->Text(); }
  FindOptions Options() const { return options_.Options(); }
  // Closed with Replace rather than Find.
  bool Replacing() const { return replacing_; }
  const std::shared_ptr<InputLine>& NeedleInput() const { return needle_; }
  const std::shared_ptr<InputLine>& ReplacementInput() const { return replacement_; }
  const std::shared_ptr<InputLine>& FilesInput() const { return files_; }

  struct Fields {
    std::string text, replacement, files;
    FindOptions options;
  };

 private:
  friend std::shared_ptr<FilesDialog> NewFilesDialog(const Fields&, bool, const Rect&);
  std::shared_ptr<InputLine> needle_, replacement_, files_;
  OptionBoxes options_;
  bool replacing_ = false;
};

// 48 × 16, titled "Find in files" with Find as the default button, or "Replace in files" with
// Replace as the default when replace is set.
std::shared_ptr<FilesDialog> NewFilesDialog(const FilesDialog::Fields& fields, bool replace, const Rect& screen);

}  // namespace zg::ui
