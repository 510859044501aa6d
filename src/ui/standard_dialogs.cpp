#include "ui/standard_dialogs.hpp"

#include <algorithm>

#include "ui/draw.hpp"
#include "ui/label.hpp"
#include "ui/message_layout.hpp"
#include "ui/text_wrap.hpp"

namespace zg::ui {

namespace {

constexpr int labelWidth = 42;
constexpr int choiceDialogWidth = 44;
// The list starts three columns in and leaves three on its right.
constexpr int choiceListInset = 6;
constexpr int maxChoiceRows = 12;
// Rows a dialog needs around its content: frame, margins and the button row.
constexpr int dialogChrome = 6;
// A question has a blank row more above its buttons.
constexpr int confirmChrome = 7;

}  // namespace

void layoutCentred(Dialog& dialog, int width, int height, const Rect& screen) {
  // Nothing is clamped: a dialog of 40 columns on a 30-column screen starts at column -5.
  Rect r = Rect{0, 0, width, height}.CenteredIn(screen);
  dialog.Layout(r.X, r.Y, r.W, r.H);
}

std::shared_ptr<Button> addButton(Dialog& dialog, std::string label, int column, int row,
                                  bool isDefault, std::function<void()> action) {
  // Measured first, because the next line moves the label away.
  int width = ButtonWidth(label);
  auto button = Button::NewButton(std::move(label), std::move(action));
  button->Default = isDefault;
  return dialog.AddAt(button, column, row, width);
}

DialogWithList NewOutputDialog(std::string title, std::vector<std::string> lines, const Rect& screen) {
  // The minimum is applied last, so it wins over a small screen.
  int width = std::max(std::min(screen.W - screenMarginWidth, outputDialogMaxWidth), outputDialogMinWidth);
  int height = std::max(std::min(screen.H - screenMarginHeight, outputDialogMaxHeight), outputDialogMinHeight);
  auto d = Dialog::NewDialog(std::move(title));
  layoutCentred(*d, width, height, screen);
  auto list = d->AddAt(ListBox::NewListBox(std::move(lines)), 3, 2, width - 6, height - 6);
  const std::string close = "~C~lose";
  addButton(*d, close, (width - ButtonWidth(close)) / 2, height - 3, true, d->Closer(ResultOK));
  return {d, list};
}

std::shared_ptr<Dialog> NewMessageDialog(std::string title, std::string_view message,
                                         const Rect& screen) {
  MessageLayout layout = LayOutMessage(message, dialogChrome, screen);
  // Read before the layout is moved into AddMessage. Text starts at row 2, so three lines fill
  // rows 2 to 4, row 5 stays blank and OK goes on row 6.
  int width = layout.width, row = layout.rows + 3;
  auto d = Dialog::NewDialog(std::move(title));
  layoutCentred(*d, width, layout.height, screen);
  AddMessage(*d, std::move(layout));
  const std::string ok = "~O~K";
  addButton(*d, ok, (width - ButtonWidth(ok)) / 2, row, true, d->Closer(ResultOK));
  return d;
}

std::shared_ptr<Dialog> NewConfirmDialog(std::string title, std::string message, const Rect& screen) {
  // At 72 columns the shift is (72 - 48) / 2 = 12, which takes Yes from column 6 to 18.
  MessageLayout layout = LayOutMessage(message, confirmChrome, screen);
  // The buttons keep their places in the smallest dialog, moved to the middle of a wider one.
  int shift = (layout.width - smallDialogWidth) / 2, row = layout.rows + 4;
  auto d = Dialog::NewDialog(std::move(title));
  layoutCentred(*d, layout.width, layout.height, screen);
  AddMessage(*d, std::move(layout));
  addButton(*d, "~Y~es", 6 + shift, row, true, d->Closer(ResultOK));
  addButton(*d, "~N~o", 18 + shift, row, false, d->Closer(ResultNo));
  addButton(*d, "~C~ancel", 29 + shift, row, false, d->Closer(ResultCancel));
  return d;
}

DialogWithInput NewPromptDialog(std::string title, std::string label, std::string_view text,
                                const Rect& screen) {
  auto d = Dialog::NewDialog(std::move(title));
  layoutCentred(*d, smallDialogWidth, 8, screen);
  d->AddAt(Label::NewLabel(std::move(label)), 3, 2, labelWidth);
  auto input = d->AddAt(InputLine::NewInputLine(text), 3, 3, labelWidth);
  addButton(*d, "~O~K", 22, 5, true, d->Closer(ResultOK));
  addButton(*d, "~C~ancel", 32, 5, false, d->Closer(ResultCancel));
  return {d, input};
}

DialogWithList NewChoiceDialog(std::string title, std::vector<std::string> items, int selected,
                               const Rect& screen) {
  // As wide as its widest item and as tall as its items, up to the screen less a margin; the
  // list's last column is its scroll bar.
  int maxWidth = std::max(choiceDialogWidth, screen.W - screenMarginWidth);
  int widest = 0;
  for (const auto& item : items) widest = std::max(widest, TextCells(item, maxWidth));
  int width = std::clamp(widest + 1 + choiceListInset, choiceDialogWidth, maxWidth);
  int maxRows = std::max(maxChoiceRows, screen.H - screenMarginHeight - dialogChrome);
  int rows = std::min(static_cast<int>(items.size()), maxRows);
  auto d = Dialog::NewDialog(std::move(title));
  layoutCentred(*d, width, rows + dialogChrome, screen);
  auto list = d->AddAt(ListBox::NewListBox(std::move(items)), 3, 2, width - choiceListInset, rows);
  list->Select(selected);
  list->OnChoose = [close = d->Closer(ResultOK)](int) { close(); };
  // The buttons keep their places in the smallest dialog, moved to the middle of a wider one.
  int shift = (width - choiceDialogWidth) / 2;
  addButton(*d, "~O~K", 18 + shift, rows + 3, true, d->Closer(ResultOK));
  addButton(*d, "~C~ancel", 28 + shift, rows + 3, false, d->Closer(ResultCancel));
  return {d, list};
}

}  // namespace zg::ui
