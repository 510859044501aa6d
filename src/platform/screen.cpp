/*
 * Keeps character cells in one row-major array and input events in a locked queue, and joins the
 * two into a screen held in memory. Drawing goes through Put and FillRow, which swap control
 * characters for visible ones and blank any half of a wide character that the write would orphan.
 * Posted events enter the queue, and the poll calls take them out in order until the screen is
 * finished. Only the queue takes a lock, so drawing and resizing the grid must not overlap between
 * threads.
 */
#include "platform/screen.hpp"

#include <algorithm>

#include "platform/unicode.hpp"

namespace zg {

char32_t VisibleRune(char32_t r) {
  // Tab, 0x09, becomes U+2409.
  if (r < 0x20) return 0x2400 + r;
  if (r == 0x7F) return 0x2421;
  if (r >= 0x80 && r < 0xA0) return unicode::ReplacementChar;
  return unicode::Visible(r);
}

void CellGrid::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  // A cell's index depends on the row width, so cells are copied one by one into a new array. At
  // still reads with the old width_, which therefore changes only after the copy.
  std::vector<Cell> next(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < std::min(height, height_); ++y) {
    for (int x = 0; x < std::min(width, width_); ++x) {
      next[static_cast<std::size_t>(y) * width + x] = At(x, y);
    }
  }
  cells_ = std::move(next);
  width_ = width;
  height_ = height;
}

void CellGrid::Fill(const Cell& c) { std::fill(cells_.begin(), cells_.end(), c); }

// Must run before the cell at (x, y) is overwritten, since that cell's width tells which neighbour
// to blank. With a wide character in columns 4 and 5, split(5, y) blanks column 4 and keeps its
// style.
void CellGrid::split(int x, int y) {
  Cell& c = At(x, y);
  if (c.width == 2 && x + 1 < width_) {
    At(x + 1, y) = Cell{U' ', c.style};
  } else if (c.width == 0 && x > 0) {
    At(x - 1, y) = Cell{U' ', At(x - 1, y).style};
  }
}

void CellGrid::Put(int x, int y, char32_t rune, const Style& style) {
  if (!Inside(x, y)) return;
  if (rune >= 0x20 && rune < 0x7F) {
    // Printable ASCII, most of what is drawn: one cell, as it is.
    if (At(x, y).width != 1) split(x, y);
    At(x, y) = Cell{rune, style};
    return;
  }
  rune = VisibleRune(rune);
  const bool wide = unicode::DisplayWidth(rune) == 2;
  if (wide && x + 1 == width_) rune = U' ';
  split(x, y);
  if (wide && x + 1 < width_) {
    // The second half may land on the start of another wide character: writing at 4 over one in
    // columns 5 and 6 must blank 6, or a continuation would be left without its character.
    split(x + 1, y);
    At(x, y) = Cell{rune, style, 2};
    At(x + 1, y) = Cell{U' ', style, 0};
  } else {
    At(x, y) = Cell{rune, style};
  }
}

void CellGrid::FillRow(int from, int to, int y, char32_t rune, const Style& style) {
  if (from >= to) return;
  rune = VisibleRune(rune);
  if (unicode::DisplayWidth(rune) == 2) rune = U' ';  // halves of wide characters would not tile
  // Only a wide character standing across either end of the run can be cut.
  split(from, y);
  split(to - 1, y);
  // The end is taken one past the last cell, because At(to, y) would index beyond the array at the
  // end of the bottom row.
  std::fill(&At(from, y), &At(to - 1, y) + 1, Cell{rune, style});
}

void CellGrid::Combine(int x, int y, char32_t mark) {
  if (!Inside(x, y) || unicode::DisplayWidth(mark) != 0) return;
  // Marks go on the first half, as Row skips continuation cells.
  if (At(x, y).Continuation() && x > 0) --x;
  At(x, y).AddMark(mark);
}

void CellGrid::Restyle(int x, int y, const Style& style) {
  if (Inside(x, y)) At(x, y).style = style;
}

void EventQueue::Post(Event e) {
  {
    std::lock_guard lock(mu_);
    if (closed_) return;
    events_.push_back(std::move(e));
  }
  cv_.notify_one();
}

std::optional<Event> EventQueue::Wait() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return closed_ || !events_.empty(); });
  // The wait ends with an empty queue only after Close.
  if (events_.empty()) return std::nullopt;
  Event e = std::move(events_.front());
  events_.pop_front();
  return e;
}

std::optional<Event> EventQueue::TryPop() {
  std::lock_guard lock(mu_);
  if (events_.empty()) return std::nullopt;
  Event e = std::move(events_.front());
  events_.pop_front();
  return e;
}

std::optional<Event> EventQueue::WaitFor(std::chrono::milliseconds wait) {
  std::unique_lock lock(mu_);
  cv_.wait_for(lock, wait, [&] { return closed_ || !events_.empty(); });
  if (events_.empty()) return std::nullopt;
  Event e = std::move(events_.front());
  events_.pop_front();
  return e;
}

std::size_t EventQueue::Size() const {
  std::lock_guard lock(mu_);
  return events_.size();
}

void EventQueue::Close() {
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    // Pending events are dropped, so waiters get nullopt at once.
    events_.clear();
  }
  cv_.notify_all();
}

bool EventQueue::Closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

void Screen::resizeCells(int width, int height) {
  cells_.Resize(std::min(width, MaxScreenWidth), std::min(height, MaxScreenHeight));
}

MemoryScreen::MemoryScreen(int width, int height) { resizeCells(width, height); }

Result<void> MemoryScreen::Init() { return {}; }

void MemoryScreen::ShowCursor(int x, int y) {
  cursorVisible_ = true;
  cursorX_ = x;
  cursorY_ = y;
}

void MemoryScreen::SetCursorStyle(CursorShape shape, Color color) {
  cursorShape_ = shape;
  cursorColor_ = color;
}

std::optional<Event> MemoryScreen::PollEvent() {
  if (finished_) return std::nullopt;
  return queue_.TryPop();
}

std::optional<Event> MemoryScreen::TryPollEvent(std::chrono::milliseconds wait) {
  if (finished_) return std::nullopt;
  return waits_ ? queue_.WaitFor(wait) : queue_.TryPop();
}

void MemoryScreen::Resize(int width, int height) {
  resizeCells(width, height);
  // The event carries the capped size: Resize(1200, 50) reports 1000 by 50.
  PostEvent(ResizeEvent{cells_.Width(), cells_.Height()});
}

void MemoryScreen::InjectText(std::u32string_view text) {
  for (char32_t r : text) InjectKey(KeyEvent::Char(r));
}

void MemoryScreen::InjectMouse(int x, int y, std::uint16_t buttons, std::uint8_t mods) {
  PostEvent(MouseEvent{x, y, buttons, mods});
}

std::u32string MemoryScreen::Row(int y, int x, int n) const {
  std::u32string out;
  if (y < 0 || y >= cells_.Height()) return out;
  // A negative x still counts towards n: x = -2 with n = 5 reads columns 0 to 2.
  int end = n < 0 ? cells_.Width() : std::min(cells_.Width(), x + n);
  for (int cx = std::max(x, 0); cx < end; ++cx) {
    const Cell& c = cells_.At(cx, y);
    if (c.Continuation()) continue;
    out.push_back(c.rune);
    for (char32_t m : c.MarkRunes()) {
      if (m != 0) out.push_back(m);
    }
  }
  return out;
}

std::string MemoryScreen::RowText(int y, int x, int n) const { return unicode::Encode(Row(y, x, n)); }

}  // namespace zg
