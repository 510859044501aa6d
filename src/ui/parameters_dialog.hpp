#pragma once
// The parameters dialog: one labelled input field per placeholder of a tool.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/dialog.hpp"
#include "ui/input_line.hpp"

namespace zg::ui {

inline constexpr int parameterChrome = 6;

class ParametersDialog : public Dialog {
 public:
  explicit ParametersDialog(std::string title) : Dialog(std::move(title)) {}

  // Each label's field text.
  std::map<std::string, std::string> Values() const;

 private:
  friend std::shared_ptr<ParametersDialog> NewParametersDialog(
      std::string, std::vector<std::string>, const std::map<std::string, std::string>&, const Rect&);
  std::vector<std::string> labels_;
  std::vector<std::shared_ptr<InputLine>> fields_;
};

// The caller keeps the labels within MaxParameterFields of the screen height.
std::shared_ptr<ParametersDialog> NewParametersDialog(
    std::string title, std::vector<std::string> labels,
    const std::map<std::string, std::string>& values, const Rect& screen);

// How many fields a parameters dialog can show on a screen this high; at least one.
int MaxParameterFields(int screenHeight);

}  // namespace zg::ui
