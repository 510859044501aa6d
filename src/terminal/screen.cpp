/*
 * Carries out the operations on the screen: text goes into the row under the cursor in the current
 * style, and a line feed on the region's bottom row scrolls, which may copy rows into the
 * scrollback. Filling the last column does not wrap at once; wrapPending_ is set, the cursor stays
 * there, and the next character wraps first, so a line that fits exactly costs no extra row.
 * Cursor movements and edits clear that flag. The cursor and the region are kept inside the grid
 * throughout, and the row and cell arithmetic relies on it.
 */
#include "terminal/screen.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "platform/unicode.hpp"

namespace zg::terminal {
namespace {

// Every count and position from outside is reduced to the screen before any arithmetic, so
// neither huge nor negative values can overflow or drive a long loop.
int clampTo(std::int64_t v, int lo, int hi) { return static_cast<int>(std::clamp<std::int64_t>(v, lo, hi)); }

}  // namespace

// Starts with row r in storage r. Scrolling later changes only order_ and start_, while the lines
// stay where they are in rows_.
Screen::Grid::Grid(int width, int height, Style fill) : order_(static_cast<std::size_t>(height)) {
  rows_.reserve(static_cast<std::size_t>(height));
  for (int r = 0; r < height; ++r) rows_.emplace_back(width, fill);
  std::iota(order_.begin(), order_.end(), 0);
}

// Turns the index without changing what is shown: with start_ 1, the order 0 1 2 3 becomes 1 2 3 0
// and start_ becomes 0, so row 0 is still storage 1.
void Screen::Grid::straighten() {
  std::rotate(order_.begin(), order_.begin() + start_, order_.end());
  start_ = 0;
}

void Screen::Grid::RotateUp(int first, int last, int n) {
  // For the whole screen, moving the ring's start is enough. With height 4, start_ 3 and n 2 the
  // new start is 5 - 4 = 1. A turn by the full height changes nothing and is taken as 0.
  if (first == 0 && last == Height() - 1) {
    start_ = static_cast<int>(slot(n == Height() ? 0 : n));
    return;
  }
  // A part of the rows must lie in one piece in order_ before it can be rotated. Rows 1 to 3 moved
  // up by one turn 0 1 2 3 into 0 2 3 1.
  straighten();
  std::rotate(order_.begin() + first, order_.begin() + first + n, order_.begin() + last + 1);
}

void Screen::Grid::RotateDown(int first, int last, int n) {
  if (first == 0 && last == Height() - 1) {
    // Row Height() - n becomes the top row: with height 5, n 2 and start_ 0 the ring now starts at
    // 3.
    start_ = static_cast<int>(slot(n == Height() ? 0 : Height() - n));
    return;
  }
  straighten();
  std::rotate(order_.begin() + first, order_.begin() + last + 1 - n, order_.begin() + last + 1);
}

// Takes the surviving rows in the order they are shown, so the new storage is straight and the
// index can start afresh. Going from 5 rows to 3 with skip 1 keeps old rows 1, 2 and 3.
void Screen::Grid::Reshape(int width, int height, int skip, Style fill) {
  std::vector<Line> rows;
  rows.reserve(static_cast<std::size_t>(height));
  for (int r = 0; r < height; ++r) {
    if (r + skip < Height()) {
      rows.push_back(std::move(At(r + skip)));
      rows.back().Remake(width, fill);
    } else {
      rows.emplace_back(width, fill);
    }
  }
  rows_ = std::move(rows);
  order_.resize(static_cast<std::size_t>(height));
  std::iota(order_.begin(), order_.end(), 0);
  start_ = 0;
}

// grid_ and bottom_ are built from width_ and height_, not from the arguments, so they get the
// corrected sizes; this relies on the two being declared first.
Screen::Screen(int width, int height, int maxScrollback)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      grid_(width_, height_, Style{}),
      maxScrollback_(std::max(maxScrollback, 0)),
      bottom_(height_ - 1) {}

int Screen::ScrollbackLen() const { return alternate_ ? 0 : static_cast<int>(history_.size()); }

const Line& Screen::ScrollbackLine(int i) const {
  return history_[(historyStart_ + static_cast<std::size_t>(i)) % history_.size()];
}

// Callers check historyKept() first: with a limit of 0 there would be no oldest line to overwrite.
void Screen::pushScrollback(const Line& line) {
  if (history_.size() < static_cast<std::size_t>(maxScrollback_)) {
    history_.push_back(line);
    return;
  }
  history_[historyStart_] = line;
  if (++historyStart_ == history_.size()) historyStart_ = 0;
}

void Screen::clampCursor() {
  cursor_.Row = std::clamp(cursor_.Row, 0, height_ - 1);
  cursor_.Col = std::clamp(cursor_.Col, 0, width_ - 1);
}

void Screen::wholeRegion() {
  top_ = 0;
  bottom_ = height_ - 1;
}

void Screen::WriteRune(char32_t r) {
  int w = unicode::DisplayWidth(r);
  if (w == 0) {
    // A mark joins the character before the cursor, or the one in the last column when a
    // wrap is pending; with nothing before it, it is dropped.
    int col = wrapPending_ ? cursor_.Col : cursor_.Col - 1;
    if (col >= 0) row(cursor_.Row).Combine(col, r);
    return;
  }
  // The wrap put off by the last character happens here, before the width test below, which needs
  // the final column.
  if (wrapPending_ && autoWrap_) {
    cursor_.Col = 0;
    LineFeed();
  }
  wrapPending_ = false;
  if (w == 2 && cursor_.Col == width_ - 1) {
    if (autoWrap_ && width_ > 1) {
      // No room for both halves: the character goes to the start of the next line.
      cursor_.Col = 0;
      LineFeed();
    } else {
      // Half a wide character cannot stand alone, so a blank of width 1 takes its place. On a
      // screen one column wide the next line would have no more room, so wrapping is not tried.
      r = U' ';
      w = 1;
    }
  }
  row(cursor_.Row).Put(cursor_.Col, Cell{r, style_, static_cast<std::uint8_t>(w)});
  // On 6 columns a wide character at column 4 reaches 6, so the cursor rests on column 5 with a
  // wrap pending.
  if (cursor_.Col + w >= width_) {
    cursor_.Col = width_ - 1;
    wrapPending_ = true;
  } else {
    cursor_.Col += w;
  }
}

// Writes one run per row. On 10 columns with the cursor at 8, five bytes go out as two, a wrap,
// and three.
void Screen::WriteASCII(std::string_view text) {
  while (!text.empty()) {
    if (wrapPending_ && autoWrap_) {
      cursor_.Col = 0;
      LineFeed();
    }
    wrapPending_ = false;
    Line& line = row(cursor_.Row);
    // At least 1, since the cursor is never past the last column, so every pass takes a byte and
    // the loop ends.
    int room = width_ - cursor_.Col;
    int count = static_cast<int>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(room)));
    if (!autoWrap_ && text.size() > static_cast<std::size_t>(room)) {
      // Without wrapping, everything past the last column lands on it: the last byte stays.
      line.PutASCII(cursor_.Col, text.data(), count - 1, style_);
      line.Put(width_ - 1, Cell{static_cast<char32_t>(text.back()), style_});
      cursor_.Col = width_ - 1;
      wrapPending_ = true;
      return;
    }
    line.PutASCII(cursor_.Col, text.data(), count, style_);
    text.remove_prefix(static_cast<std::size_t>(count));
    cursor_.Col += count;
    if (cursor_.Col == width_) {
      cursor_.Col = width_ - 1;
      wrapPending_ = true;
    }
  }
}

