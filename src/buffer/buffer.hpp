#pragma once
// Buffer: the text of one file being edited, as a list of lines of runes, with carets (a cursor
// and an optional selection anchor for each window that shows it), the file's path and
// line-ending conventions, grouped undo and redo, a revision counter that tells views when the
// text changed, and listeners that hear of every change. It knows nothing of the screen and has
// no locking: it is used from the application's loop thread only.
//
// Text in and out. Texts handed to the buffer and taken from it are UTF-8. Bytes of a file that
// are not valid UTF-8 are kept as escaped code points (0xDC00 + byte, see platform/unicode.hpp):
// they count as one rune each, read back from LineRunes/RuneAt as those code points (draw them
// with unicode::Visible, as U+FFFD), and are written back as the original bytes by Text(),
// Line(), SelectedText() and SaveAs, so every byte the user did not edit is saved unchanged.
// Texts given to Insert/ReplaceRange/SetText are decoded the same way, so a copy and paste
// inside the editor keeps such bytes too. Peers that need valid UTF-8 (the language server,
// agents) take ValidText(), where each escaped byte is U+FFFD.
//
// Lines and columns are ints; a buffer holds less than 2^31 bytes.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "buffer/change_log.hpp"
#include "buffer/errors.hpp"
#include "buffer/line_store.hpp"
#include "buffer/position.hpp"
#include "platform/context.hpp"
#include "platform/error.hpp"

namespace zg::buffer {

inline constexpr int DefaultTabWidth = 8;
// The undo history never holds more records than this; the oldest are forgotten.
inline constexpr std::size_t maxUndoDepth = 1000;
// The permission bits of a file the buffer creates.
inline constexpr mode_t defaultFileMode = 0644;

// Runes that make up words: the underscore, letters and decimal digits of every script.
bool IsWordRune(char32_t r);

// One caret: the cursor and the selection's anchor, if any.
struct Caret {
  Position Cursor;
  std::optional<Position> Anchor;
};
using CaretId = std::uint32_t;

// One change of the text, as its listeners hear of it before it is made: the text between From
// and To is replaced by Text(), which will end at NewEnd. Whole is set instead when the file's
// text is taken anew (a reload): everything changes, no undo step is recorded, and the new text
// is only there to read once the listeners have returned (Text is empty then).
struct Edit {
  Position From, To, NewEnd;
  bool Whole = false;
  // The new text, lines joined by "\n"; made only when asked for.
  std::function<std::string()> Text;
};
using EditListener = std::function<void(const Edit&)>;

// How Open reads a file.
struct OpenOptions {
  // Cancelling it stops the reading: Open then fails with ErrCanceled.
  Context ctx;
  // The memory the buffer may take; by default what the buffer's int positions allow and half
  // of what the process can still take (AffordableBufferMemory).
  std::optional<std::size_t> memoryLimit;
  // Called now and then on the thread that opens with the share of the work done, 0 to 1.
  std::function<void(double done)> OnProgress;
};

// The memory a buffer of a file may take: less than 2^31 bytes, so that every position and size
// within it fits an int, and no more than half of what the process can still take, leaving the
// rest for colouring, undo, and the copies of the text that peers are sent.
std::size_t AffordableBufferMemory();

class Buffer {
 public:
  // An empty buffer: one empty line, no path, not modified, LF line ends, no final newline,
  // cursor at (0, 0), no selection, empty history, revision 0.
  Buffer();
  Buffer(Buffer&&) noexcept = default;
  Buffer& operator=(Buffer&&) noexcept = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // ---- Files ----

  // The file's text in a new buffer with that path, not modified, with empty history. A file
  // that does not exist gives an empty buffer with the path set (saving creates it). Other
  // failures: "buffer: open <path>: <cause>". A file whose buffer would need more memory than
  // the limit is refused with the cause "file too large": at once when its size alone says so
  // (its bytes are kept, and every line takes at least a word), else as soon as its lines
  // turn out to need more.
  static Result<Buffer> Open(const std::string& path, const OpenOptions& options = {});
  // The text, as a file holding those bytes would open: no path, not modified, empty history.
  static Buffer FromText(std::string text);
  // Reads the file again when it has no unsaved changes: answers false and changes nothing when
  // the file's bytes equal Text(); otherwise takes the new text, clears history and modified,
  // and keeps the cursor's line and column as far as the new text allows. Fails with ErrNoPath,
  // ErrModified or "buffer: reload <path>: <cause>", leaving the buffer as it was.
  Result<bool> Reload();
  // Writes Text() to path atomically (a hidden temporary file beside the target, renamed over
  // it), keeping an existing file's permission bits (defaultFileMode for a new file) and writing
  // through a symbolic link to its final target, which it replaces while the link stays. On
  // success the path becomes `path` and the buffer is not modified; revision and history stay.
  // Fails with "buffer: save <path>: <cause>" leaving file and buffer as they were.
  Result<void> SaveAs(const std::string& path);

