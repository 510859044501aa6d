#pragma once
// The prompt being written in an agent view: a few lines of text with an insertion point, soft
// wrapped into rows, where a long paste stands as one token ("[Pasted #1 · 3 lines · 42
// chars]") that the cursor and deletion treat as a single unit and that sending expands again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "acp/prompt.hpp"
#include "platform/events.hpp"
#include "ui/painter.hpp"

namespace zg::theme {
class Theme;
}

namespace zg::acp {

// Rows of the box on screen.
inline constexpr int InputHeight = 3;
// A paste of one line up to this many characters is typed in; anything longer is folded.
inline constexpr int pasteInlineLimit = 200;
// Where the text of the box starts, after the prompt mark.
inline constexpr int inputIndent = 2;

// One screen row of the box: characters [Start, End) of line Line.
struct InputRow {
  int Line = 0;
  int Start = 0;
  int End = 0;
  friend bool operator==(const InputRow&, const InputRow&) = default;
};

class InputBox {
 public:
  InputBox() : lines_(1) {}

  // The text split at newlines becomes the lines; the insertion point goes to the very end.
  void SetInput(std::string_view text);
  // The lines joined with newlines.
  std::string Text() const;
  const std::vector<std::u32string>& Lines() const { return lines_; }
  int Cursor() const { return cursor_; }
  int Column() const { return column_; }
  // The folded pastes of this prompt, tokens included whether or not still in the text.
  const std::vector<acp::Paste>& Pastes() const { return pastes_; }
  // Changes whenever the text does.
  std::uint64_t Revision() const { return revision_; }

  // Inserts typed characters at the insertion point (newlines included as characters).
  void Type(std::u32string_view text);
  // Splits the line at the insertion point; the point goes to the start of the new line.
  void NewLine();
  void DeleteBackward();
  void DeleteForward();
  void Left();
  void Right();
  void Home() { column_ = 0; }
  void End() { column_ = static_cast<int>(lines_[cursor_].size()); }
  // Moves by rows of the given wrap width, keeping the column within the row; false when there
  // is no row there.
  bool MoveRows(int by, int width);

  // Inserts pasted text, typed in when short and on one line, else as a token. False when the
  // text is empty once its line ends are normalised.
  bool Paste(std::string_view text);
  // Empties the box: one empty line and no pastes. The paste numbering goes on.
  void Clear();

  // The lines wrapped at width characters (at least 1), breaking after a space when one fits.
  std::vector<InputRow> Rows(int width) const;
  struct Caret {
    int Row = 0;     // index into the rows
    int Column = 0;  // the cell within that row
  };
  Caret CaretIn(const std::vector<InputRow>& rows) const;

  // The word being typed: from after the last space, tab or newline before the insertion point
  // up to it, on its line; wordStart receives its first column.
  std::u32string TypedWord(int* wordStart = nullptr) const;
  // Replaces the typed word by text and puts the insertion point after it.
  void ReplaceTypedWord(std::u32string_view text);

  // The editing keys; width is the wrap width.
  bool HandleKey(const KeyEvent& key, int width);
  // Draws the box's rows from row top of the painter, which spans the view's width; shows the
  // terminal cursor at the insertion point when showCursor is set.
  void Draw(const ui::Painter& p, int top, const theme::Theme& theme, bool showCursor) const;

 private:
  struct Span {
    int Start = 0;
    int End = 0;
  };
  // The paste tokens standing in a line, left to right, without overlap.
  std::vector<Span> tokensIn(const std::u32string& line) const;
  void changed() { ++revision_; }
  void clampColumn();

  std::vector<std::u32string> lines_;
  int cursor_ = 0;
  int column_ = 0;
  std::vector<acp::Paste> pastes_;
  std::vector<std::u32string> tokens_;  // the pastes' tokens, decoded
  int pasteCount_ = 0;
  std::uint64_t revision_ = 0;
};

}  // namespace zg::acp
