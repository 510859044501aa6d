#pragma once
// Turns frames of cells into the bytes that bring a terminal up to date: only the cells that
// changed since the last frame, with short cursor moves and style changes, colours reduced to
// what the terminal shows. Pure: the caller writes the bytes.
//
// Every cell written advances the terminal's cursor by what the renderer counts: a wide
// character is written with the cell that continues it, a cell's combining marks go out with
// its character, a wide character without room for its right half is drawn as a space, a lone
// combining mark is drawn on a space, and content never reaches the terminal as a control byte. Where a terminal might disagree about
// a width (emoji and the like, combining marks, the last column), the next write moves the
// cursor explicitly.
//
// Rows the terminal already shows higher or lower are moved with a scroll region rather than
// sent again, and runs of blanks are erased (to the end of the row, or a count of cells) in the
// background colour they show, which needs a terminal that erases in the current background
// (xterm and its descendants, tmux, screen with bce). A blank shows only its background, so it
// is written in whatever pen has that background.
//
// Within a row, cells that the terminal already shows a few columns to the left or right (the
// rest of a line after a character typed or deleted in its middle) are moved with ICH and DCH
// (see tty_shift.hpp) when that writes fewer bytes than drawing them again.
//
// When the frame leaves the cell under the cursor and then goes on to rows below it, the place
// (and the pen) is saved there (DECSC) and restored at the end (DECRC): four bytes instead of a
// move back, and the next keystroke usually starts where the cursor stands in the pen its text
// wants.
//
// The terminal may be larger than the frames (a screen that lays out no more than a bounded
// size): the rest of it stays blank, so nothing that moves cells reaches past the frame's edge
// there.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/screen.hpp"
#include "platform/tty_colors.hpp"
#include "platform/tty_shift.hpp"

namespace zg {

struct CursorState {
  bool visible = false;
  int x = 0;
  int y = 0;
  CursorShape shape = CursorShape::Default;
  Color color;
  bool operator==(const CursorState&) const = default;
};

class TtyOutput {
 public:
  explicit TtyOutput(ColorMode mode) : mode_(mode) {}

  // Appends the bytes that change what the terminal shows into next, with the cursor as given;
  // nothing when neither changed.
  void Frame(const CellGrid& next, const CursorState& cursor, std::string& out);
  // What the terminal shows is not known (first frame, a forced redraw, a return from
  // suspension): the next frame clears the screen, draws every cell that is not blank and sets
  // the cursor's visibility again.
  void Invalidate();
  // The terminal's own size when it is larger than the frames; the frames' size otherwise.
  void SetTerminalSize(int width, int height);

 private:
  // Where the terminal's cursor stands and what it writes with: what a row drawn two ways
  // starts from.
  struct Place {
    int tx, ty;
    Style pen;
    std::optional<Style> savedPen;
  };

  void scroll(const CellGrid& next, std::string& out);
  // Draws row y of next, moving cells sideways where that is shorter and `shifts` allows.
  void row(const CellGrid& next, int y, bool shifts, std::string& out);
  void drawRow(const CellGrid& next, int y, std::string& out);
  void shiftRow(const RowShift& shift, bool keepRight, int y, std::string& out);
  void cellsSequence(int x, int y, int n, char final, std::string& out);
  Place place() const { return {tx_, ty_, pen_, savedPen_}; }
  void restore(const Place& p);
  void maybeSave(int x, int y, std::string& out);
  bool dirty(const CellGrid& next, int x, int y, int unit) const;
  int blankRun(const CellGrid& next, int x, int y);
  void unitStarts(const CellGrid& grid, int y, std::vector<int>& starts) const;
  void writeUnit(const CellGrid& next, int x, int y, int width, std::string& out);
  void moveTo(const CellGrid* next, int x, int y, std::string& out);
  void setPen(const Style& style, std::string& out);
  void blankPen(const Style& style, std::string& out);
  bool penShowsBlank(const Style& style);
  Style mapped(const Style& style);
  void cursorStyle(const CursorState& cursor, std::string& out);

  ColorMode mode_;
  CellGrid shown_;
  int terminalWidth_ = 0, terminalHeight_ = 0;  // 0: the frames' size
  bool full_ = true;
  // The terminal's cursor; x is -1 when its place is not known for sure.
  int tx_ = -1, ty_ = -1;
  Style pen_;
  std::optional<bool> cursorVisible_;  // unknown until a frame sets it
  bool styleKnown_ = false;
  CursorShape shape_ = CursorShape::Default;
  Color cursorColor_;
  std::string params_, resetParams_;  // SGR parameters being chosen
  Style lastIn_, lastOut_;  // the last colour mapping, reused while runs share a style
  std::vector<int> prevStarts_, nextStarts_;
  std::vector<bool> changed_;  // rows of the frame that differ from what the terminal shows
  std::vector<Cell> rowShown_;  // a row as the terminal showed it before it was drawn
  std::string drafts_[3];  // a row drawn in each of the ways it can be
  // Where the cursor will stand when the frame is drawn, while its place is worth saving on the
  // way; the pen in force when it was saved.
  std::optional<std::pair<int, int>> saveAt_;
  std::optional<Style> savedPen_;
};

// The OSC 52 sequence that puts text on the system clipboard.
std::string ClipboardSequence(std::string_view text);

}  // namespace zg
