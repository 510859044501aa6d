/*
 * Turns keys and mouse events into moves of one selected index over a list of strings, and reports
 * moves and choices through callbacks. The handlers do not scroll; Draw adjusts top_ just enough
 * to keep the selected row visible, and mouse rows are mapped to items through that same top_.
 */
#include "ui/list_box.hpp"

#include <algorithm>

#include "theme/theme.hpp"
#include "ui/draw.hpp"

namespace zg::ui {

void ListBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  top_ = 0;
  // OnSelect hears of this only when the old index was not 0, since Select skips an unchanged
  // index.
  Select(0);
}

int ListBox::Selected() const { return items_.empty() ? -1 : selected_; }

std::string ListBox::SelectedItem() const {
  return items_.empty() ? std::string() : items_[static_cast<std::size_t>(selected_)];
}

void ListBox::Select(int index) {
  if (items_.empty()) {
    selected_ = 0;
    return;
  }
  index = std::clamp(index, 0, count() - 1);
  if (index == selected_) return;
  selected_ = index;
  if (OnSelect) OnSelect(index);
}

void ListBox::Choose() {
  if (OnChoose && !items_.empty()) OnChoose(selected_);
}

void ListBox::Draw(const Painter& painter, const theme::Theme& theme) {
  Painter p = painter.Sub(bounds_);
  int width = bounds_.W, height = bounds_.H;
  Style style = theme.Style("list");
  p.Clear(style);
  if (height <= 0) return;
  top_ = std::min(top_, selected_);
  // With 4 rows and item 5 selected, a top_ of 0 becomes 5 - 4 + 1 = 2, which puts the selection
  // on the last row.
  if (selected_ >= top_ + height) top_ = selected_ - height + 1;
  top_ = std::clamp(top_, 0, std::max(count() - height, 0));

  Style chosen = theme.Style(focused_ ? "list.selected" : "list.unfocused");
  for (int row = 0; row < height && top_ + row < count(); ++row) {
    int i = top_ + row;
    Style s = style;
    if (i == selected_) {
      s = chosen;
      // Fills the row behind short items too; the last column is left to the scroll bar.
      p.Fill({0, row, width - 1, 1}, U' ', s);
    }
    p.TextLimited(0, row, width - 1, items_[static_cast<std::size_t>(i)], s);
  }
  DrawVScrollBar(p, width - 1, 0, height, top_, height, count(),
                 {theme.Style("scrollbar"), theme.Style("scrollbar.thumb")});
}

bool ListBox::HandleKey(const KeyEvent& key) {
  if (!focused_) return false;
  // At least 1, so that paging still moves in a list without height.
  int page = std::max(bounds_.H, 1);
  switch (key.key) {
    case Key::Enter:
      // A list that nobody chooses from leaves Enter to the dialog's default button.
      if (!OnChoose) return false;
      Choose();
      return true;
    case Key::Up:
      Select(selected_ - 1);
      return true;
    case Key::Down:
      Select(selected_ + 1);
      return true;
    case Key::PgUp:
      Select(selected_ - page);
      return true;
    case Key::PgDn:
      Select(selected_ + page);
      return true;
    case Key::Home:
      Select(0);
      return true;
    case Key::End:
      Select(count() - 1);
      return true;
    default:
      return false;
  }
}

bool ListBox::HandleMouse(const MouseEvent& e) {
  if (!hit(e)) return false;
  if (e.buttons == ButtonPrimary) {
    // Choosing may replace the items (a file dialog entering a directory), so the target,
    // already selected, is not selected again afterwards.
    int target = top_ + (e.y - bounds_.Y);
    // A drag does not choose; it goes to Select, which ignores the same index and clamps a target
    // below the last item.
    if (!items_.empty() && target == selected_ && !e.drag) {
      Choose();
    } else {
      Select(target);
    }
  } else if (e.buttons & WheelUp) {
    Select(selected_ - 1);
  } else if (e.buttons & WheelDown) {
    Select(selected_ + 1);
  }
  return true;
}

}  // namespace zg::ui