  // ---- Whole text ----

  // Replaces the whole text as one undoable change. "\r\n" anywhere makes the buffer use CR LF
  // line ends (each "\r\n" becomes a line break); a trailing line break sets the final-newline
  // flag and is dropped. Cursor to (0, 0), no selection. Undoing it restores the old line ends
  // along with the old text.
  void SetText(std::string_view text);
  // The lines joined by "\r\n" or "\n", plus one more when the file ended with a line break:
  // the bytes SaveAs writes.
  std::string Text() const;
  // Text() as valid UTF-8, with U+FFFD for every byte that was not: the text for peers.
  std::string ValidText() const;

  // ---- Lines ----
  // Lines outside the buffer read as empty; columns outside a line read as rune 0.

  int LineCount() const { return lines_.size(); }
  std::string Line(int i) const;
  int LineLen(int i) const;
  char32_t RuneAt(int line, int col) const;
  // Replaces out with the runes of line i (reusing its storage), or with its first `limit`.
  void LineRunes(int i, std::u32string& out, std::size_t limit = SIZE_MAX) const;
  std::u32string LineRunes(int i) const;
  // Appends the runes [from, to) of line i to out (limited to the line).
  void AppendLineRunes(int i, int from, int to, std::u32string& out) const;
  // The column of p counted in UTF-16 code units, as some peers count them (a rune above
  // U+FFFF is two units); cheap for lines without such runes, however long.
  int UTF16Column(Position p) const;

  // ---- State ----

  const std::string& Path() const { return path_; }
  // The file was renamed (by someone else): the buffer now belongs to path, as it is.
  void SetPath(std::string path) { path_ = std::move(path); }
  // Whether the text differs from the one loaded or last saved, as the history tells: undo and
  // redo back to that text make the buffer unmodified again.
  bool Modified() const { return state() != savedState_; }
  // Incremented by every change of the text, including undo, redo, open and reload.
  std::uint64_t Revision() const { return revision_; }
  int TabWidth() const { return tabWidth_; }
  bool CRLF() const { return crlf_; }
  // The file had lines ended by CR LF and lines ended by LF alone when it was last read; the
  // buffer writes CR LF after every line. Cleared by a save.
  bool MixedLineEnds() const { return mixedLineEnds_; }
  bool FinalNewline() const { return finalNewline_; }
  Position Cursor() const { return cursor_; }
  std::optional<Position> Anchor() const { return anchor_; }
  // The lines touched by the changes after `revision` (see LineChange); empty when that
  // revision is too old to know (only the latest ChangeLog::kDepth changes are remembered) or
  // is not one this buffer has had.
  std::optional<LineChange> ChangedLinesSince(std::uint64_t revision) const;

  // A valid position: a line before the first gives (0, 0), one past the last gives the end
  // of the last line, and the column is limited to the line's length.
  Position Clamp(Position p) const;

  // ---- Carets ----
  // Each window showing the buffer has a caret of its own. One caret is current: Cursor,
  // Anchor, Selection and every movement, selection and editing operation use it. The others
  // are parked, and each change of the text moves them with the text around them. Caret 0 is
  // the buffer's first and is never removed.

  // A new parked caret where the current one is.
  CaretId AddCaret();
  // Forgets a caret; caret 0 becomes current when it was the current one.
  void RemoveCaret(CaretId id);
  // Makes the caret current; unknown ids change nothing.
  void UseCaret(CaretId id);
  CaretId CurrentCaret() const { return current_; }
  // The caret's cursor and anchor, current or parked; unknown ids give the current one.
  Caret CaretOf(CaretId id) const;
  // The ordered range between the caret's anchor and cursor, when they differ.
  std::optional<Range> SelectionOf(CaretId id) const;

