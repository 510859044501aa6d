#pragma once
// The replace dialog (the text to find, its replacement, the find options and whether to ask
// at each match) and the question asked at each match.

#include <memory>
#include <string>

#include "ui/find_dialog.hpp"

namespace zg::ui {

class ReplaceDialog : public Dialog {
 public:
  ReplaceDialog() : Dialog("Replace") {}

  std::string Needle() const { return needle_->Text(); }
  std::string Replacement() const { return replacement_->Text(); }
  FindOptions Options() const { return options_.Options(); }
  bool Prompt() const { return prompt_->Checked(); }
  const std::shared_ptr<InputLine>& NeedleInput() const { return needle_; }
  const std::shared_ptr<InputLine>& ReplacementInput() const { return replacement_; }

 private:
  friend std::shared_ptr<ReplaceDialog> NewReplaceDialog(std::string_view, std::string_view, const FindOptions&,
                                                         bool, const Rect&);
  std::shared_ptr<InputLine> needle_, replacement_;
  OptionBoxes options_;
  std::shared_ptr<CheckBox> prompt_;
};

// 48 × 15: the two texts, the three options and "Prompt on replace", OK and Cancel.
std::shared_ptr<ReplaceDialog> NewReplaceDialog(std::string_view text, std::string_view replacement,
                                                const FindOptions& options, bool prompt, const Rect& screen);

// Whether to replace the match shown: Yes, No, All (this and every match after it) or Cancel.
class ReplacePrompt : public Dialog {
 public:
  enum class Answer { Yes, No, All, Cancel };
  ReplacePrompt() : Dialog("Replace") {}
  Answer Given() const {
    if (all_) return Answer::All;
    return Result() == ResultOK ? Answer::Yes : Result() == ResultNo ? Answer::No : Answer::Cancel;
  }

 private:
  friend std::shared_ptr<ReplacePrompt> NewReplacePrompt(const Rect&, int);
  bool all_ = false;
};

// 48 × 7, centred across the screen, and below the screen row the match is shown on when that
// is in the upper half, else above it, so the question never hides the match.
std::shared_ptr<ReplacePrompt> NewReplacePrompt(const Rect& screen, int matchRow);

}  // namespace zg::ui
