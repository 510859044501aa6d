#pragma once
// Places in a buffer's text: a line index and a column counted in runes (Unicode code points),
// both from 0. A tab is one rune; the column is not a screen cell.

namespace zg::buffer {

struct Position {
  int Line = 0;
  int Col = 0;

  bool operator==(const Position&) const = default;
  bool Before(const Position& other) const {
    return Line < other.Line || (Line == other.Line && Col < other.Col);
  }
  bool After(const Position& other) const { return other.Before(*this); }
};

// Start is never after End in a range the buffer makes.
struct Range {
  Position Start;
  Position End;

  bool operator==(const Range&) const = default;
  bool IsEmpty() const { return Start == End; }
  // Start <= p < End: the positions whose rune lies inside the range.
  bool Contains(const Position& p) const { return !p.Before(Start) && p.Before(End); }
};

}  // namespace zg::buffer
