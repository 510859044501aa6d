#include "ui/status_bar.hpp"

#include <algorithm>

#include "platform/unicode.hpp"
#include "theme/theme.hpp"

namespace zg::ui {

int StatusItem::Width() const {
  return unicode::StringWidth(Key) + unicode::StringWidth(Label) + 3;
}

void StatusBar::Draw(const Painter& painter, const theme::Theme& theme) {
  Painter bar = painter.Sub(bounds_);
  int width = bounds_.W;
  Style plain = theme.Style("statusbar");
  bar.Clear(plain);

  int limit = width;
  if (!extra_.empty()) {
    std::u32string extra = unicode::Decode(extra_);
    int length = unicode::StringWidth(extra);
    // Right-aligned to end one column short of the edge; a text too wide for that starts at
    // the left edge and loses its tail.
    limit = std::max(width - length - 1, 0);
    bar.Text(limit, 0, std::u32string_view(extra).substr(0, unicode::FitWidth(extra, width - 2)),
             theme.Style("statusbar.hint"));
  }

  if (!message_.empty()) {
    bar.TextLimited(1, 0, limit - 1, message_, plain);
    return;
  }
  Style keyStyle = theme.Style("statusbar.key");
  int x = 1;
  for (const StatusItem& item : items_) {
    if (x + item.Width() > limit) break;
    x = bar.Text(x, 0, item.Key, keyStyle);
    x = bar.Text(x, 0, " " + item.Label + "  ", plain);
  }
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
