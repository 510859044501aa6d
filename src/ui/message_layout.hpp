#pragma once
// The size of a dialog that shows a message: the smallest dialog's text width at least, then
// as many rows as the wrapped message needs, then wider, up to the screen less a margin. A
// message that still does not fit is shown in a list that scrolls.

#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog.hpp"
#include "ui/rect.hpp"

namespace zg::ui {

// What a dialog leaves free of the screen around itself.
inline constexpr int screenMarginWidth = 8;
inline constexpr int screenMarginHeight = 6;

struct MessageLayout {
  int width = 0;   // the dialog's
  int height = 0;  // the dialog's
  int textWidth = 0;  // the columns the text takes; in a list, its scroll bar's column too
  int rows = 0;       // the rows the text takes
  bool scrolls = false;  // the lines are in a list of rows rows
  std::vector<std::string> lines;
};

// The layout of a message shown from column 3 and row 2 of a dialog whose other parts (frame,
// gaps, buttons) take chromeRows rows.
MessageLayout LayOutMessage(std::string_view message, int chromeRows, const Rect& screen);

// Adds the message's labels, or its list, at (3, 2) of the dialog.
void AddMessage(Dialog& dialog, MessageLayout layout);

}  // namespace zg::ui