void Screen::LineFeed() {
  wrapPending_ = false;
  // Scrolls only from the region's bottom row. Below the region the cursor moves down and stops at
  // the last row without scrolling.
  if (cursor_.Row == bottom_) {
    ScrollUp(1);
  } else if (cursor_.Row < height_ - 1) {
    ++cursor_.Row;
  }
}

void Screen::ReverseLineFeed() {
  wrapPending_ = false;
  if (cursor_.Row == top_) {
    ScrollDown(1);
  } else if (cursor_.Row > 0) {
    --cursor_.Row;
  }
}

void Screen::CarriageReturn() {
  cursor_.Col = 0;
  wrapPending_ = false;
}

void Screen::Backspace() {
  wrapPending_ = false;
  if (cursor_.Col > 0) --cursor_.Col;
}

void Screen::Tab() {
  wrapPending_ = false;
  // From column 3 the next stop is 8; from 8 it is 16, which a screen of 10 columns cuts to 9.
  cursor_.Col = std::min((cursor_.Col / TabWidth + 1) * TabWidth, width_ - 1);
}

void Screen::MoveTo(int row, int col) {
  cursor_.Row = clampTo(row, 0, height_ - 1);
  cursor_.Col = clampTo(col, 0, width_ - 1);
  wrapPending_ = false;
}

