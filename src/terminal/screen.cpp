/*
 * Keeps the cells, cursor, margins, modes and scrollback of a terminal display and changes them as
 * text is printed, moved, erased, scrolled or resized. Text enters through WriteRune, which maps
 * it by character set, or WriteASCII, which writes whole runs while plain_ holds; both advance
 * cursor_ and put off the wrap at the last column through wrapPending_. Scrolling ends in
 * shiftRows, which reorders row indexes for a full-width region and copies cells between narrower
 * margins. UseAlternate swaps two grids, while the cursor, margins and modes are shared by both.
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

// The DEC special graphics set, for the bytes 0x5F to 0x7E: line drawing and a few symbols.
constexpr char32_t decGraphics[] = {
    U' ', U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0',
    U'\u00B1', U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C',
    U'\u23BA', U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534',
    U'\u252C', U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7',
};

}  // namespace

// rows_ stores the lines and order_ says which of them is shown at each position, counted from
// start_, so scrolling can change indexes instead of moving cells.
Screen::Grid::Grid(int width, int height, Style fill) : order_(static_cast<std::size_t>(height)) {
  rows_.reserve(static_cast<std::size_t>(height));
  for (int r = 0; r < height; ++r) rows_.emplace_back(width, fill);
  std::iota(order_.begin(), order_.end(), 0);
}

// Folds start_ into order_, so that the rows of a region are neighbours there and can be rotated
// alone: 0 1 2 3 with start_ 1 becomes 1 2 3 0 with start_ 0.
void Screen::Grid::straighten() {
  std::rotate(order_.begin(), order_.begin() + start_, order_.end());
  start_ = 0;
}

void Screen::Grid::RotateUp(int first, int last, int n) {
  if (first == 0 && last == Height() - 1) {
    // Turning the whole ring only moves start_: on 4 rows, n = 1 shows the old row 0 last. A turn
    // by the full height changes nothing, so 0 stands for it.
    start_ = static_cast<int>(slot(n == Height() ? 0 : n));
    return;
  }
  straighten();
  std::rotate(order_.begin() + first, order_.begin() + first + n, order_.begin() + last + 1);
}

void Screen::Grid::RotateDown(int first, int last, int n) {
  if (first == 0 && last == Height() - 1) {
    // Down by n is the same turn as up by Height() - n, so on 4 rows n = 1 moves on by 3 and the
    // old last row comes first.
    start_ = static_cast<int>(slot(n == Height() ? 0 : Height() - n));
    return;
  }
  straighten();
  std::rotate(order_.begin() + first, order_.begin() + last + 1 - n, order_.begin() + last + 1);
}

void Screen::Grid::Reshape(int width, int height, int skip, Style fill) {
  std::vector<Line> rows;
  rows.reserve(static_cast<std::size_t>(height));
  for (int r = 0; r < height; ++r) {
    if (r + skip < Height()) {
      // At still reads through the old order_ and start_, so these are rebuilt only after the
      // lines have been moved out.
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

// Sizes below 1 become 1, so the cursor has a cell to stand on. An entry of -1 in palette_ marks a
// colour the program has not set.
Screen::Screen(int width, int height, int maxScrollback)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      grid_(width_, height_, Style{}),
      maxScrollback_(std::max(maxScrollback, 0)),
      bottom_(height_ - 1),
      right_(width_ - 1) {
  defaultTabs();
  palette_.fill(-1);
}

int Screen::ScrollbackLen() const { return alternate_ ? 0 : static_cast<int>(history_.size()); }

const Line& Screen::ScrollbackLine(int i) const {
  return history_[(historyStart_ + static_cast<std::size_t>(i)) % history_.size()];
}

// Grows history_ up to its limit, then reuses it as a ring. With a limit of 3, a fourth line
// overwrites slot 0 and historyStart_ becomes 1, where the oldest remaining line is. The limit
// must be above 0 here, as there is otherwise no slot to overwrite.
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
  left_ = 0;
  right_ = width_ - 1;
}

void Screen::defaultTabs() {
  tabs_.assign(static_cast<std::size_t>(width_), false);
  for (int c = TabWidth; c < width_; c += TabWidth) tabs_[static_cast<std::size_t>(c)] = true;
}

// plain_ tells WriteASCII that bytes can go into cells unchanged. It is derived from these
// members, so a method that changes one of them must call this afterwards, or text takes the wrong
// path.
void Screen::updatePlain() {
  plain_ = charsets_.G[static_cast<std::size_t>(charsets_.GL)] == Charset::ASCII && singleShift_ < 0 && !insert_ &&
           !hidden_;
}

char32_t Screen::translate(char32_t r) {
  int g = charsets_.GL;
  if (singleShift_ >= 0) {
    // A single shift covers one character, and using it up may make plain_ true again.
    g = singleShift_;
    singleShift_ = -1;
    updatePlain();
  }
  switch (charsets_.G[static_cast<std::size_t>(g)]) {
    case Charset::DECGraphics:
      // The table starts at 0x5F, so q (0x71) reads entry 18, the horizontal line U+2500.
      if (r >= 0x5F && r <= 0x7E) return decGraphics[r - 0x5F];
      break;
    case Charset::UK:
      if (r == U'#') return U'\u00A3';
      break;
    case Charset::Latin1:
      if (r >= 0x20 && r < 0x7F) return r + 0x80;
      break;
    case Charset::ASCII: break;
  }
  return r;
}

void Screen::WriteRune(char32_t r) { writeRune(translate(r)); }

// Places one translated character. The wrap at the end of a row is carried out when the next
// character arrives, not when the row fills, so a full last line does not scroll early.
void Screen::writeRune(char32_t r) {
  int w = unicode::DisplayWidth(r);
  if (w == 0) {
    // A mark joins the character before the cursor, or the one in the last column when a
    // wrap is pending; with nothing before it, it is dropped.
    int col = wrapPending_ ? cursor_.Col : cursor_.Col - 1;
    if (col >= 0 && !hidden_) row(cursor_.Row).Combine(col, r);
    return;
  }
  if (hidden_) {
    // Hidden text keeps its place as blanks, so nothing of it can be read back.
    if (w == 2) writeRune(U' ');
    // For a wide character the call above has written the first blank; this one takes the second
    // column.
    r = U' ';
    w = 1;
  }
  if (wrapPending_ && autoWrap_) {
    CarriageReturn();
    LineFeed();
  }
  wrapPending_ = false;
  int end = rowEnd();
  if (w == 2 && cursor_.Col == end) {
    int start = cursor_.Col >= left_ ? left_ : 0;
    // Where only one column is usable, a wrap would not make room for both halves either, so a
    // blank is drawn instead.
    if (autoWrap_ && end > start) {
      // No room for both halves: the character goes to the start of the next line.
      CarriageReturn();
      LineFeed();
      end = rowEnd();
    } else {
      r = U' ';
      w = 1;
    }
  }
  Line& line = row(cursor_.Row);
  if (insert_) line.Insert(cursor_.Col, w, style_, end + 1);
  line.Put(cursor_.Col, Cell{r, style_, static_cast<std::uint8_t>(w)});
  // With end at 9, an x written in column 9 leaves the cursor there and the wrap pending.
  if (cursor_.Col + w > end) {
    cursor_.Col = end;
    wrapPending_ = true;
  } else {
    cursor_.Col += w;
  }
}

// Does for a run of printable ASCII what writeRune does for one character, a row's share at a
// time: from column 0 of 10, 25 bytes go in pieces of 10, 10 and 5. Widths are not looked up, so
// control characters must not be passed in.
void Screen::WriteASCII(std::string_view text) {
  if (!plain_) {
    for (char c : text) WriteRune(static_cast<unsigned char>(c));
    return;
  }
  while (!text.empty()) {
    if (wrapPending_ && autoWrap_) {
      CarriageReturn();
      LineFeed();
    }
    wrapPending_ = false;
    Line& line = row(cursor_.Row);
    int end = rowEnd();
    int room = end - cursor_.Col + 1;
    int count = static_cast<int>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(room)));
    if (!autoWrap_ && text.size() > static_cast<std::size_t>(room)) {
      // Without wrapping, everything past the last column lands on it: the last byte stays.
      line.PutASCII(cursor_.Col, text.data(), count - 1, style_);
      line.Put(end, Cell{static_cast<char32_t>(text.back()), style_});
      cursor_.Col = end;
      wrapPending_ = true;
      return;
    }
    line.PutASCII(cursor_.Col, text.data(), count, style_);
    text.remove_prefix(static_cast<std::size_t>(count));
    cursor_.Col += count;
    if (cursor_.Col > end) {
      cursor_.Col = end;
      wrapPending_ = true;
    }
  }
}

// Scrolls only on the bottom margin and between the side margins. On that row outside the side
// margins nothing moves, and below the region the cursor stops at the last row.
void Screen::LineFeed() {
  wrapPending_ = false;
  if (cursor_.Row == bottom_) {
    if (insideColumns()) ScrollUp(1);
  } else if (cursor_.Row < height_ - 1) {
    ++cursor_.Row;
  }
}

void Screen::ReverseLineFeed() {
  wrapPending_ = false;
  if (cursor_.Row == top_) {
    if (insideColumns()) ScrollDown(1);
  } else if (cursor_.Row > 0) {
    --cursor_.Row;
  }
}

void Screen::CarriageReturn() {
  // A cursor left of the margin goes to column 0, unless origin mode holds it to the margins.
  cursor_.Col = origin_ || cursor_.Col >= left_ ? left_ : 0;
  wrapPending_ = false;
}

void Screen::Backspace() { CursorBack(1); }

// A tab that cannot move (a wrap is pending in the last column) leaves the wrap pending, as
// in xterm, so text after it goes on the next line.
void Screen::Tab(int count) {
  int stop = cursor_.Col <= right_ ? right_ : width_ - 1;
  if (cursor_.Col < stop) wrapPending_ = false;
  for (int i = 0; i < count && cursor_.Col < stop; ++i) {
    // Stepping before testing takes the cursor off a stop it already stands on.
    do {
      ++cursor_.Col;
    } while (cursor_.Col < stop && !tabs_[static_cast<std::size_t>(cursor_.Col)]);
  }
}

void Screen::BackTab(int count) {
  wrapPending_ = false;
  int stop = cursor_.Col >= left_ ? left_ : 0;
  for (int i = 0; i < count && cursor_.Col > stop; ++i) {
    do {
      --cursor_.Col;
    } while (cursor_.Col > stop && !tabs_[static_cast<std::size_t>(cursor_.Col)]);
  }
}

void Screen::SetTabStop() { tabs_[static_cast<std::size_t>(cursor_.Col)] = true; }

void Screen::ClearTabStop() { tabs_[static_cast<std::size_t>(cursor_.Col)] = false; }

void Screen::ClearAllTabStops() { std::fill(tabs_.begin(), tabs_.end(), false); }

// Takes screen coordinates; margins and origin mode play no part here, unlike in SetPosition.
void Screen::MoveTo(int row, int col) {
  cursor_.Row = clampTo(row, 0, height_ - 1);
  cursor_.Col = clampTo(col, 0, width_ - 1);
  wrapPending_ = false;
}

void Screen::MoveBy(int rows, int cols) {
  // Added in 64 bits, so a huge count cannot overflow before it is clamped.
  cursor_.Row = clampTo(std::int64_t{cursor_.Row} + rows, 0, height_ - 1);
  cursor_.Col = clampTo(std::int64_t{cursor_.Col} + cols, 0, width_ - 1);
  wrapPending_ = false;
}

// In origin mode rows count from the top margin and cannot leave the region: with top_ 1 and
// bottom_ 2, row 5 gives 2.
void Screen::SetRow(int row) {
  cursor_.Row = origin_ ? clampTo(std::int64_t{top_} + row, top_, bottom_) : clampTo(row, 0, height_ - 1);
  wrapPending_ = false;
}

void Screen::SetColumn(int col) {
  cursor_.Col = origin_ ? clampTo(std::int64_t{left_} + col, left_, right_) : clampTo(col, 0, width_ - 1);
  wrapPending_ = false;
}

void Screen::SetPosition(int row, int col) {
  SetRow(row);
  SetColumn(col);
}

// A cursor at or below the top margin stops there, and one above it can go on to row 0. The
// current row is the upper bound, so a negative n does not move it down.
void Screen::CursorUp(int n) {
  int stop = cursor_.Row >= top_ ? top_ : 0;
  cursor_.Row = clampTo(std::int64_t{cursor_.Row} - n, stop, cursor_.Row);
  wrapPending_ = false;
}

void Screen::CursorDown(int n) {
  int stop = cursor_.Row <= bottom_ ? bottom_ : height_ - 1;
  cursor_.Row = clampTo(std::int64_t{cursor_.Row} + n, cursor_.Row, stop);
  wrapPending_ = false;
}

void Screen::CursorForward(int n) {
  int stop = cursor_.Col <= right_ ? right_ : width_ - 1;
  cursor_.Col = clampTo(std::int64_t{cursor_.Col} + n, cursor_.Col, stop);
  wrapPending_ = false;
}

void Screen::CursorBack(int n) {
  int stop = cursor_.Col >= left_ ? left_ : 0;
  cursor_.Col = clampTo(std::int64_t{cursor_.Col} - n, stop, cursor_.Col);
  wrapPending_ = false;
}

// Undoes the offset SetRow and SetColumn add in origin mode; a cursor above or left of the margins
// reports 0.
Cursor Screen::ReportedPosition() const {
  if (!origin_) return cursor_;
  return {std::max(cursor_.Row - top_, 0), std::max(cursor_.Col - left_, 0)};
}

// Moves rows first to last up by n, or down when n is negative, and blanks the rows set free. The
// size of n must not exceed the number of rows, which the callers ensure by clamping. Only
// full-width moves upwards look at keep.
void Screen::shiftRows(int first, int last, int n, bool keep) {
  if (n == 0) return;
  if (fullWidth()) {
    if (n > 0) {
      for (int r = first; r < first + n; ++r) {
        Line& line = row(r);
        // The line is saved before it is blanked; RotateUp then brings it back at the bottom as a
        // new empty row.
        if (keep) pushScrollback(line);
        line.Reset(width_, style_);
      }
      grid_.RotateUp(first, last, n);
    } else {
      for (int r = last + n + 1; r <= last; ++r) row(r).Reset(width_, style_);
      grid_.RotateDown(first, last, -n);
    }
    return;
  }
  // Between left and right margins the cells move; the rows outside them stay.
  if (n > 0) {
    // Copying runs from the top when moving up and from the bottom when moving down, so each row
    // is read before it is overwritten.
    for (int r = first; r <= last - n; ++r) row(r).CopyFrom(row(r + n), left_, right_ + 1);
    for (int r = last - n + 1; r <= last; ++r) row(r).Erase(left_, right_ + 1, style_);
  } else {
    for (int r = last; r >= first - n; --r) row(r).CopyFrom(row(r + n), left_, right_ + 1);
    for (int r = first; r < first - n; ++r) row(r).Erase(left_, right_ + 1, style_);
  }
}

void Screen::ScrollUp(int n) {
  n = clampTo(n, 0, bottom_ - top_ + 1);
  shiftRows(top_, bottom_, n, historyKept());
}

void Screen::ScrollDown(int n) {
  n = clampTo(n, 0, bottom_ - top_ + 1);
  shiftRows(top_, bottom_, -n, false);
}

// Works only with the cursor inside the margins and shifts the rows from its own to the bottom
// margin. A count of 0 or less means 1, as it does in DeleteLines and the character edits below.
void Screen::InsertLines(int n) {
  if (cursor_.Row < top_ || cursor_.Row > bottom_ || !insideColumns()) return;
  n = clampTo(n <= 0 ? 1 : n, 1, bottom_ - cursor_.Row + 1);
  shiftRows(cursor_.Row, bottom_, -n, false);
  wrapPending_ = false;
}

void Screen::DeleteLines(int n) {
  if (cursor_.Row < top_ || cursor_.Row > bottom_ || !insideColumns()) return;
  n = clampTo(n <= 0 ? 1 : n, 1, bottom_ - cursor_.Row + 1);
  shiftRows(cursor_.Row, bottom_, n, false);
  wrapPending_ = false;
}

void Screen::InsertChars(int n) {
  wrapPending_ = false;
  if (!insideColumns()) return;
  n = clampTo(n <= 0 ? 1 : n, 1, right_ - cursor_.Col + 1);
  row(cursor_.Row).Insert(cursor_.Col, n, style_, right_ + 1);
}

void Screen::DeleteChars(int n) {
  wrapPending_ = false;
  if (!insideColumns()) return;
  n = clampTo(n <= 0 ? 1 : n, 1, right_ - cursor_.Col + 1);
  row(cursor_.Row).Delete(cursor_.Col, n, style_, right_ + 1);
}
// Blanks cells in place. Nothing shifts, so the side margins do not limit it as they limit
// InsertChars and DeleteChars.
void Screen::EraseChars(int n) {
  n = clampTo(n <= 0 ? 1 : n, 1, width_ - cursor_.Col);
  row(cursor_.Row).Erase(cursor_.Col, cursor_.Col + n, style_);
  wrapPending_ = false;
}

void Screen::EraseDisplay(int mode) {
  wrapPending_ = false;
  switch (mode) {
    case EraseToEnd:
      row(cursor_.Row).Erase(cursor_.Col, width_, style_);
      for (int r = cursor_.Row + 1; r < height_; ++r) row(r).Reset(width_, style_);
      break;
    case EraseToStart:
      for (int r = 0; r < cursor_.Row; ++r) row(r).Reset(width_, style_);
      // The end is exclusive, so the + 1 takes in the cursor's own cell.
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

// Takes rows counted from 1, with 0 for a missing value: 2 and 3 on 4 rows set top_ to 1 and
// bottom_ to 2. A region of a single row is refused and leaves margins and cursor as they were.
void Screen::SetScrollRegion(int top, int bottom) {
  std::int64_t first = top != 0 ? top : 1;
  std::int64_t last = bottom != 0 ? bottom : height_;
  int newTop = clampTo(first - 1, 0, height_ - 1);
  int newBottom = clampTo(last - 1 > newTop ? last - 1 : height_ - 1, 0, height_ - 1);
  if (newTop >= newBottom) return;
  top_ = newTop;
  bottom_ = newBottom;
  SetPosition(0, 0);
}

void Screen::SetLeftRightMargins(int left, int right) {
  if (!leftRightMode_) return;
  std::int64_t first = left != 0 ? left : 1;
  std::int64_t last = right != 0 ? right : width_;
  int newLeft = clampTo(first - 1, 0, width_ - 1);
  int newRight = clampTo(last - 1, 0, width_ - 1);
  if (newLeft >= newRight) return;
  left_ = newLeft;
  right_ = newRight;
  SetPosition(0, 0);
}

// Keeps the rows above the cursor from scrolling by making its row the top margin. On the bottom
// margin or below it nothing changes, since a region needs two rows.
void Screen::LockMemory(bool on) {
  if (!on) {
    top_ = 0;
  } else if (cursor_.Row < bottom_) {
    top_ = cursor_.Row;
  }
}

// The main and alternate screens have separate slots, so a save on one does not overwrite the
// other's.
void Screen::SaveCursor() {
  saved_[alternate_ ? 1 : 0] = Saved{cursor_, style_, hidden_, charsets_, origin_};
}

void Screen::RestoreCursor() {
  const Saved& s = saved_[alternate_ ? 1 : 0];
  // The screen may have shrunk since the save, so the position is cut to the present size.
  cursor_.Row = std::min(s.cursor.Row, height_ - 1);
  cursor_.Col = std::min(s.cursor.Col, width_ - 1);
  style_ = s.style;
  hidden_ = s.hidden;
  charsets_ = s.charsets;
  origin_ = s.origin;
  singleShift_ = -1;
  wrapPending_ = false;
  updatePlain();
}

void Screen::SetAutoWrap(bool on) {
  autoWrap_ = on;
  wrapPending_ = false;
}

void Screen::SetHidden(bool on) {
  hidden_ = on;
  updatePlain();
}

void Screen::SetInsertMode(bool on) {
  insert_ = on;
  updatePlain();
}

void Screen::SetOriginMode(bool on) {
  origin_ = on;
  // Home depends on origin_, so the mode is set first; with it on, the cursor goes to the corner
  // of the margins.
  SetPosition(0, 0);
}

void Screen::SetLeftRightMarginMode(bool on) {
  leftRightMode_ = on;
  if (!on) {
    left_ = 0;
    right_ = width_ - 1;
  }
}

void Screen::Designate(int g, Charset set) {
  charsets_.G[static_cast<std::size_t>(g & 3)] = set;
  updatePlain();
}

void Screen::InvokeGL(int g) {
  charsets_.GL = g & 3;
  updatePlain();
}

void Screen::SingleShift(int g) {
  singleShift_ = g & 3;
  updatePlain();
}

std::optional<std::uint32_t> Screen::PaletteColour(int index) const {
  if (index < 0 || index > 255 || palette_[static_cast<std::size_t>(index)] < 0) return std::nullopt;
  return static_cast<std::uint32_t>(palette_[static_cast<std::size_t>(index)]);
}

void Screen::SetPaletteColour(int index, std::uint32_t rgb) {
  if (index < 0 || index > 255) return;
  palette_[static_cast<std::size_t>(index)] = static_cast<std::int32_t>(rgb & 0xFFFFFF);
  paletteChanged_ = true;
}

void Screen::ResetPaletteColour(int index) {
  if (index < 0) {
    palette_.fill(-1);
  } else if (index <= 255) {
    palette_[static_cast<std::size_t>(index)] = -1;
  }
  // Other entries may still be set after one is cleared, so the flag is worked out again from the
  // whole palette.
  paletteChanged_ = std::any_of(palette_.begin(), palette_.end(), [](std::int32_t c) { return c >= 0; });
}

void Screen::UseAlternate(bool on) {
  if (on == alternate_) return;
  // The second grid is made on first use and then kept, so switching back and forth does not lose
  // what it shows.
  if (!other_) other_.emplace(width_, height_, Style{});
  std::swap(grid_, *other_);
  alternate_ = on;
  wrapPending_ = false;
}

void Screen::AlignmentTest() {
  wholeRegion();
  for (int r = 0; r < height_; ++r) {
    Line& line = row(r);
    line.Reset(width_, Style{});
    for (int c = 0; c < width_; ++c) line.Put(c, Cell{U'E', Style{}});
  }
  SetPosition(0, 0);
}

// Restores modes, margins, character sets and style, and forgets saved cursors, but leaves the
// text, the cursor position and the scrollback.
void Screen::SoftReset() {
  cursorVisible_ = true;
  insert_ = false;
  origin_ = false;
  autoWrap_ = true;
  applicationCursor_ = false;
  applicationKeypad_ = false;
  wholeRegion();
  charsets_ = Charsets{};
  singleShift_ = -1;
  style_ = Style{};
  hidden_ = false;
  saved_ = {};
  wrapPending_ = false;
  updatePlain();
}

void Screen::Reset() {
  alternate_ = false;
  other_.reset();
  grid_ = Grid(width_, height_, Style{});
  history_.clear();
  historyStart_ = 0;
  cursor_ = Cursor{};
  SoftReset();
  // SoftReset does not touch these modes, so a full reset clears them here.
  bracketedPaste_ = false;
  newline_ = false;
  reverseVideo_ = false;
  leftRightMode_ = false;
  cursorBlink_ = false;
  cursorShape_ = 0;
  nrc_ = false;
  defaultTabs();
}

void Screen::Resize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == width_ && height == height_) return;
  // Shrinking cuts rows from the bottom first and from the top only as far as needed to keep
  // the cursor's row on the screen.
  int drop = std::min(std::max(0, height_ - height), std::max(0, cursor_.Row - height + 1));
  bool keep = historyKept();
  // Has to come before Reshape, which discards these rows.
  for (int r = 0; r < drop && keep; ++r) {
    Line& line = row(r);
    line.Remake(width, style_);
    pushScrollback(line);
  }
  grid_.Reshape(width, height, drop, style_);
  // The screen not shown keeps its rows from the top; nothing of it goes to the scrollback.
  if (other_) other_->Reshape(width, height, 0, Style{});
  tabs_.resize(static_cast<std::size_t>(width), false);
  // Existing stops are kept and only new columns get default ones, starting at the old width
  // rounded up to a multiple of TabWidth.
  for (int c = (width_ + TabWidth - 1) / TabWidth * TabWidth; c < width; c += TabWidth) {
    tabs_[static_cast<std::size_t>(c)] = true;
  }
  width_ = width;
  height_ = height;
  cursor_.Row -= drop;
  // Both calls read width_ and height_, so the new size has to be stored first.
  wholeRegion();
  clampCursor();
  wrapPending_ = false;
}

}  // namespace zg::terminal
