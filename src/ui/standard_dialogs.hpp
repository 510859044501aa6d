#pragma once
// The ready-made dialogs the application asks the user with: output, message, confirmation,
// prompt and choice. Each is centred in the screen rectangle it is given, and closes with
// ResultOK, ResultNo or ResultCancel by the button pressed.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/button.hpp"
#include "ui/dialog.hpp"
#include "ui/input_line.hpp"
#include "ui/list_box.hpp"

namespace zg::ui {

inline constexpr int smallDialogWidth = 48;
inline constexpr int outputDialogMinWidth = 40;
inline constexpr int outputDialogMaxWidth = 100;
inline constexpr int outputDialogMinHeight = 8;
inline constexpr int outputDialogMaxHeight = 24;

struct DialogWithList {
  std::shared_ptr<Dialog> dialog;
  std::shared_ptr<ListBox> list;
};

struct DialogWithInput {
  std::shared_ptr<Dialog> dialog;
  std::shared_ptr<InputLine> input;
};

// A list of lines with a Close button; the caller keeps the list to refill it.
DialogWithList NewOutputDialog(std::string title, std::vector<std::string> lines, const Rect& screen);
// The message, wrapped to fit (see LayOutMessage), and OK.
std::shared_ptr<Dialog> NewMessageDialog(std::string title, std::string_view message,
                                         const Rect& screen);
// The question, wrapped to fit as a message is, over Yes (ResultOK), No (ResultNo) and Cancel.
std::shared_ptr<Dialog> NewConfirmDialog(std::string title, std::string message, const Rect& screen);
// A label over one input field, with OK and Cancel.
DialogWithInput NewPromptDialog(std::string title, std::string label, std::string_view text,
                                const Rect& screen);
// A list as wide as its widest item and as tall as its items, up to the screen less a margin
// (at least 44 columns and, for a long list, twelve rows); choosing an item answers OK. The
// caller reads the list's selection afterwards.
DialogWithList NewChoiceDialog(std::string title, std::vector<std::string> items, int selected,
                               const Rect& screen);

// Shared by the dialog makers: size the dialog and centre it in the screen rectangle.
void layoutCentred(Dialog& dialog, int width, int height, const Rect& screen);
// A button as wide as its label needs, at (column, row) from the dialog's corner.
std::shared_ptr<Button> addButton(Dialog& dialog, std::string label, int column, int row,
                                  bool isDefault, std::function<void()> action);

}  // namespace zg::ui