void Screen::MoveBy(int rows, int cols) {
  // The sum is made in 64 bits, so a count near the limit of int cannot overflow before it is
  // clamped.
  cursor_.Row = clampTo(std::int64_t{cursor_.Row} + rows, 0, height_ - 1);
  cursor_.Col = clampTo(std::int64_t{cursor_.Col} + cols, 0, width_ - 1);
  wrapPending_ = false;
}

void Screen::ScrollUp(int n) {
  n = clampTo(n, 0, bottom_ - top_ + 1);
  if (n == 0) return;
  bool keep = historyKept();
  // Goes from the top down so that the oldest line enters the scrollback first. Each line is
  // copied before it is cleared, and the rotation then brings the cleared rows to the bottom of
  // the region.
  for (int r = top_; r < top_ + n; ++r) {
    Line& line = row(r);
    if (keep) pushScrollback(line);
    line.Reset(width_, style_);
  }
  grid_.RotateUp(top_, bottom_, n);
}

void Screen::ScrollDown(int n) {
  n = clampTo(n, 0, bottom_ - top_ + 1);
  if (n == 0) return;
  // The rows about to fall off the bottom are cleared first and then turned to the top; nothing
  // goes to the scrollback.
  for (int r = bottom_ - n + 1; r <= bottom_; ++r) row(r).Reset(width_, style_);
  grid_.RotateDown(top_, bottom_, n);
}

void Screen::InsertLines(int n) {
  if (cursor_.Row < top_ || cursor_.Row > bottom_) return;
  // Zero and negative counts mean one. With a, b, c and a blank row and the cursor on b, one
  // insertion clears the last row and turns it into place, giving a, blank, b, c.
  n = clampTo(n <= 0 ? 1 : n, 1, bottom_ - cursor_.Row + 1);
  for (int r = bottom_ - n + 1; r <= bottom_; ++r) row(r).Reset(width_, style_);
  grid_.RotateDown(cursor_.Row, bottom_, n);
  wrapPending_ = false;
}

// Works on the rows from the cursor to the region's bottom and, unlike ScrollUp, keeps none of
// them in the scrollback.
void Screen::DeleteLines(int n) {
  if (cursor_.Row < top_ || cursor_.Row > bottom_) return;
  n = clampTo(n <= 0 ? 1 : n, 1, bottom_ - cursor_.Row + 1);
  for (int r = cursor_.Row; r < cursor_.Row + n; ++r) row(r).Reset(width_, style_);
  grid_.RotateUp(cursor_.Row, bottom_, n);
  wrapPending_ = false;
}

void Screen::InsertChars(int n) {
  // The cursor is inside the row, so the upper bound is at least 1.
  n = clampTo(n <= 0 ? 1 : n, 1, width_ - cursor_.Col);
  row(cursor_.Row).Insert(cursor_.Col, n, style_);
  wrapPending_ = false;
}

void Screen::DeleteChars(int n) {
  n = clampTo(n <= 0 ? 1 : n, 1, width_ - cursor_.Col);
  row(cursor_.Row).Delete(cursor_.Col, n, style_);
  wrapPending_ = false;
}

void Screen::EraseChars(int n) {
  n = clampTo(n <= 0 ? 1 : n, 1, width_ - cursor_.Col);
  row(cursor_.Row).Erase(cursor_.Col, cursor_.Col + n, style_);
  wrapPending_ = false;
}

// The cursor stays where it is, and its own cell is erased in both directions, hence the + 1 when
// erasing to the start.
void Screen::EraseDisplay(int mode) {
  wrapPending_ = false;
  switch (mode) {
    case EraseToEnd:
      row(cursor_.Row).Erase(cursor_.Col, width_, style_);
      for (int r = cursor_.Row + 1; r < height_; ++r) row(r).Reset(width_, style_);
      break;
    case EraseToStart:
      for (int r = 0; r < cursor_.Row; ++r) row(r).Reset(width_, style_);
      row(cursor_.Row).Erase(0, cursor_.Col + 1, style_);
      break;
    case EraseAll:
      for (int r = 0; r < height_; ++r) row(r).Reset(width_, style_);
      break;
    default:
      break;
  }
}

