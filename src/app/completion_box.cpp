/*
 * Holds the server's candidates once in items_ and narrows them by index: matches_ lists positions
 * in items_, while selected_ and top_ count rows of matches_. Show comes first, since it fills the
 * list and sets the bounds; SetPrefix then filters the same candidates again, keys and mouse move
 * the selection, and Draw paints the rows from top_ on. Accept copies the selected item out, hides
 * the box and calls OnAccept. Hiding drops the candidates, so a hidden box returns only through a
 * new Show.
 */
#include "app/completion_box.hpp"

#include <algorithm>

#include "platform/unicode.hpp"
#include "theme/theme.hpp"
#include "ui/draw.hpp"

namespace zg::app {

namespace {

std::u32string kindLabel(const lsp::CompletionItem& item) {
  return unicode::Decode(lsp::String(item.Kind));
}

}  // namespace

std::u32string completionEntryText(const lsp::CompletionItem& item) {
  std::u32string text = unicode::Decode(item.Label);
  if (item.Kind != 0) text += U"  " + kindLabel(item);
  return text;
}

void CompletionBox::Show(std::vector<lsp::CompletionItem> items, std::string prefix, int cursorX, int cursorY,
                         const ui::Rect& screen) {
  items_ = std::move(items);
  prefix_ = std::move(prefix);
  // Both count rows of matches_, which refilter is about to rebuild, so old values could point
  // past its end.
  selected_ = top_ = 0;
  refilter();
  if (matches_.empty()) {
    Hide();
    return;
  }
  visible_ = true;
  placeUnder(cursorX, cursorY, screen);
}

void CompletionBox::SetPrefix(std::string prefix) {
  if (!visible_) return;
  prefix_ = std::move(prefix);
  selected_ = top_ = 0;
  refilter();
  // While something still matches, the bounds stay as Show placed them; only the rows inside
  // change.
  if (matches_.empty()) Hide();
}

void CompletionBox::Hide() {
  visible_ = false;
  items_.clear();
  matches_.clear();
  prefix_.clear();
}

void CompletionBox::refilter() {
  matches_.clear();
  // Both sides are lowered, so case does not matter; an empty prefix lets every item pass.
  std::string prefix = unicode::ToLower(prefix_);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (unicode::ToLower(items_[i].Label).starts_with(prefix)) matches_.push_back(static_cast<int>(i));
  }
}

void CompletionBox::placeUnder(int cursorX, int cursorY, const ui::Rect& screen) {
  int widest = 0;
  for (int m : matches_) {
    widest = std::max(widest, unicode::StringWidth(completionEntryText(items_[static_cast<std::size_t>(m)])));
  }
  // A widest entry of 30 cells gives 34; one of 10 is raised to 24 and one of 70 cut to 60.
  int width = std::clamp(widest + 4, completionMinWidth, completionMaxWidth);
  // Labels sit one cell inside the frame, so they begin in the cursor's column. Near the right
  // edge the box slides left, but not past the screen's left side.
  int x = std::max(std::min(screen.Right() - width, cursorX - 1), screen.X);
  int rows = std::min(Count(), completionMaxRows);
  int height = rows + 2;
  // Below, the box ends just before cursorY + rows + 3. With 8 rows, the cursor on row 20 and a
  // bottom of 24, that is 31, so it goes above: y = 10 and its last line is row 19, clear of the
  // cursor.
  int y = cursorY + rows + 3 <= screen.Bottom() ? cursorY + 1 : cursorY - rows - 2;
  y = std::max(std::min(y, screen.Bottom() - height), screen.Y);
  bounds_ = {x, y, width, height};
}

void CompletionBox::Accept() {
  std::optional<lsp::CompletionItem> taken;
  if (visible_ && selected_ >= 0 && selected_ < Count()) {
    // A copy, because Hide clears items_ before the callback runs.
    taken = items_[static_cast<std::size_t>(matches_[static_cast<std::size_t>(selected_)])];
  }
  Hide();
  if (taken && OnAccept) OnAccept(*taken);
}

void CompletionBox::move(int step) {
  if (matches_.empty()) return;
  selected_ = std::clamp(selected_ + step, 0, Count() - 1);
  top_ = std::min(top_, selected_);
  // The box keeps the height it was shown with while the list narrows and widens again, so
  // it may show fewer rows than there are matches and than a page.
  int shown = std::min(Count(), bounds_.H - 2);
  // Scrolls just far enough to make the selection the last row shown: selected 8 with 3 rows shown
  // gives top 6.
  if (selected_ >= top_ + shown) top_ = selected_ - shown + 1;
}

bool CompletionBox::HandleKey(const KeyEvent& key) {
  if (!visible_) return false;
  switch (key.key) {
    case Key::Tab:
    case Key::Enter: Accept(); return true;
    case Key::Esc: Hide(); return true;
    case Key::Up: move(-1); return true;
    case Key::Down: move(1); return true;
    case Key::PgUp: move(-completionMaxRows); return true;
    case Key::PgDn: move(completionMaxRows); return true;
    // Other keys are left unhandled and the box stays open, so typing can go on.
    default: return false;
  }
}

bool CompletionBox::HandleMouse(const MouseEvent& event) {
  if (!visible_) return false;
  if (!hit(event)) {
    // A press outside closes the box, yet is still reported as unhandled.
    if (event.Pressed(ButtonPrimary)) Hide();
    return false;
  }
  int row = event.y - bounds_.Y - 1 + top_;
  if (row >= 0 && row < Count()) {
    selected_ = row;
    if (event.Pressed(ButtonPrimary)) Accept();
  }
  return true;
}

void CompletionBox::Draw(const ui::Painter& painter, const theme::Theme& theme) {
  if (!visible_) return;
  ui::DrawShadow(painter, bounds_.Move(-painter.OriginX(), -painter.OriginY()), theme.Style("shadow"));
  ui::Painter p = painter.Sub(bounds_);
  Style item = theme.Style("completion.item"), selected = theme.Style("completion.selected");
  Style detail = theme.Style("completion.detail");
  p.Clear(item);
  ui::DrawFrame(p, {0, 0, bounds_.W, bounds_.H}, ui::FrameSingle, theme.Style("completion.frame"));
  int rows = std::min(Count() - top_, bounds_.H - 2);
  for (int r = 0; r < rows; ++r) {
    int index = top_ + r;
    const lsp::CompletionItem& it = items_[static_cast<std::size_t>(matches_[static_cast<std::size_t>(index)])];
    Style style = index == selected_ ? selected : item;
    p.Fill({1, r + 1, bounds_.W - 2, 1}, U' ', style);
    std::u32string label = unicode::Decode(it.Label);
    int end = p.Text(1, r + 1, std::u32string_view(label).substr(0, unicode::FitWidth(label, bounds_.W - 2)), style);
    if (it.Kind == 0) continue;
    std::u32string tag = U" " + kindLabel(it);
    int start = bounds_.W - 1 - unicode::StringWidth(tag);
    // The kind is right-aligned inside the frame and left out when the label reaches into its
    // cells.
    if (start >= end) p.Text(start, r + 1, tag, detail);
  }
}

}  // namespace zg::app
