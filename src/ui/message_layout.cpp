#include "ui/message_layout.hpp"

#include <algorithm>

#include "ui/label.hpp"
#include "ui/list_box.hpp"
#include "ui/standard_dialogs.hpp"
#include "ui/text_wrap.hpp"

namespace zg::ui {

namespace {

// The text starts three columns in from either edge of the dialog.
constexpr int textInset = 6;

int count(const std::vector<std::string>& lines) { return static_cast<int>(lines.size()); }

}  // namespace

MessageLayout LayOutMessage(std::string_view message, int chromeRows, const Rect& screen) {
  const int maxText = std::max(smallDialogWidth, screen.W - screenMarginWidth) - textInset;
  const int maxRows = std::max(screen.H - screenMarginHeight - chromeRows, 1);
  TextExtent extent = MeasureText(message);
  // Wider than its widest word helps a message only while it has longer lines to unfold.
  int narrowest = std::clamp(extent.widestWord, smallDialogWidth - textInset, maxText);
  int widest = std::clamp(extent.widestLine, narrowest, maxText);

  MessageLayout layout;
  layout.textWidth = narrowest;
  layout.lines = WrapText(message, narrowest);
  if (count(layout.lines) > maxRows) {
    std::vector<std::string> lines = WrapText(message, widest);
    if (count(lines) > maxRows) {
      // A list's last column holds its scroll bar.
      layout.scrolls = true;
      layout.textWidth = std::min(widest + 1, maxText);
      layout.lines = WrapText(message, layout.textWidth - 1);
    } else {
      // The narrowest width at which the message fits: fewer lines the wider it is wrapped.
      int low = narrowest;
      layout.textWidth = widest;
      layout.lines = std::move(lines);
      while (layout.textWidth - low > 1) {
        int mid = low + (layout.textWidth - low) / 2;
        lines = WrapText(message, mid);
        if (count(lines) > maxRows) {
          low = mid;
        } else {
          layout.textWidth = mid;
          layout.lines = std::move(lines);
        }
      }
    }
  }
  layout.rows = layout.scrolls ? maxRows : count(layout.lines);
  layout.width = layout.textWidth + textInset;
  layout.height = layout.rows + chromeRows;
  return layout;
}

void AddMessage(Dialog& dialog, MessageLayout layout) {
  if (layout.scrolls) {
    dialog.AddAt(ListBox::NewListBox(std::move(layout.lines)), 3, 2, layout.textWidth, layout.rows);
    return;
  }
  for (int i = 0; i < layout.rows; ++i) {
    dialog.AddAt(Label::NewLabel(std::move(layout.lines[static_cast<std::size_t>(i)])), 3, 2 + i, layout.textWidth);
  }
}

}  // namespace zg::ui