void Screen::EraseLine(int mode) {
  wrapPending_ = false;
  switch (mode) {
    case EraseToEnd: row(cursor_.Row).Erase(cursor_.Col, width_, style_); break;
    case EraseToStart: row(cursor_.Row).Erase(0, cursor_.Col + 1, style_); break;
    case EraseAll: row(cursor_.Row).Reset(width_, style_); break;
    default: break;
  }
}

void Screen::SetScrollRegion(int top, int bottom) {
  std::int64_t first = top != 0 ? top : 1;
  std::int64_t last = bottom != 0 ? bottom : height_;
  int newTop = clampTo(first - 1, 0, height_ - 1);
  // A bottom row that is not below the top is replaced by the last row: 3 and 2 on four rows give
  // rows 2 to 3, counted from 0.
  int newBottom = clampTo(last - 1 > newTop ? last - 1 : height_ - 1, 0, height_ - 1);
  // A region needs two rows; otherwise the old region and the cursor are left alone.
  if (newTop >= newBottom) return;
  top_ = newTop;
  bottom_ = newBottom;
  MoveTo(0, 0);
}

void Screen::SaveCursor() {
  savedCursor_ = cursor_;
  savedStyle_ = style_;
}

void Screen::RestoreCursor() {
  // The screen may have shrunk since the save, and Resize leaves the saved position as it was.
  cursor_.Row = std::min(savedCursor_.Row, height_ - 1);
  cursor_.Col = std::min(savedCursor_.Col, width_ - 1);
  style_ = savedStyle_;
  wrapPending_ = false;
}

void Screen::SetAutoWrap(bool on) {
  autoWrap_ = on;
  wrapPending_ = false;
}

void Screen::UseAlternate(bool on) {
  // Entering twice would overwrite the stored main grid with the alternate one, and leaving twice
  // would read an empty primaryLines_.
  if (on == alternate_) return;
  if (on) {
    primaryLines_.emplace(std::move(grid_));
    primaryCursor_ = cursor_;
    primaryStyle_ = style_;
    grid_ = Grid(width_, height_, style_);
    cursor_ = Cursor{};
  } else {
    grid_ = std::move(*primaryLines_);
    primaryLines_.reset();
    cursor_ = primaryCursor_;
    style_ = primaryStyle_;
    clampCursor();
  }
  alternate_ = on;
  // The region is not stored with either screen, so both switches set it back to the full height.
  wholeRegion();
  wrapPending_ = false;
}

void Screen::Reset() {
  alternate_ = false;
  primaryLines_.reset();
  // Set before the new grid is made, so that its blanks have the default style.
  style_ = savedStyle_ = Style{};
  grid_ = Grid(width_, height_, style_);
  history_.clear();
  historyStart_ = 0;
  cursor_ = savedCursor_ = Cursor{};
  cursorVisible_ = true;
  autoWrap_ = true;
  applicationCursor_ = false;
  bracketedPaste_ = false;
  wrapPending_ = false;
  wholeRegion();
}

void Screen::Resize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == width_ && height == height_) return;
  // Shrinking cuts rows from the bottom first and from the top only as far as needed to keep
  // the cursor's row on the screen.
  int drop = std::min(std::max(0, height_ - height), std::max(0, cursor_.Row - height + 1));
  bool keep = historyKept();
  for (int r = 0; r < drop && keep; ++r) {
    Line& line = row(r);
    // The line gets the new width before it is copied. This loop must run before Reshape, which
    // leaves out the dropped rows.
    line.Remake(width, style_);
    pushScrollback(line);
  }
  grid_.Reshape(width, height, drop, style_);
  if (alternate_) {
    // The hidden main grid is cut from the bottom only, and its stored cursor is then pulled back
    // inside it.
    primaryLines_->Reshape(width, height, 0, primaryStyle_);
    primaryCursor_.Row = std::min(primaryCursor_.Row, height - 1);
    primaryCursor_.Col = std::min(primaryCursor_.Col, width - 1);
  }
  width_ = width;
  height_ = height;
  // Going from 5 rows to 3 with the cursor on row 3 drops one row from the top, so the cursor
  // follows its text to row 2.
  cursor_.Row -= drop;
  wholeRegion();
  clampCursor();
  wrapPending_ = false;
}

}  // namespace zg::terminal
