#pragma once
// View: the content of an editor window. It shows one buffer with a line-number gutter,
// diagnostic marks, syntax colours, the selection and the cursor's line, and scroll bars on
// the right and at the bottom; it turns keys and the mouse into edits and cursor movement.
//
// Layout inside the bounds (W x H): the gutter takes the first G columns (a column for the
// debugger's marks while there are any, then the digits of the line count plus one for the
// diagnostic mark, or nothing of those when line numbers are off); the text area
// follows, TW = W - G - 1 columns wide and TH = H - 1 rows high; the last column holds the
// vertical scroll bar and the last row the horizontal one.
//
// Drawing costs the visible rows only: the view notes which lines changed since the revision
// it last drew and has its colouring cache redo just those (and what their new colours carry
// into), and then only for the lines on screen.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "buffer/buffer.hpp"
#include "editor/clipboard.hpp"
#include "editor/debug_marks.hpp"
#include "editor/line_cells.hpp"
#include "editor/severity.hpp"
#include "syntax/cache.hpp"
#include "ui/widget.hpp"

namespace zg::editor {

// Presses at the same place within this time continue a series of clicks.
inline constexpr std::chrono::milliseconds doubleClickWithin{400};
// Lines the view scrolls per turn of the mouse wheel.
inline constexpr int wheelStep = 3;

class View : public ui::FocusBox {
 public:
  using Clock = std::chrono::steady_clock;

  // Shows buf with the language of its path and first line, line numbers on, focused. Other
  // views may show the same buffer: each has a caret of its own, placed where the buffer's
  // current caret is.
  View(std::shared_ptr<buffer::Buffer> buf, std::shared_ptr<Clipboard> clipboard);
  View(buffer::Buffer buf, std::shared_ptr<Clipboard> clipboard)
      : View(std::make_shared<buffer::Buffer>(std::move(buf)), std::move(clipboard)) {}
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  static std::shared_ptr<View> NewView(buffer::Buffer buf, std::shared_ptr<Clipboard> clipboard) {
    return std::make_shared<View>(std::move(buf), std::move(clipboard));
  }

  // The buffer with this view's caret made current, so that its cursor and selection are the
  // ones Cursor, Selection and the editing operations use.
  buffer::Buffer& Buffer() { return buf(); }
  // The buffer as it is; its current caret may be another view's: read this view's with
  // Cursor() and Selection() below.
  const buffer::Buffer& Buffer() const { return *buf_; }
  const std::shared_ptr<buffer::Buffer>& SharedBuffer() const { return buf_; }
  buffer::Position Cursor() const { return buf_->CaretOf(caret_).Cursor; }
  std::optional<buffer::Range> Selection() const { return buf_->SelectionOf(caret_); }
  // Picks the language again from the buffer's path and first line and colours everything
  // anew: after the path changed, and after the buffer was replaced as a whole.
  void RefreshSyntax();
  const syntax::Language& Language() const { return highlight_.CurrentLanguage(); }
  void SetDebugMarks(DebugMarks marks) { debugMarks_ = std::move(marks); }
  const DebugMarks& CurrentDebugMarks() const { return debugMarks_; }

  bool LineNumbers() const { return lineNumbers_; }
  void SetLineNumbers(bool on) { lineNumbers_ = on; }
  void SetMarks(Marks marks) { marks_ = std::move(marks); }
  const Marks& CurrentMarks() const { return marks_; }
  // Search matches: the finder gives the matches of a line as rune columns [from, to), and the
  // view marks them in "editor.match" on the lines it shows, asking for each line once, until
  // the text changes or the user presses Esc. An empty finder ends the marking.
  using MatchFinder = std::function<void(int line, std::vector<std::pair<int, int>>& out)>;
  void MarkMatches(MatchFinder finder);
  bool MarkingMatches() const { return static_cast<bool>(matchFinder_); }
  // Places to show in "editor.highlight" (the symbol under the cursor and where else it
  // appears), in rune columns; they go at the next change of the text.
  void SetHighlights(std::vector<buffer::Range> ranges);
  // The highlights shown now: none once the text changed after they were set.
  std::span<const buffer::Range> Highlights() const;
  // Where double clicks take the time from; the steady clock unless a test sets another.
  void SetClock(std::function<Clock::time_point()> now) { now_ = std::move(now); }

  // ---- Layout and scrolling ----

  int GutterWidth() const;
  int TextWidth() const;
  // The text area's height, TH.
  int VisibleLines() const;
  int Top() const { return top_; }
  int Left() const { return left_; }
  void ScrollBy(int n) { ScrollTo(top_ + n); }
  void ScrollTo(int n);
  // The first cell of the lines shown; drawing moves it as little as brings the cursor in.
  void ScrollToColumn(int cell);
  // Scrolls by the least amount that brings the cursor into the text area.
  void EnsureCursorVisible();
  // "line:column" of the cursor, both from 1, the column in runes.
  std::string CursorStatus() const;
  // The cursor's cell in screen coordinates.
  std::pair<int, int> CursorScreenPosition();

