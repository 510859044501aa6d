#pragma once
// Where the runes of a buffer's lines stand on screen. Each rune starts at the next display
// column: a tab reaches the next multiple of the tab width, every other rune takes the cells the
// terminal gives it (unicode::DisplayWidth: two for a wide character, none for a mark that joins
// the rune before it, one otherwise).
//
// A line longer than longLine runes is measured once and remembered with checkpoints: the
// display column of a rune about every checkpointEvery runes, so that the questions of a frame
// (where is the cursor, what is at the left edge, how wide is the line) start from the nearest
// checkpoint rather than from the start of a line that may be millions of runes long. An edit
// made through Edit measures only the runes it touched: the checkpoints after them keep their
// runes and move by what the edit added, up to the first tab that evens the difference out.

#include <cstdint>
#include <map>
#include <vector>

#include "buffer/buffer.hpp"
#include "platform/unicode.hpp"

namespace zg::editor {

// The cells rune r takes when it starts at display column cell.
inline int RuneCells(char32_t r, int cell, int tabWidth) {
  return r == U'\t' ? tabWidth - cell % tabWidth : unicode::DisplayWidth(r);
}

class LineCells {
 public:
  static constexpr int longLine = 4096;
  static constexpr int checkpointEvery = 1024;
  // Long lines remembered at most; past that the oldest measurements are all dropped.
  static constexpr std::size_t maxLongLines = 64;

  // A place in a line: rune col starts at display column cell.
  struct Place {
    int col = 0;
    int cell = 0;
  };

  // The display column where rune col of the line starts (col limited to the line).
  int Column(const buffer::Buffer& buf, int line, int col);
  // The column of the rune covering display column cell (either half of a wide character
  // gives the character); the line's length at or past its end.
  int RuneAt(const buffer::Buffer& buf, int line, int cell);
  // The display width of the whole line.
  int Width(const buffer::Buffer& buf, int line);
  // The nearest place known at or before display column cell: where a walk over the line's
  // visible part starts.
  Place Before(const buffer::Buffer& buf, int line, int cell);

  // Runs edit, a change of the buffer that replaces runes [from, to) of line `line` and leaves
  // the rest of the line as it was. When it turns out to be one change of that line alone, the
  // line is measured again only where it changed.
  template <class Change>
  void Edit(const buffer::Buffer& buf, int line, int from, int to, Change&& edit) {
    follow(buf);
    const std::uint64_t before = buf.Revision();
    const int length = line >= 0 && line < buf.LineCount() ? buf.LineLen(line) : 0;
    edit();
    afterEdit(buf, before, line, from, to, length);
  }

 private:
  struct Checkpoint {
    int col = 0;
    int cell = 0;
    bool tab = false;  // a tab lies between this checkpoint and the next (or the line's end)
  };
  struct Measured {
    std::vector<Checkpoint> points;  // by column, the first at the line's start
    int width = -1;                  // -1 until the checkpoints reach the line's end
  };

  // The measurements of a long line, made anew when the line changed since they were taken;
  // nullptr for a short line.
  const Measured* measured(const buffer::Buffer& buf, int line);
  // Forgets the measurements of lines the buffer changed since it was last seen.
  void follow(const buffer::Buffer& buf);
  void afterEdit(const buffer::Buffer& buf, std::uint64_t before, int line, int from, int to, int length);
  // Measures runes [from.col, to) onwards from from.cell, adding a checkpoint at from and after
  // every checkpointEvery runes (none when there is nothing to measure); gives the display
  // column at rune `to`.
  static int measure(const buffer::Buffer& buf, int line, Checkpoint from, int to, std::vector<Checkpoint>& points);
  // The display column at rune `to` when rune from.col starts at from.cell; whether a tab came
  // on the way.
  static int walk(const buffer::Buffer& buf, int line, const Checkpoint& from, int to, bool& tab);

  std::map<int, Measured> long_;
  std::uint64_t seenRevision_ = 0;
};

}  // namespace zg::editor