  // ---- Listeners ----
  // Every change of the text is told to each listener, before it is made, so a listener can
  // still read what is replaced. Listeners must not change the buffer.

  std::uint64_t Listen(EditListener listener);
  void Unlisten(std::uint64_t id);

  // ---- Cursor movement ----
  // Each sets the cursor to a valid position and drops the selection, except where nothing
  // happens at all: MoveLeft at (0, 0) and MoveRight at the end of the last line.

  void MoveLeft();
  void MoveRight();
  void MoveUp();    // on the first line: to (0, 0)
  void MoveDown();  // on the last line: to its end
  void MoveLineStart();
  void MoveLineEnd();
  void MoveBufferStart();
  void MoveBufferEnd();
  // To the start of the word the cursor is in or of the previous one on the line; at column 0
  // as MoveLeft.
  void MoveWordLeft();
  // Over the rest of the word and the non-word runes after it; at the end of a line as MoveRight.
  void MoveWordRight();
  void SetCursor(Position p);

  // ---- Selection ----
  // The selection is the ordered range between the anchor and the cursor, when they differ.

  std::optional<Range> Selection() const;
  // Sets the anchor to the cursor unless there is one.
  void StartSelection();
  // Performs a movement (a member such as &Buffer::MoveLeft, or any callable) keeping the
  // anchor, which is first set to the cursor if there was none: shift-movement.
  template <class Movement>
  void Extend(Movement&& movement) {
    StartSelection();
    std::optional<Position> anchor = anchor_;
    if constexpr (std::is_invocable_v<Movement, Buffer&>) {
      std::invoke(std::forward<Movement>(movement), *this);
    } else {
      std::invoke(std::forward<Movement>(movement));
    }
    anchor_ = anchor;
  }
  // Moves the cursor keeping the anchor (mouse drags).
  void SetCursorKeepingSelection(Position p);
  void ClearSelection();
  // Anchor at (0, 0), cursor at the end.
  void SelectAll();
  // Selects the word around p; when p is at the end of its line or not on a word rune, only
  // moves the cursor there.
  void SelectWord(Position p);
  // The selected text with lines joined by "\n", or empty.
  std::string SelectedText() const;
  // Drops the anchor; removes the selected text, if any, and answers whether it did.
  bool DeleteSelection();

  // ---- Editing ----

  // Replaces the text between a and b (clamped, in either order) by text, split into lines at
  // each "\n"; the cursor goes after the new text, whose end is returned. Every change of the
  // text goes through here and is recorded for undo.
  Position ReplaceRange(Position a, Position b, std::string_view text);
  // At the cursor, or over the selection, as one change; the cursor ends after the text.
  void Insert(std::string_view text);
  // Like Insert; consecutive typed runes form one undo step.
  void InsertRune(char32_t r);
  // A line break followed by the indentation (leading spaces and tabs) of the cursor's line,
  // cut short at the cursor.
  void InsertNewlineAndIndent();
  // Deletes the selection, else the rune before the cursor, joining lines at column 0;
  // consecutive backspaces form one undo step.
  void Backspace();
  // Deletes the selection, else the rune at the cursor, joining lines at the end of one.
  void Delete();
  // An empty line above the cursor's; the cursor stays on its text.
  void InsertLineAbove();
  // Removes the cursor's line (empties it when it is the only one); the cursor keeps its line
  // index and column as far as possible.
  void DeleteLine();

  // ---- History ----
  // Each change is one step, except that runes typed one after another, or backspaces one
  // after another, with nothing in between join one step. Both answer false when there is
  // nothing to undo or redo. Modified follows: it is false again when they bring back the text
  // as it was loaded or last saved.

  bool Undo();
  bool Redo();
  // The changes made between BeginUndoGroup and the matching EndUndoGroup are one step for
  // undo and redo (the caret returns to where it was before the first). Groups may nest; the
  // outermost one counts.
  void BeginUndoGroup();
  void EndUndoGroup();

  // ---- Search ----
  // Line by line, columns in runes; without matchCase both sides are compared in lower case.
  // An empty needle, or one holding a line break, finds nothing.

