#pragma once
// The emulated display of one terminal: a grid of styled cells with a cursor, a scroll region,
// the history of lines that scrolled off the top (the scrollback), and a history-less alternate
// screen for full-screen programs. There is no reflow: resizing cuts or pads rows.
//
// A Screen has no lock of its own; its owner guards it.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/style.hpp"
#include "terminal/line.hpp"

namespace zg::terminal {

inline constexpr int DefaultScrollback = 2000;
inline constexpr int TabWidth = 8;

enum EraseMode : int { EraseToEnd = 0, EraseToStart = 1, EraseAll = 2 };

struct Cursor {
  int Row = 0;
  int Col = 0;
  bool operator==(const Cursor&) const = default;
};

class Screen {
 public:
  // Sizes below 1 become 1. All cells blank in the default style, the cursor at (0, 0), the
  // region the whole screen, the cursor visible and auto-wrap on.
  Screen(int width, int height, int maxScrollback = DefaultScrollback);

  std::pair<int, int> Size() const { return {width_, height_}; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Row r of the grid shown (0 <= r < Height()); always Width() cells wide.
  const Line& Row(int r) const { return grid_.At(r); }
  Cell CellAt(int row, int col) const { return grid_.At(row).At(col); }
  Cursor CursorPos() const { return cursor_; }
  Style CurrentStyle() const { return style_; }
  bool WrapPending() const { return wrapPending_; }

  // Lines that scrolled off the top of the main screen, oldest first; none while the alternate
  // screen is shown. They keep the width they had when they left.
  int ScrollbackLen() const;
  const Line& ScrollbackLine(int i) const;

  void WriteRune(char32_t r);
  // Writes each byte of text, all printable ASCII, exactly as WriteRune would.
  void WriteASCII(std::string_view text);
  void LineFeed();
  void ReverseLineFeed();
  void CarriageReturn();
  void Backspace();
  void Tab();
  void MoveTo(int row, int col);
  void MoveBy(int rows, int cols);
  void ScrollUp(int n);
  void ScrollDown(int n);
  void InsertLines(int n);
  void DeleteLines(int n);
  void InsertChars(int n);
  void DeleteChars(int n);
  void EraseChars(int n);
  void EraseDisplay(int mode);
  void EraseLine(int mode);
  // The first and last row of the region counted from 1, 0 meaning not given.
  void SetScrollRegion(int top, int bottom);
  void SaveCursor();
  void RestoreCursor();
  void UseAlternate(bool on);
  void Reset();
  void Resize(int width, int height);

  void SetStyle(Style style) { style_ = style; }
  void SetAutoWrap(bool on);
  void SetCursorVisible(bool on) { cursorVisible_ = on; }
  void SetApplicationCursor(bool on) { applicationCursor_ = on; }
  // The program asked for pastes between the bracketed-paste markers (private mode 2004).
  void SetBracketedPaste(bool on) { bracketedPaste_ = on; }
  bool Alternate() const { return alternate_; }
  bool AutoWrap() const { return autoWrap_; }
  bool CursorVisible() const { return cursorVisible_; }
  bool ApplicationCursor() const { return applicationCursor_; }
  bool BracketedPaste() const { return bracketedPaste_; }

 private:
  // Rows addressed through an index, so that scrolling moves indices rather than cells; the
  // index is a ring, so scrolling the whole screen moves nothing at all.
  class Grid {
   public:
    Grid(int width, int height, Style fill);
    int Height() const { return static_cast<int>(order_.size()); }
    const Line& At(int r) const { return rows_[static_cast<std::size_t>(order_[slot(r)])]; }
    Line& At(int r) { return rows_[static_cast<std::size_t>(order_[slot(r)])]; }
    // Rows first..last move up by n; the n rows that were on top end up at the bottom.
    void RotateUp(int first, int last, int n);
    // Rows first..last move down by n; the n rows that were at the bottom end up on top.
    void RotateDown(int first, int last, int n);
    // Row r becomes old row r + skip re-made at the width, while one exists; then blanks.
    void Reshape(int width, int height, int skip, Style fill);

   private:
    std::size_t slot(int r) const {
      int i = start_ + r;
      return static_cast<std::size_t>(i >= Height() ? i - Height() : i);
    }
    // Makes row r sit at order_[r] again, for rotating part of the rows.
    void straighten();

    std::vector<Line> rows_;
    std::vector<int> order_;  // order_[slot(r)] is the storage of row r
    int start_ = 0;
  };

  Line& row(int r) { return grid_.At(r); }
  void clampCursor();
  void wholeRegion();
  // Copies the line's cells into the scrollback.
  void pushScrollback(const Line& line);
  bool historyKept() const { return !alternate_ && top_ == 0 && maxScrollback_ > 0; }

  int width_;
  int height_;
  Grid grid_;
  // The scrollback as a ring: once full, the oldest line's storage is reused for the next.
  // Lines are copied in rather than handed over, so the grid's rows keep their storage warm
  // and the scrollback holds only the cells that were written, not full-width rows.
  std::vector<Line> history_;
  std::size_t historyStart_ = 0;
  int maxScrollback_;
  Cursor cursor_;
  Style style_;
  Cursor savedCursor_;
  Style savedStyle_;
  int top_ = 0;
  int bottom_;
  bool cursorVisible_ = true;
  bool autoWrap_ = true;
  bool applicationCursor_ = false;
  bool bracketedPaste_ = false;
  bool wrapPending_ = false;
  bool alternate_ = false;
  std::optional<Grid> primaryLines_;
  Cursor primaryCursor_;
  Style primaryStyle_;
};

}  // namespace zg::terminal
