#pragma once
// The emulated display of one terminal: a grid of styled cells with a cursor, scroll margins
// (top and bottom, and left and right once a program enables them), tab stops, character
// sets, the history of lines that scrolled off the top (the scrollback), and a history-less
// alternate screen for full-screen programs. There is no reflow: resizing cuts or pads rows.
//
// The operations behave as xterm's: what xterm-256color's terminfo entry promises a program is
// here, so curses programs draw what they meant.
//
// A Screen has no lock of its own; its owner guards it.

#include <array>
#include <cstdint>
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

// The character sets a program can designate into G0 to G3: three of 94 characters, and the
// 96 characters of Latin-1's upper half.
enum class Charset : std::uint8_t { ASCII, DECGraphics, UK, Latin1 };

// The character sets in G0 to G3 and which of them is invoked into GL.
struct Charsets {
  std::array<Charset, 4> G{};
  int GL = 0;
  bool operator==(const Charsets&) const = default;
};

class Screen {
 public:
  // Sizes below 1 become 1. All cells blank in the default style, the cursor at (0, 0), the
  // margins the whole screen, a tab stop every TabWidth columns, the cursor visible and
  // auto-wrap on.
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

  // Writes a character through the character set in use, in insert mode shifting the rest of
  // the row right.
  void WriteRune(char32_t r);
  // Writes each byte of text, all printable ASCII, exactly as WriteRune would.
  void WriteASCII(std::string_view text);
  void LineFeed();
  void ReverseLineFeed();
  // To the left margin, or to column 0 when the cursor is left of it.
  void CarriageReturn();
  void Backspace();
  // Forward or back count tab stops, stopping at the margins.
  void Tab(int count = 1);
  void BackTab(int count);
  void SetTabStop();
  void ClearTabStop();
  void ClearAllTabStops();
  // Absolute moves to the clamped position, ignoring origin mode and margins.
  void MoveTo(int row, int col);
  void MoveBy(int rows, int cols);
  // Cursor addressing as programs use it: counted from the margins' corner in origin mode, and
  // kept inside the margins there.
  void SetPosition(int row, int col);
  void SetRow(int row);
  void SetColumn(int col);
  // Relative moves that stop at a margin when they start inside it, else at the screen's edge.
  void CursorUp(int n);
  void CursorDown(int n);
  void CursorForward(int n);
  void CursorBack(int n);
  // The cursor position as a program addresses it (origin mode counts from the margins).
  Cursor ReportedPosition() const;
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
  // The first and last column counted from 1, 0 meaning not given; only while left and right
  // margins are enabled.
  void SetLeftRightMargins(int left, int right);
  // Keeps the rows above the cursor from scrolling (the top margin moves to the cursor row),
  // or lets them scroll again.
  void LockMemory(bool on);
  int Top() const { return top_; }
  int Bottom() const { return bottom_; }
  int Left() const { return left_; }
  int Right() const { return right_; }
  // Saves the position, the rendition, the character sets, origin mode and the pending wrap;
  // each of the two screens has a slot of its own.
  void SaveCursor();
  void RestoreCursor();
  // Shows the alternate screen or the main one. Nothing else changes: the cursor stays, and
  // the alternate screen keeps what it showed until it is cleared.
  void UseAlternate(bool on);
  // Fills the screen with E, resets the margins and homes the cursor (the alignment test).
  void AlignmentTest();
  // Soft reset: the modes, margins, character sets, rendition and saved cursor a program can
  // change go back to their defaults; the text stays.
  void SoftReset();
  // Full reset: everything but the scrollback limit and the palette.
  void Reset();
  void Resize(int width, int height);

  void SetStyle(Style style) { style_ = style; }
  // Hidden text (SGR 8) is written as blanks in its style.
  void SetHidden(bool on);
  bool Hidden() const { return hidden_; }
  void SetAutoWrap(bool on);
  void SetCursorVisible(bool on) { cursorVisible_ = on; }
  void SetApplicationCursor(bool on) { applicationCursor_ = on; }
  // The program asked for pastes between the bracketed-paste markers (private mode 2004).
  void SetBracketedPaste(bool on) { bracketedPaste_ = on; }
  void SetInsertMode(bool on);
  // Origin mode: addressing counts from the margins; switching homes the cursor.
  void SetOriginMode(bool on);
  // Line feeds also return the carriage, and Enter sends CR LF.
  void SetNewlineMode(bool on) { newline_ = on; }
  // The whole screen drawn in reverse video.
  void SetReverseVideo(bool on) { reverseVideo_ = on; }
  // Enables left and right margins; disabling resets them to the whole width.
  void SetLeftRightMarginMode(bool on);
  void SetApplicationKeypad(bool on) { applicationKeypad_ = on; }
  void SetCursorBlink(bool on) { cursorBlink_ = on; }
  void SetCursorShape(int shape) { cursorShape_ = shape; }
  // National replacement character sets: a designation of "A" means the UK set rather than
  // Latin-1's upper half for G1 to G3.
  void SetNRCMode(bool on) { nrc_ = on; }