  void Draw(const ui::Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;

  // ---- Operations of the application's commands ----

  // The selected text to the clipboard; false, leaving it alone, when nothing is selected.
  bool Copy();
  bool Cut();
  // Inserts the clipboard's text over any selection; false when the clipboard is empty.
  bool Paste();
  // Inserts text over any selection as it is (no indentation added, tabs kept), as one
  // change that one undo takes back.
  void InsertText(std::string_view text);
  bool Undo();
  bool Redo();
  void SelectAll();
  void InsertLine();
  void DeleteLine();
  // To column 0 of line n, counted from 1; below 1 the buffer's start, past the end its end.
  void GoToLine(int n);
  // A tab in front of every selected line, else a tab at the cursor.
  void Indent();
  // One step of indentation off every selected line, else off the cursor's line.
  void Unindent();
  // Inserts text with its later lines indented like the cursor's line.
  void InsertSnippet(std::string_view text);
  // The word runes just left of the cursor on its line.
  std::string WordBeforeCursor() const;
  void ReplaceWordBeforeCursor(std::string_view text);
  std::string SelectedText() { return buf().SelectedText(); }

  // The text changed through this view (followed by OnCursorMove).
  std::function<void()> OnChange;
  std::function<void()> OnCursorMove;
  // The user asked for completion: Ctrl-Space, or a typed ".".
  std::function<void()> OnCompletionRequest;
  // A press of the primary button in the gutter, beside the line; without it the press moves
  // the cursor to the line's start.
  std::function<void(int line)> OnGutterClick;

 private:
  struct Click {
    buffer::Position at;
    Clock::time_point when;
    int count = 0;
  };
  struct Styles;

  buffer::Buffer& buf() {
    buf_->UseCaret(caret_);
    return *buf_;
  }
  const buffer::Buffer& content() const { return *buf_; }
  buffer::Position cursor() const { return Cursor(); }
  std::optional<buffer::Range> selection() const { return Selection(); }

  bool movementKey(const KeyEvent& key);
  bool clipboardKey(const KeyEvent& key);
  bool editingKey(const KeyEvent& key);
  bool typingKey(const KeyEvent& key);
  void pageBy(int pages, bool extend);
  // Runs an edit at the cursor that replaces the runes of its line from `back` runes before the
  // cursor to `forward` runes after it (the selection when there is one).
  void editAtCursor(int back, int forward, const std::function<void()>& edit);
  buffer::Position positionAt(int x, int y);
  void press(buffer::Position at);

  // The column where the run of word runes ending at the cursor starts.
  int wordStart() const;
  // Replaces lines [first, last] by edit(line) of each, as one change.
  void rewriteLines(int first, int last, const std::function<void(std::string&)>& edit);
  void notifyChange();
  void notifyCursorMove();

  // Tells the colouring cache which lines changed since the revision it last saw.
  void noteEdits();
  void drawGutter(const ui::Painter& p, int line, int row, int gutter, const Styles& styles) const;
  // Forgets the marked matches once the text changed; finds those of the lines shown.
  void findMatches(int first, int end);
  // Draws one line's text on a row and answers its display width.
  int drawText(const ui::Painter& p, int line, int row, int gutter, int width, const Styles& styles);
  // The display column of the cursor and the cells of the character under it (at least 1).
  std::pair<int, int> cursorCells();

  std::shared_ptr<buffer::Buffer> buf_;
  buffer::CaretId caret_;
  syntax::Cache highlight_;
  std::shared_ptr<Clipboard> clipboard_;
  int top_ = 0;
  int left_ = 0;
  bool lineNumbers_ = true;
  std::function<Clock::time_point()> now_;
  Click lastClick_;
  Marks marks_;
  std::vector<buffer::Range> highlights_;  // ordered by where they start
  std::uint64_t highlightsRevision_ = 0;   // the text they were set for
  DebugMarks debugMarks_;
  bool selecting_ = false;
  bool gutterPressed_ = false;  // the button went down in the gutter and is still held
  std::uint64_t seenRevision_ = 0;
  LineCells layout_;
  // The matches marked and the text's revision they were found in; the lines shown are asked
  // for once and kept while they stay on screen.
  MatchFinder matchFinder_;
  std::uint64_t matchRevision_ = 0;
  std::map<int, std::vector<std::pair<int, int>>> matchLines_;
  // Reused by every frame: the runes of one line's visible part and the colour class of each.
  std::u32string runes_;
  std::vector<std::uint8_t> classes_;
  std::vector<std::pair<int, int>> highlighted_;
};

}  // namespace zg::editor
