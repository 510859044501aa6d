/*
 * Shows the tree's rows with one selected, and turns keys and mouse events into moves, folder
 * toggles and file opens. The selection is an index into Tree::Rows, so whatever opens, closes or
 * rereads folders can leave it on another entry or past the end; select brings it back into range.
 * Scrolling is settled only in Draw, which fits the top row to the selection, and mouse hits are
 * worked out from that same top row.
 */
#include "filetree/view.hpp"

#include <algorithm>

#include "theme/theme.hpp"
#include "ui/draw.hpp"

namespace zg::filetree {

zg::Result<std::shared_ptr<View>> View::NewView(const std::string& root, Lister lister) {
  auto tree = Tree::New(root, std::move(lister));
  if (!tree) return Fail(tree.error());
  return std::make_shared<View>(std::move(*tree));
}

// With no rows the upper bound becomes 0 rather than -1, so the selection rests at 0. That is why
// code that uses the selected row first compares the index with rowCount().
void View::select(int index) { selected_ = std::clamp(index, 0, std::max(rowCount() - 1, 0)); }

void View::Refresh() {
  // The path is copied out before the tree is read again, since row positions may differ
  // afterwards and only the path can find the entry. With no rows it stays empty.
  std::string path = selected_ < rowCount() ? row(selected_).Node->Path() : std::string();
  tree_->Refresh();
  const auto& rows = tree_->Rows();
  auto same = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.Node->Path() == path; });
  select(same != rows.end() ? static_cast<int>(same - rows.begin()) : selected_);
}

void View::Choose() {
  if (selected_ >= rowCount()) return;
  Node* node = row(selected_).Node;
  if (node->IsDir()) {
    node->Toggle();
    // Closing a folder shortens the row list, so the index is clamped again.
    select(selected_);
  } else if (OnOpen) {
    OnOpen(node->Path());
  }
}

// A closed folder is opened with the selection left on it; a second press then moves to the next
// row, which is its first entry if it has one.
void View::right() {
  if (selected_ >= rowCount()) return;
  Node* node = row(selected_).Node;
  if (node->IsDir() && !node->Expanded()) {
    node->Expand();
  } else {
    select(selected_ + 1);
  }
}

void View::left() {
  if (selected_ >= rowCount()) return;
  Node* node = row(selected_).Node;
  if (node->IsDir() && node->Expanded()) {
    node->Collapse();
    select(selected_);
    return;
  }
  int depth = row(selected_).Depth;
  // In outline order the parent is the nearest earlier row of smaller depth. From depth 2, rows of
  // depth 2 or more are passed over until one of depth 1 or 0 turns up. Entries of the root have
  // no such row, and the selection stays.
  for (int i = selected_ - 1; i >= 0; --i) {
    if (row(i).Depth < depth) {
      selected_ = i;
      return;
    }
  }
}

bool View::HandleKey(const KeyEvent& key) {
  if (!focused_) return false;
  // At least one row, so paging still moves when the view has no height.
  int page = std::max(bounds_.H, 1);
  switch (key.key) {
    case Key::Up: select(selected_ - 1); break;
    case Key::Down: select(selected_ + 1); break;
    case Key::PgUp: select(selected_ - page); break;
    case Key::PgDn: select(selected_ + page); break;
    case Key::Home: select(0); break;
    case Key::End: select(rowCount() - 1); break;
    case Key::Enter: Choose(); break;
    case Key::CtrlR:
    case Key::F5: Refresh(); break;
    case Key::Right: right(); break;
    case Key::Left: left(); break;
    default: return false;
  }
  return true;
}

bool View::HandleMouse(const MouseEvent& e) {
  // The release may come from anywhere: the window passes it on wherever the pointer went.
  if (e.buttons == ButtonNone) pressed_ = false;
  if (!hit(e)) return false;
  if (e.buttons & ButtonPrimary) {
    // Only a fresh press chooses; dragging over the rows just moves the selection, so passing
    // back over the selected row opens nothing.
    bool press = !pressed_;
    pressed_ = true;
    // With the top row at 10 and the view starting at y 2, a press at y 5 means row 13. Presses
    // below the last row count as the last row, and an empty list gives -1.
    int target = std::min(top_ + (e.y - bounds_.Y), rowCount() - 1);
    if (target < 0) return true;
    if (press && target == selected_) {
      Choose();
    } else {
      select(target);
    }
  } else if (e.buttons & WheelUp) {
    select(selected_ - wheelStep);
  } else if (e.buttons & WheelDown) {
    select(selected_ + wheelStep);
  }
  return true;
}

void View::Draw(const ui::Painter& painter, const theme::Theme& theme) {
  ui::Painter p = painter.Sub(bounds_);
  int width = bounds_.W, height = bounds_.H;
  p.Clear(theme.Style("tree.text"));
  if (width <= 0 || height <= 0) return;

  int rows = rowCount();
  // The first two steps bring the selection into the window, the third keeps the window from
  // running past the end. With height 10, selection 25 and top 0, the top becomes 16; with only 20
  // rows and selection 5, a top of 15 drops to 5.
  top_ = std::min(top_, selected_);
  top_ = std::max(top_, selected_ - height + 1);
  top_ = std::clamp(top_, 0, std::max(0, rows - height));

  Style chosen = theme.Style(focused_ ? "tree.selected" : "tree.unfocused");
  for (int y = 0; y < height && top_ + y < rows; ++y) {
    int i = top_ + y;
    const Row& r = row(i);
    const Node& node = *r.Node;
    Style style = theme.Style(node.IsDir() ? "tree.directory" : "tree.text");
    if (i == selected_) {
      style = chosen;
      p.Fill({0, y, width, 1}, U' ', style);
    }
    std::string line(static_cast<std::size_t>(r.Depth) * 2, ' ');
    line += !node.IsDir() ? "  " : node.Expanded() ? "▼ " : "▶ ";
    line += node.Name();
    // The last column is left to the scroll bar.
    p.TextLimited(0, y, width - 1, line, style);
  }
  ui::DrawVScrollBar(p, width - 1, 0, height, top_, height, rows,
                     {theme.Style("scrollbar"), theme.Style("scrollbar.thumb")});
}

}  // namespace zg::filetree
