/*
 * Builds a dialog with a label and an input field per name, filled from the given values, and
 * later reads the fields back into a map. Names and fields are matched by index, so both vectors
 * must keep the same order and length.
 */
#include "ui/parameters_dialog.hpp"

#include <algorithm>

#include "ui/label.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::ui {

std::shared_ptr<ParametersDialog> NewParametersDialog(
    std::string title, std::vector<std::string> labels,
    const std::map<std::string, std::string>& values, const Rect& screen) {
  auto d = std::make_shared<ParametersDialog>(std::move(title));
  int k = static_cast<int>(labels.size());
  layoutCentred(*d, smallDialogWidth, 2 * k + parameterChrome, screen);
  // Each pair takes two rows: with two labels the fields are in rows 3 and 5, the buttons in row
  // 7, and the height is 10.
  for (int i = 0; i < k; ++i) {
    const std::string& label = labels[static_cast<std::size_t>(i)];
    d->AddAt(Label::NewLabel(label + ":"), 3, 2 + 2 * i, 42);
    auto it = values.find(label);
    d->fields_.push_back(
        d->AddAt(InputLine::NewInputLine(it == values.end() ? "" : it->second), 3, 3 + 2 * i, 42));
  }
  d->labels_ = std::move(labels);
  addButton(*d, "~O~K", 22, 2 * k + 3, true, d->Closer(ResultOK));
  addButton(*d, "~C~ancel", 32, 2 * k + 3, false, d->Closer(ResultCancel));
  return d;
}

std::map<std::string, std::string> ParametersDialog::Values() const {
  std::map<std::string, std::string> out;
  // With a repeated label the later field's text wins.
  for (std::size_t i = 0; i < labels_.size(); ++i) out[labels_[i]] = fields_[i]->Text();
  return out;
}

int MaxParameterFields(int screenHeight) {
  return std::max((screenHeight - parameterChrome) / 2, 1);
}

}  // namespace zg::ui
