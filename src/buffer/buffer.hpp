#pragma once
// Buffer: the text of one file being edited, as a list of lines of runes, with one cursor, an
// optional selection anchor, the file's path and line-ending conventions, grouped undo and redo,
// and a revision counter that tells views when the text changed. It knows nothing of the screen
// and has no locking: it is used from the application's loop thread only.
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

  // ---- State ----

  const std::string& Path() const { return path_; }
  bool Modified() const { return modified_; }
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
  // nothing to undo or redo; the buffer counts as modified after either.

  bool Undo();
  bool Redo();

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
  bool modified_ = false;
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
};

}  // namespace zg::buffer
