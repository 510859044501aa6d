/*
 * Keeps a selected row and a first visible row, and paints just the window between them and the
 * view's height. Keys and clicks move the selection and leave scrolling to Draw, which pulls the
 * window to the selection; the wheel moves the window and drags the selection along. Subclasses
 * supply the rows through virtual hooks.
 */
#include "dap/row_list.hpp"

#include <algorithm>

#include "ui/draw.hpp"

namespace zg::dap {

// With no rows the upper bound is raised from -1 to 0, so the selection rests at 0.
void RowList::Select(std::int64_t row) { selected_ = std::clamp<std::int64_t>(row, 0, std::max<std::int64_t>(0, rowCount() - 1)); }

void RowList::Draw(const ui::Painter& painter, const theme::Theme& theme) {
  ui::Painter p = painter.Sub(bounds_);
  Style text = theme.Style("tree.text");
  p.Clear(text);
  int width = bounds_.W, height = listHeight();
  if (width <= 0 || height <= 0) return;
  std::int64_t rows = rowCount();
  if (rows == 0) {
    p.TextLimited(1, 0, width - 1, emptyText(), text);
    return;
  }
  // The rows may have become fewer since the last draw.
  selected_ = std::clamp<std::int64_t>(selected_, 0, rows - 1);
  top_ = std::min(top_, selected_);
  // With height 10, top 3 and row 25 selected, top becomes 16 and the selection lands on the last
  // line.
  top_ = std::max(top_, selected_ - height + 1);
  top_ = std::clamp<std::int64_t>(top_, 0, std::max<std::int64_t>(0, rows - height));
  showing(top_, height);
  rows = rowCount();  // fetching may have found out more
  Style chosen = theme.Style(focused_ ? "tree.selected" : "tree.unfocused");
  for (int y = 0; y < height && top_ + y < rows; ++y) {
    std::int64_t row = top_ + y;
    bool selected = row == selected_;
    if (selected) p.Fill({0, y, width - 1, 1}, U' ', chosen);
    drawRow(p.Sub({bounds_.X, bounds_.Y + y, width - 1, 1}), row, selected ? chosen : text, selected, theme);
  }
  // The bar counts rows in ints; a tree of more rows than that shows its thumb in proportion.
  constexpr std::int64_t most = 1 << 30;
  // For 2^31 rows the scale is 0.5, so the bar is given 2^30 rows and half of top_, which fit an
  // int.
  double scale = rows > most ? static_cast<double>(most) / static_cast<double>(rows) : 1.0;
  ui::DrawVScrollBar(p, width - 1, 0, height, static_cast<int>(static_cast<double>(top_) * scale), height,
                     static_cast<int>(static_cast<double>(rows) * scale),
                     {theme.Style("scrollbar"), theme.Style("scrollbar.thumb")});
}

bool RowList::HandleKey(const KeyEvent& key) {
  if (!focused_) return false;
  if (rowKey(key)) return true;
  // One row less than the height, so a line of the old page stays in view.
  std::int64_t page = std::max(1, listHeight() - 1);
  switch (key.key) {
    case Key::Up: Select(selected_ - 1); return true;
    case Key::Down: Select(selected_ + 1); return true;
    case Key::PgUp: Select(selected_ - page); return true;
    case Key::PgDn: Select(selected_ + page); return true;
    case Key::Home: Select(0); return true;
    case Key::End: Select(rowCount() - 1); return true;
    case Key::Enter:
      if (rowCount() > 0) choose(selected_);
      return true;
    default: return false;
  }
}

bool RowList::HandleMouse(const MouseEvent& e) {
  if (!hit(e)) return false;
  int y = e.y - bounds_.Y;
  if (e.buttons & WheelUp) {
    top_ = std::max<std::int64_t>(0, top_ - wheelRows);
    // Draw scrolls back to a selection outside the window, which would undo the wheel. From top
    // 10, height 5 and row 14 selected, top becomes 7 and the selection 11.
    selected_ = std::clamp(selected_, top_, top_ + listHeight() - 1);
    return true;
  }
  if (e.buttons & WheelDown) {
    top_ = std::min(top_ + wheelRows, std::max<std::int64_t>(0, rowCount() - listHeight()));
    selected_ = std::clamp(selected_, top_, top_ + listHeight() - 1);
    // A window taller than the list reaches past the last row, so the selection is clamped to the
    // rows as well.
    Select(selected_);
    return true;
  }
  if (!e.Pressed(ButtonPrimary) || y >= listHeight()) return true;
  std::int64_t row = top_ + y;
  if (row >= rowCount()) return true;
  if (clicked(row, e.x - bounds_.X)) return true;
  if (row == selected_) {
    choose(row);
  } else {
    Select(row);
  }
  return true;
}

}  // namespace zg::dap
