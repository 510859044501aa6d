/*
 * Keeps the overlapping windows in one list, back to front, and derives the rest from that order:
 * numbers, the active window and the content focus are set afresh by renumber after each change to
 * the list. Keys go to the last window, while the mouse goes to the frontmost one under the
 * pointer, unless a drag holds it. Changing the desktop's bounds passes the windows through refit.
 */
#include "ui/desktop.hpp"

#include <algorithm>

#include "theme/theme.hpp"
#include "ui/draw.hpp"

namespace zg::ui {

namespace {

constexpr int cascadeStep = 2;

void setContentFocus(const Window& w, bool focused) {
  if (auto* f = dynamic_cast<Focusable*>(w.Content().get())) f->SetFocused(focused);
}

// Growth follows the area's right and bottom edges, then the size is clamped and the place pulled
// inside. From {0, 1, 80, 23} to {0, 1, 100, 30}, {60, 15, 20, 8} with both grow flags becomes
// {60, 15, 40, 15}. An area smaller than the minimum size wins over it, and an empty from, as
// before the first layout, adds no growth.
Rect refit(const Rect& b, const Rect& from, const Rect& to, std::uint8_t grow) {
  int width = b.W, height = b.H;
  if (!from.IsEmpty()) {
    if (grow & GrowRight) width += to.Right() - from.Right();
    if (grow & GrowBottom) height += to.Bottom() - from.Bottom();
  }
  width = std::min(std::max(width, MinWindowWidth), to.W);
  height = std::min(std::max(height, MinWindowHeight), to.H);
  return {std::max(to.X, std::min(b.X, to.Right() - width)),
          std::max(to.Y, std::min(b.Y, to.Bottom() - height)), width, height};
}

}  // namespace

void Desktop::renumber() {
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    windows_[i]->SetNumber(static_cast<int>(i) + 1);
    windows_[i]->SetActive(false);
    setContentFocus(*windows_[i], false);
  }
  if (!windows_.empty()) {
    windows_.back()->SetActive(true);
    setContentFocus(*windows_.back(), true);
  }
}

void Desktop::Add(const std::shared_ptr<Window>& w) {
  // The callback is stored in the window, so a shared pointer in it would keep the window alive
  // for good.
  std::weak_ptr<Window> weak = w;
  w->OnMaximize = [this, weak] {
    if (auto win = weak.lock()) ToggleMaximize(*win);
  };
  windows_.push_back(w);
  renumber();
}

bool Desktop::Remove(const std::shared_ptr<Window>& w) {
  auto it = std::find(windows_.begin(), windows_.end(), w);
  if (it == windows_.end()) return false;
  windows_.erase(it);
  renumber();
  return true;
}

bool Desktop::Focus(const std::shared_ptr<Window>& w) {
  if (!Remove(w)) return false;
  Add(w);
  return true;
}

void Desktop::Next() {
  if (windows_.size() < 2) return;
  std::rotate(windows_.begin(), windows_.end() - 1, windows_.end());
  renumber();
}

bool Desktop::FocusNumber(int n) {
  if (n < 1 || n > Count()) return false;
  // Passes a copy, as Focus erases the slot that a reference into windows_ would point at.
  return Focus(std::shared_ptr<Window>(windows_[static_cast<std::size_t>(n - 1)]));
}

std::shared_ptr<Window> Desktop::Active() const {
  return windows_.empty() ? nullptr : windows_.back();
}

void Desktop::ToggleMaximize(Window& w) {
  if (w.Maximized()) {
    w.Restore();
  } else {
    w.Maximize(bounds_);
  }
}

void Desktop::Tile() {
  int n = Count();
  if (n == 0) return;
  // Five windows need 3 columns and 2 rows, which makes cells of 26 × 11 in an 80 × 23 area.
  int columns = 1;
  while (columns * columns < n) ++columns;
  int rows = (n + columns - 1) / columns;
  int cellW = std::max(bounds_.W / columns, MinWindowWidth);
  int cellH = std::max(bounds_.H / rows, MinWindowHeight);
  for (int i = 0; i < n; ++i) {
    Window& w = *windows_[static_cast<std::size_t>(i)];
    w.Unmaximize();
    w.SetBounds({bounds_.X + cellW * (i % columns), bounds_.Y + cellH * (i / columns), cellW, cellH});
  }
}

void Desktop::Cascade() {
  for (int i = 0; i < Count(); ++i) {
    Window& w = *windows_[static_cast<std::size_t>(i)];
    int d = cascadeStep * i;
    w.Unmaximize();
    w.SetBounds({bounds_.X + d, bounds_.Y + d, std::max(bounds_.W - d - 2, MinWindowWidth),
                 std::max(bounds_.H - d - 2, MinWindowHeight)});
  }
}

void Desktop::SetBounds(const Rect& r) {
  if (r == bounds_) return;
  Rect from = bounds_;
  bounds_ = r;
  for (auto& w : windows_) {
    // The hidden restore rectangle is refitted too, so that a later Restore lands inside the new
    // area.
    if (w->Maximized()) w->SetRestoreBounds(refit(w->RestoreBounds(), from, r, w->GrowFlags()));
    w->SetBounds(refit(w->Bounds(), from, r, w->GrowFlags()));
  }
}

void Desktop::Draw(const Painter& painter, const theme::Theme& theme) {
  painter.Fill(painter.Size(), desktopPattern, theme.Style("desktop"));
  // Each window draws only what those above it leave showing: fifty stacked terminals cost
  // what the screen shows, not fifty windows' cells.
  Rect clip = painter.Clip();
  Cover cover(clip.Right(), clip.Bottom());
  // All windows are laid before the first is drawn, since the lowest must know what covers it.
  for (std::size_t i = 0; i < windows_.size(); ++i) cover.Lay(windows_[i]->Bounds(), static_cast<int>(i) + 1);
  for (std::size_t i = 0; i < windows_.size(); ++i) windows_[i]->Draw(painter.Under(cover, static_cast<int>(i) + 1), theme);
}

bool Desktop::HandleKey(const KeyEvent& key) {
  auto w = Active();
  return w && w->HandleKey(key);
}

bool Desktop::HandleMouse(const MouseEvent& e) {
  if (auto front = Active(); front && front->Dragging()) return front->HandleMouse(e);
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    if (!(*it)->Bounds().Contains(e.x, e.y)) continue;
    std::shared_ptr<Window> w = *it;  // Focus reorders the list under the iterator
    // Focus comes before the event, so a press acts on a window already in front; plain motion
    // leaves the order alone.
    if (e.buttons == ButtonPrimary) Focus(w);
    return w->HandleMouse(e);
  }
  return false;
}

}  // namespace zg::ui