  bool Alternate() const { return alternate_; }
  bool AutoWrap() const { return autoWrap_; }
  bool CursorVisible() const { return cursorVisible_; }
  bool ApplicationCursor() const { return applicationCursor_; }
  bool BracketedPaste() const { return bracketedPaste_; }
  bool InsertMode() const { return insert_; }
  bool OriginMode() const { return origin_; }
  bool NewlineMode() const { return newline_; }
  bool ReverseVideo() const { return reverseVideo_; }
  bool LeftRightMarginMode() const { return leftRightMode_; }
  bool ApplicationKeypad() const { return applicationKeypad_; }
  bool CursorBlink() const { return cursorBlink_; }
  int CursorShape() const { return cursorShape_; }
  bool NRCMode() const { return nrc_; }

  // Character sets: designating a set into G0 to G3, invoking G0 to G3 into GL (SO, SI, LS2,
  // LS3), and using G2 or G3 for the next character only (SS2, SS3).
  void Designate(int g, Charset set);
  void InvokeGL(int g);
  void SingleShift(int g);
  const Charsets& CharacterSets() const { return charsets_; }

  // Palette colours a program set (OSC 4), as 0xRRGGBB; none means the usual colour.
  std::optional<std::uint32_t> PaletteColour(int index) const;
  void SetPaletteColour(int index, std::uint32_t rgb);
  // One colour, or all of them when index is negative.
  void ResetPaletteColour(int index);
  bool PaletteChanged() const { return paletteChanged_; }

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

  struct Saved {
    Cursor cursor;
    Style style;
    bool hidden = false;
    Charsets charsets;
    bool origin = false;
  };

  Line& row(int r) { return grid_.At(r); }
  void clampCursor();
  void wholeRegion();
  void defaultTabs();
  bool fullWidth() const { return left_ == 0 && right_ == width_ - 1; }
  bool insideColumns() const { return cursor_.Col >= left_ && cursor_.Col <= right_; }
  // The last column text reaches before it wraps: the right margin when the cursor is not
  // beyond it.
  int rowEnd() const { return cursor_.Col <= right_ ? right_ : width_ - 1; }
  // Moves the rows first..last of the margins' columns up (n > 0) or down (n < 0), blanking
  // what comes in; full-width rows only rotate their indices. Rows leaving at the top go to
  // the scrollback when keep is set.
  void shiftRows(int first, int last, int n, bool keep);
  // Copies the line's cells into the scrollback.
  void pushScrollback(const Line& line);
  bool historyKept() const { return !alternate_ && top_ == 0 && fullWidth() && maxScrollback_ > 0; }
  // Whether text can go straight into the row: plain ASCII, no insert mode, nothing hidden.
  void updatePlain();
  char32_t translate(char32_t r);
  void writeRune(char32_t r);

  int width_;
  int height_;
  Grid grid_;
  // The screen not shown: the main one while the alternate is shown, else the alternate one
  // once it has been used.
  std::optional<Grid> other_;
  // The scrollback as a ring: once full, the oldest line's storage is reused for the next.
  // Lines are copied in rather than handed over, so the grid's rows keep their storage warm
  // and the scrollback holds only the cells that were written, not full-width rows.
  std::vector<Line> history_;
  std::size_t historyStart_ = 0;
  int maxScrollback_;
  Cursor cursor_;
  Style style_;
  bool hidden_ = false;
  std::array<Saved, 2> saved_{};  // the main screen's slot and the alternate screen's
  int top_ = 0;
  int bottom_;
  int left_ = 0;
  int right_;
  std::vector<bool> tabs_;
  Charsets charsets_;
  int singleShift_ = -1;  // G2 or G3 for the next character, -1 for none
  bool plain_ = true;
  bool cursorVisible_ = true;
  bool autoWrap_ = true;
  bool applicationCursor_ = false;
  bool bracketedPaste_ = false;
  bool insert_ = false;
  bool origin_ = false;
  bool newline_ = false;
  bool reverseVideo_ = false;
  bool leftRightMode_ = false;
  bool applicationKeypad_ = false;
  bool cursorBlink_ = false;
  int cursorShape_ = 0;
  bool nrc_ = false;
  bool wrapPending_ = false;
  bool alternate_ = false;
  std::array<std::int32_t, 256> palette_{};  // -1 where unchanged
  bool paletteChanged_ = false;
};

}  // namespace zg::terminal
