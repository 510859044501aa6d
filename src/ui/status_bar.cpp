#include "ui/status_bar.hpp"

#include <algorithm>

#include "platform/unicode.hpp"
#include "theme/theme.hpp"

namespace zg::ui {

int StatusItem::Width() const {
  return unicode::StringWidth(Key) + unicode::StringWidth(Label) + 3;
}

namespace {

// Between the head and the note.
constexpr std::u32string_view noteGap = U"  ";

}  // namespace

std::string StatusBar::Extra() const {
  if (head_.empty() || note_.empty()) return head_ + note_;
  return head_ + unicode::Encode(noteGap) + note_;
}

int StatusBar::drawLeft(const Painter& bar, const theme::Theme& theme, int limit) const {
  Style plain = theme.Style("statusbar");
  if (!message_.empty()) return std::min(bar.TextLimited(1, 0, limit - 1, message_, plain) + 2, limit);
  Style keyStyle = theme.Style("statusbar.key");
  int x = 1;
  for (const StatusItem& item : items_) {
    // The last of an item's two trailing blanks may be where the right-hand text begins.
    if (x + item.Width() - 1 > limit) break;
    x = bar.Text(x, 0, item.Key, keyStyle);
    x = bar.Text(x, 0, " " + item.Label + "  ", plain);
  }
  return x;
}

void StatusBar::Draw(const Painter& painter, const theme::Theme& theme) {
  Painter bar = painter.Sub(bounds_);
  int width = bounds_.W;
  bar.Clear(theme.Style("statusbar"));

  // The head keeps its room at the right, ending one column short of the edge; the hints or
  // the message take what they need of the rest, and the note what they leave.
  std::u32string head = unicode::Decode(head_);
  int headCells = unicode::StringWidth(head);
  int end = drawLeft(bar, theme, head.empty() && note_.empty() ? width : width - headCells - 1);
  std::u32string right = head;
  if (!note_.empty()) {
    std::u32string note = unicode::Decode(note_);
    std::u32string_view gap = head.empty() ? U"" : noteGap;
    int room = width - 1 - end - headCells - static_cast<int>(gap.size());
    // A note cut to less than a character and "…" says nothing.
    if (unicode::StringWidth(note) <= room) {
      right += std::u32string(gap) + note;
    } else if (room >= 2) {
      right += std::u32string(gap) + note.substr(0, unicode::FitWidth(note, room - 1)) + U"…";
    }
  }
  // A head too wide for the bar starts at its left edge and loses its tail.
  int length = unicode::StringWidth(right);
  bar.Text(std::max(width - length - 1, 0), 0, std::u32string_view(right).substr(0, unicode::FitWidth(right, width - 2)),
           theme.Style("statusbar.hint"));
}

bool StatusBar::HandleMouse(const MouseEvent& e) {
  if (!bounds_.Contains(e.x, e.y)) return false;
  if (!e.Pressed(ButtonPrimary) || !message_.empty()) return true;
  // Items keep their places whether or not they were drawn.
  int x = bounds_.X + 1;
  for (const StatusItem& item : items_) {
    int width = item.Width();
    if (e.x >= x && e.x < x + width) {
      if (item.Action) {
        auto action = item.Action;  // the action may replace the items
        action();
      }
      break;
    }
    x += width;
  }
  return true;
}

}  // namespace zg::ui
