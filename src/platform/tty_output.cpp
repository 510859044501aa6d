#include "platform/tty_output.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "platform/tty_scroll.hpp"
#include "platform/unicode.hpp"

namespace zg {
namespace {

void appendInt(std::string& out, int v) {
  char buf[16];
  auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  out.append(buf, end);
}

// A short escape sequence assembled without allocating, to compare the lengths of cursor moves.
struct Move {
  char bytes[24];
  int size = 0;
  Move& add(std::string_view s) {
    for (char c : s) bytes[size++] = c;
    return *this;
  }
  Move& add(const Move& m) { return add(std::string_view(m.bytes, m.size)); }
  Move& num(int v) {
    size = static_cast<int>(std::to_chars(bytes + size, bytes + sizeof bytes, v).ptr - bytes);
    return *this;
  }
  // "ESC [ n <final>", with n left out when it is 1.
  static Move Relative(int n, char final) {
    Move m;
    m.add("\x1b[");
    if (n != 1) m.num(n);
    return m.add(std::string_view(&final, 1));
  }
};

// Characters every terminal draws two cells wide: Hangul jamo, the CJK blocks, kana, Hangul
// syllables and the full-width forms. Other characters of width two (emoji above all) are drawn
// one cell wide by some terminals, so after them the cursor is moved explicitly.
bool reliablyWide(char32_t r) {
  return (r >= 0x1100 && r <= 0x115F) || (r >= 0x2E80 && r <= 0x303E) ||
         (r >= 0x3041 && r <= 0x33FF) || (r >= 0x3400 && r <= 0x4DBF) ||
         (r >= 0x4E00 && r <= 0x9FFF) || (r >= 0xA000 && r <= 0xA4CF) ||
         (r >= 0xAC00 && r <= 0xD7A3) || (r >= 0xF900 && r <= 0xFAFF) ||
         (r >= 0xFE30 && r <= 0xFE4F) || (r >= 0xFF00 && r <= 0xFF60) ||
         (r >= 0xFFE0 && r <= 0xFFE6) || (r >= 0x20000 && r <= 0x3FFFD);
}

void appendColor(std::string& out, Color c, bool background) {
  const int base = background ? 40 : 30;
  if (c.IsDefault()) {
    appendInt(out, base + 9);
  } else if (c.IsPalette() && c.Index() < 8) {
    appendInt(out, base + c.Index());
  } else if (c.IsPalette() && c.Index() < 16) {
    appendInt(out, base + 60 + c.Index() - 8);
  } else if (c.IsPalette()) {
    appendInt(out, base + 8);
    out += ";5;";
    appendInt(out, c.Index());
  } else {
    appendInt(out, base + 8);
    out += ";2;";
    appendInt(out, c.R());
    out += ';';
    appendInt(out, c.G());
    out += ';';
    appendInt(out, c.B());
  }
}

constexpr struct {
  Attr attr;
  char code;
} kAttrCodes[] = {
    {AttrBold, '1'}, {AttrDim, '2'}, {AttrItalic, '3'},
    {AttrUnderline, '4'}, {AttrBlink, '5'}, {AttrReverse, '7'}, {AttrStrike, '9'},
};

// Appends the SGR parameters that change the pen from `from` to `to`, ending bold, dim,
// underline, blink and reverse by their own codes; `to` keeps no italic or strike-through that
// `from` has.
void appendPenChange(std::string& p, const Style& from, const Style& to) {
  auto separate = [&p] {
    if (!p.empty()) p += ';';
  };
  std::uint8_t gone = from.attrs & ~to.attrs, add = to.attrs & ~from.attrs;
  if (gone & (AttrBold | AttrDim)) {
    separate();
    p += "22";  // ends both
    add |= to.attrs & (AttrBold | AttrDim);
  }
  for (auto [attr, code] : {std::pair{AttrUnderline, "24"}, {AttrBlink, "25"}, {AttrReverse, "27"}}) {
    if (gone & attr) {
      separate();
      p += code;
    }
  }
  for (const auto& a : kAttrCodes) {
    if (add & a.attr) {
      separate();
      p += a.code;
    }
  }
  if (to.fg != from.fg) {
    separate();
    appendColor(p, to.fg, false);
  }
  if (to.bg != from.bg) {
    separate();
    appendColor(p, to.bg, true);
  }
}

}  // namespace

void TtyOutput::Invalidate() {
  full_ = true;
  cursorVisible_ = std::nullopt;
  styleKnown_ = false;
}

void TtyOutput::SetTerminalSize(int width, int height) {
  // What the terminal shows outside the frames after it changed size is not known.
  if (width != terminalWidth_ || height != terminalHeight_) full_ = true;
  terminalWidth_ = width;
  terminalHeight_ = height;
}

void TtyOutput::Frame(const CellGrid& next, const CursorState& cursor, std::string& out) {
  const int width = next.Width();
  if (width != shown_.Width() || next.Height() != shown_.Height()) {
    shown_.Resize(width, next.Height());
    full_ = true;
  }
  const bool cleared = full_;
  if (full_) {
    // After a reset and a clear the terminal shows blanks in the default style, so the cells
    // that are blank need no drawing.
    out += "\x1b[0m\x1b[H\x1b[2J";
    shown_.Fill(Cell{});
    pen_ = Style{};
    tx_ = 0;
    ty_ = 0;
    full_ = false;
  }
  changed_.assign(next.Height(), false);
  int changed = 0;
  for (int y = 0; y < next.Height(); ++y) {
    changed_[y] = width > 0 && !next.RowEquals(y, shown_, y);
    changed += changed_[y];
  }
  if (!cleared && changed >= 2) scroll(next, out);
  prevStarts_.resize(width);
  nextStarts_.resize(width);
  bool visible = cursor.visible && next.Inside(cursor.x, cursor.y);
  saveAt_.reset();
  savedPen_.reset();
  if (visible && std::find(changed_.begin() + cursor.y + 1, changed_.end(), true) != changed_.end()) {
    saveAt_ = {cursor.x, cursor.y};
  }
  for (int y = 0; y < next.Height(); ++y) {
    if (changed_[y]) row(next, y, !cleared, out);
  }

  cursorStyle(cursor, out);
  if (visible && savedPen_ && (tx_ != cursor.x || ty_ != cursor.y)) {
    out += "\x1b" "8";
    pen_ = *savedPen_;
    tx_ = cursor.x;
    ty_ = cursor.y;
  }
  if (visible) moveTo(nullptr, cursor.x, cursor.y, out);
  if (cursorVisible_ != visible) {
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    cursorVisible_ = visible;
  }
}

void TtyOutput::scroll(const CellGrid& next, std::string& out) {
  auto s = FindScroll(shown_, next, changed_);
  if (!s) return;
  // Terminals bring blank rows in with the pen's background or with the default one; with the
  // default background they agree.
  if (!pen_.bg.IsDefault() || (pen_.attrs & ShowsOnBlank)) {
    out += "\x1b[0m";
    pen_ = Style{};
  }
  const bool whole = s->top == 0 && s->bottom == std::max(terminalHeight_, next.Height()) - 1;
  if (!whole) {
    out += "\x1b[";
    appendInt(out, s->top + 1);
    out += ';';
    appendInt(out, s->bottom + 1);
    out += 'r';
  }
  Move m = Move::Relative(std::abs(s->by), s->by > 0 ? 'S' : 'T');
  out.append(m.bytes, m.size);
  if (!whole) {
    out += "\x1b[r";  // setting the region also puts the cursor home
    tx_ = 0;
    ty_ = 0;
  }
  ApplyScroll(shown_, *s);
  std::fill(changed_.begin() + s->top, changed_.begin() + s->bottom + 1, true);
}

void TtyOutput::row(const CellGrid& next, int y, bool shifts, std::string& out) {
  const int width = next.Width();
  std::optional<RowShift> shift;
  // Cells moved sideways move up to the terminal's right edge, which must be the frame's.
  if (shifts && terminalWidth_ <= width) {
    unitStarts(shown_, y, prevStarts_);
    shift = FindShift({&shown_.At(0, y), std::size_t(width)}, {&next.At(0, y), std::size_t(width)}, prevStarts_, mode_);
  }
  if (!shift) {
    drawRow(next, y, out);
    return;
  }
  // The row is drawn as it is and over the shifted cells, with the cells right of the part that
  // moves kept in place by a second sequence or else drawn again; the fewest bytes go out.
  const int n = std::abs(shift->by);
  const bool lastCellsWhole = prevStarts_[width - n] == width - n;
  rowShown_.assign(&shown_.At(0, y), &shown_.At(0, y) + width);
  const Place start = place();
  std::string* best = nullptr;
  Place after = start;
  for (int way = 0; way < 3; ++way) {
    const bool keepRight = way == 1;
    if (way == 2 && (shift->end == width || (shift->by > 0 && !lastCellsWhole))) break;
    std::copy(rowShown_.begin(), rowShown_.end(), &shown_.At(0, y));
    restore(start);
    std::string& draft = drafts_[way];
    draft.clear();
    if (way > 0) shiftRow(*shift, keepRight, y, draft);
    drawRow(next, y, draft);
    if (!best || draft.size() < best->size()) {
      best = &draft;
      after = place();
    }
  }
  restore(after);
  out += *best;
}

void TtyOutput::restore(const Place& p) {
  tx_ = p.tx;
  ty_ = p.ty;
  pen_ = p.pen;
  savedPen_ = p.savedPen;
}

void TtyOutput::shiftRow(const RowShift& shift, bool keepRight, int y, std::string& out) {
  // The cells that come in are blanks in the pen's background; an attribute that shows on a
  // blank might come in with them.
  if (pen_.attrs & ShowsOnBlank) {
    out += "\x1b[0m";
    pen_ = Style{};
  }
  const int n = std::abs(shift.by);
  keepRight = keepRight && shift.end < shown_.Width();
  if (shift.by > 0) {
    if (keepRight) cellsSequence(shift.end - n, y, n, 'P', out);
    cellsSequence(shift.at, y, n, '@', out);
  } else {
    cellsSequence(shift.at, y, n, 'P', out);
    if (keepRight) cellsSequence(shift.end - n, y, n, '@', out);
  }
}

// ICH ('@') or DCH ('P') of n cells at (x, y), and what it does to the cells shown.
void TtyOutput::cellsSequence(int x, int y, int n, char final, std::string& out) {
  moveTo(nullptr, x, y, out);
  Move m = Move::Relative(n, final);
  out.append(m.bytes, m.size);
  std::span<Cell> cells(&shown_.At(0, y), static_cast<std::size_t>(shown_.Width()));
  const Cell blank{' ', Style{Color(), pen_.bg, AttrNone}};
  if (final == '@') {
    InsertCells(cells, x, n, blank);
  } else {
    DeleteCells(cells, x, n, blank);
  }
}

void TtyOutput::drawRow(const CellGrid& next, int y, std::string& out) {
  const int width = next.Width();
  int x = 0;

  // A column must be drawn again when the cell it shows changed, including when it goes from
  // being the right half of a wide character to a cell of its own or back. Drawing one half of
  // a wide character also wipes the other half, which is then always drawn too, since its own
  // column changed in that sense.
  unitStarts(shown_, y, prevStarts_);
  unitStarts(next, y, nextStarts_);
  for (x = 0; x < width;) {
    int unit = x + 1 < width && nextStarts_[x + 1] == x ? 2 : 1;
    if (!dirty(next, x, y, unit)) {
      x += unit;
      continue;
    }
    // A long run of blanks is erased: to the end of the row, or so many cells.
    int end = blankRun(next, x, y);
    // Erasing to the end of the terminal's row would reach past a frame narrower than it.
    const bool toEdge = end == width && terminalWidth_ <= width;
    if ((toEdge && end - x > 3) || end - x > 8) {
      moveTo(&next, x, y, out);
      maybeSave(x, y, out);
      blankPen(next.At(x, y).style, out);
      if (toEdge) {
        out += "\x1b[K";
      } else {
        out += "\x1b[";
        appendInt(out, end - x);
        out += 'X';
      }
      x = end;
      continue;
    }
    writeUnit(next, x, y, unit, out);
    x += unit;
  }
  for (x = 0; x < width; ++x) shown_.At(x, y) = next.At(x, y);
}

// Whether the terminal must draw the unit at x again: what it shows there changed, apart from
// the foreground of a blank, which does not show.
bool TtyOutput::dirty(const CellGrid& next, int x, int y, int unit) const {
  for (int c = x; c < x + unit; ++c) {
    int p = prevStarts_[c], n = nextStarts_[c];
    if (p != n) return true;
    if (!LooksSame(shown_.At(p, y), next.At(n, y), mode_)) return true;
  }
  return false;
}

// The end of the run of blanks with one background that starts at x, or x when x is no blank.
int TtyOutput::blankRun(const CellGrid& next, int x, int y) {
  const Cell& first = next.At(x, y);
  if (!PlainBlank(first) || nextStarts_[x] != x) return x;
  const Color bg = mapped(first.style).bg;
  int end = x + 1;
  while (end < next.Width() && nextStarts_[end] == end && PlainBlank(next.At(end, y)) &&
         (next.At(end, y).style.bg == first.style.bg || mapped(next.At(end, y).style).bg == bg)) {
    ++end;
  }
  return end;
}

// starts[x] is the column where the character showing in column x begins: x itself, or x - 1
// when x is the right half of a wide character.
void TtyOutput::unitStarts(const CellGrid& grid, int y, std::vector<int>& starts) const {
  const int width = grid.Width();
  for (int x = 0; x < width;) {
    starts[x] = x;
    if (x + 1 < width && grid.At(x, y).width == 2) {
      starts[x + 1] = x;
      x += 2;
    } else {
      ++x;
    }
  }
}

void TtyOutput::maybeSave(int x, int y, std::string& out) {
  if (saveAt_ && !savedPen_ && saveAt_->first == x && saveAt_->second == y) {
    out += "\x1b" "7";
    savedPen_ = pen_;
  }
}

void TtyOutput::writeUnit(const CellGrid& next, int x, int y, int width, std::string& out) {
  moveTo(&next, x, y, out);
  maybeSave(x, y, out);
  const Cell& cell = next.At(x, y);
  if (PlainBlank(cell)) {
    blankPen(cell.style, out);
  } else {
    setPen(cell.style, out);
  }
  // Whatever a cell holds, only visible characters reach the terminal.
  char32_t r = VisibleRune(cell.rune);
  int w = unicode::DisplayWidth(r);
  tx_ = x + width;
  ty_ = y;
  if (w == 2 && width == 2) {
    unicode::AppendUTF8(out, r);
    if (!reliablyWide(r)) tx_ = -1;
  } else if (w == 2 || cell.width != 1 || (w == 0 && !unicode::IsMark(r))) {
    out += ' ';  // no room for a right half, a right half alone, or an invisible format character
  } else if (w == 0) {
    out += ' ';  // a combining mark needs something to sit on
    unicode::AppendUTF8(out, r);
    tx_ = -1;
  } else {
    unicode::AppendUTF8(out, r);
  }
  // Marks go out with their character. Zero-width format characters (joiners, direction
  // marks) stay in the cell but are not sent: they could make a terminal join or reorder cells.
  for (char32_t m : cell.MarkRunes()) {
    if (m != 0 && unicode::IsMark(m)) {
      unicode::AppendUTF8(out, m);
      tx_ = -1;  // some terminals give a mark a cell of its own
    }
  }
  // After the last column terminals differ (a pending wrap), so the next write moves first.
  if (tx_ >= next.Width()) tx_ = -1;
}

void TtyOutput::moveTo(const CellGrid* next, int x, int y, std::string& out) {
  if (tx_ == x && ty_ == y) return;
  maybeSave(tx_, ty_, out);  // leaving the cursor's place for rows below
  Move best;
  best.add("\x1b[");
  if (y != 0 || x != 0) best.num(y + 1);
  if (x != 0) best.add(";").num(x + 1);
  best.add("H");
  auto consider = [&](const Move& m) {
    if (m.size < best.size) best = m;
  };
  if (tx_ >= 0 && y == ty_) {
    consider(x == 0 ? Move().add("\r") : Move().add("\r").add(Move::Relative(x, 'C')));
    consider(x > tx_ ? Move::Relative(x - tx_, 'C') : Move::Relative(tx_ - x, 'D'));
    if (x < tx_ && tx_ - x <= 2) consider(Move().add(std::string_view("\b\b", tx_ - x)));  // backspaces
    // Over a short gap of unchanged plain characters in the current style, writing them again
    // is shorter than any move.
    if (next && x > tx_ && x - tx_ < best.size) {
      bool plain = true;
      for (int c = tx_; c < x && plain; ++c) {
        const Cell& cell = next->At(c, y);
        char32_t r = VisibleRune(cell.rune);
        plain = nextStarts_[c] == c && (c + 1 >= next->Width() || nextStarts_[c + 1] == c + 1) &&
                r >= 0x20 && r < 0x7F && cell.marks == 0 &&
                (PlainBlank(cell) ? penShowsBlank(cell.style) : mapped(cell.style) == pen_);
      }
      if (plain) {
        for (int c = tx_; c < x; ++c) out += static_cast<char>(next->At(c, y).rune);
        tx_ = x;
        return;
      }
    }
  } else if (tx_ >= 0) {
    // Up or down, then along the row. A line feed moves straight down; it cannot scroll here,
    // since y is a row below ty_.
    Move m = y == ty_ + 1 ? Move().add("\n") : y > ty_ ? Move::Relative(y - ty_, 'B') : Move::Relative(ty_ - y, 'A');
    if (x == 0 && tx_ != 0) {
      m.add("\r");
    } else if (x != tx_) {
      m.add(x > tx_ ? Move::Relative(x - tx_, 'C') : Move::Relative(tx_ - x, 'D'));
    }
    consider(m);
  }
  out.append(best.bytes, best.size);
  tx_ = x;
  ty_ = y;
}

Style TtyOutput::mapped(const Style& style) {
  if (!(style == lastIn_)) {
    lastIn_ = style;
    lastOut_ = Style{ColorFor(mode_, style.fg), ColorFor(mode_, style.bg), style.attrs};
  }
  return lastOut_;
}

void TtyOutput::setPen(const Style& style, std::string& out) {
  Style s = mapped(style);
  if (s == pen_) return;
  // Attributes go away by their own codes or by a reset that sets everything again, whichever
  // is shorter. Italic and strike-through have no code to end them that every terminal knows.
  params_.clear();
  std::uint8_t gone = pen_.attrs & ~s.attrs;
  if (!(gone & (AttrItalic | AttrStrike))) appendPenChange(params_, pen_, s);
  if (gone) {
    resetParams_ = "0";
    appendPenChange(resetParams_, Style{}, s);
    if (params_.empty() || resetParams_.size() < params_.size()) params_.swap(resetParams_);
  }
  out += "\x1b[";
  out += params_;
  out += 'm';
  pen_ = s;
}

bool TtyOutput::penShowsBlank(const Style& style) {
  return !(pen_.attrs & ShowsOnBlank) && pen_.bg == mapped(style).bg;
}

void TtyOutput::blankPen(const Style& style, std::string& out) {
  if (!penShowsBlank(style)) setPen(style, out);
}

void TtyOutput::cursorStyle(const CursorState& cursor, std::string& out) {
  bool shapeDefault = cursor.shape == CursorShape::Default;
  if (styleKnown_ ? cursor.shape != shape_ : !shapeDefault) {
    out += shapeDefault ? "\x1b[0 q" : "\x1b[2 q";  // DECSCUSR: default, steady block
  }
  if (styleKnown_ ? cursor.color != cursorColor_ : !cursor.color.IsDefault()) {
    if (cursor.color.IsDefault()) {
      out += "\x1b]112\x07";
    } else {
      std::uint32_t rgb = cursor.color.IsRGB() ? cursor.color.Hex() : PaletteRGB(cursor.color.Index());
      static constexpr char hex[] = "0123456789abcdef";
      out += "\x1b]12;#";
      for (int shift = 20; shift >= 0; shift -= 4) out += hex[rgb >> shift & 0xF];
      out += '\x07';
    }
  }
  shape_ = cursor.shape;
  cursorColor_ = cursor.color;
  styleKnown_ = true;
}

std::string ClipboardSequence(std::string_view text) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out = "\x1b]52;c;";
  out.reserve(out.size() + (text.size() + 2) / 3 * 4 + 1);
  std::size_t i = 0;
  for (; i + 3 <= text.size(); i += 3) {
    std::uint32_t v = std::uint32_t(static_cast<unsigned char>(text[i])) << 16 |
                      std::uint32_t(static_cast<unsigned char>(text[i + 1])) << 8 |
                      static_cast<unsigned char>(text[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[v >> shift & 0x3F];
  }
  if (std::size_t rest = text.size() - i; rest > 0) {
    std::uint32_t v = std::uint32_t(static_cast<unsigned char>(text[i])) << 16;
    if (rest == 2) v |= std::uint32_t(static_cast<unsigned char>(text[i + 1])) << 8;
    out += alphabet[v >> 18 & 0x3F];
    out += alphabet[v >> 12 & 0x3F];
    out += rest == 2 ? alphabet[v >> 6 & 0x3F] : '=';
    out += '=';
  }
  out += '\x07';
  return out;
}

}  // namespace zg