  // The first match at or after from, wrapping round to the start and through from's line.
  std::optional<Range> Find(std::string_view needle, Position from, bool matchCase) const;
  // The last match ending at or before from, wrapping round to the end and back through
  // every line.
  std::optional<Range> FindPrevious(std::string_view needle, Position from, bool matchCase) const;

 private:
  // The line-end conventions the text is saved with. SetText may change them; undoing it
  // puts the old ones back, so an undone rewrite saves the file as it was.
  struct LineEnds {
    bool crlf;
    bool finalNewline;
  };

  // One undo step: `rng` held `old` before the change and holds `new_` after it.
  struct EditRecord {
    Range rng;
    std::vector<PackedLine> old;
    std::vector<PackedLine> new_;
    Position cursorBefore;
    Position cursorAfter;
    LineEnds endsBefore;
    LineEnds endsAfter;
    // Records of one group share a number; 0 is no group.
    std::uint64_t group = 0;
    std::uint64_t state = 0;  // names the text after this step (see state())
  };

  // The text replacement under every change: a and b clamped and ordered, parts the new lines.
  // Bumps the revision and notes the lines touched; returns the end of the new text.
  Position splice(Position a, Position b, std::vector<PackedLine> parts);
  // A recorded change that leaves the text with line ends `ends`. Unlike ReplaceRange it keeps
  // the coalesce flag, so that InsertRune and Backspace can extend the newest undo step.
  Position replaceWith(Position a, Position b, std::vector<PackedLine> parts, LineEnds ends);
  LineEnds lineEnds() const { return {crlf_, finalNewline_}; }
  std::vector<PackedLine> copyRange(Position a, Position b) const;
  void record(EditRecord rec);
  // Tells the listeners of a change of From..To into parts, and moves the parked carets.
  void announce(Position from, Position to, Position newEnd, const std::vector<PackedLine>& parts);
  void announceWhole();
  Position shifted(Position p, Position from, Position to, Position newEnd) const;
  // A name for the text as the history has it: each step gives its text a new one, undo and redo
  // bring back the names of the texts they bring back. Only the text before the oldest step
  // kept has a name no step holds.
  std::uint64_t state() const { return undoStack_.empty() ? baseState_ : undoStack_.back().state; }
  // Pushes a record, dropping the oldest steps while more than maxUndoDepth are kept.
  void pushUndo(EditRecord rec);
  // The text now is the one in the file: loaded, reloaded or saved. Typing goes on in a new
  // step, so that undo comes back to exactly this text.
  void markSaved();
  // Takes the text of a file: the lines borrow from `bytes`, which the buffer keeps. Fails,
  // leaving the buffer as it was, when ctx is cancelled or the lines would take the memory past
  // memoryLimit; progress goes from `from` to 1.
  Result<void> load(std::string bytes, const OpenOptions& options, std::size_t memoryLimit, double from);
  void moveTo(Position p);
  std::optional<Range> search(std::string_view needle, Position from, bool matchCase,
                              bool forward) const;
  template <class Append>
  std::string join(Append append) const;

  // The bytes of the loaded file: ASCII lines refer into them until they are edited. Copies of
  // lines (undo records, selections) never do, so these live as long as the lines loaded.
  std::unique_ptr<const std::string> loaded_;
  LineStore lines_;
  std::string path_;
  std::uint64_t lastState_ = 0;   // the newest name given
  std::uint64_t baseState_ = 0;   // the text before the oldest step kept
  std::uint64_t savedState_ = 0;  // the text loaded or last saved
  bool crlf_ = false;
  bool mixedLineEnds_ = false;
  bool finalNewline_ = false;
  Position cursor_;
  std::optional<Position> anchor_;
  int tabWidth_ = DefaultTabWidth;
  std::deque<EditRecord> undoStack_;
  std::vector<EditRecord> redoStack_;
  bool coalesce_ = false;
  std::uint64_t revision_ = 0;
  ChangeLog changes_;
  CaretId current_ = 0;
  CaretId nextCaret_ = 1;
  std::vector<std::pair<CaretId, Caret>> parked_;
  std::vector<std::pair<std::uint64_t, EditListener>> listeners_;
  std::uint64_t nextListener_ = 1;
  std::size_t undoSteps_ = 0;  // the steps undoStack_ holds: its groups and single records
  int groupDepth_ = 0;
  std::uint64_t group_ = 0;
  std::uint64_t nextGroup_ = 1;
};

}  // namespace zg::buffer
