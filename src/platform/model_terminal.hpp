#pragma once
// The model terminal of the renderer's tests and fuzz target: a small xterm that runs the bytes a
// TtyOutput writes and rejects anything it must never send, and the checks that the terminal
// then shows exactly a grid of cells.

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/tty_output.hpp"
#include "platform/unicode.hpp"

namespace zg::testing {

// A small xterm: it executes exactly the sequences the renderer may send and rejects anything
// else, control bytes from content above all. Its cells hold what a real terminal would show,
// with xterm's handling of wide characters (writing over either half wipes the other half) and
// its erasing and scrolling in the current background.
class Terminal {
 public:
  struct Shown {
    std::u32string text = U" ";
    Style style;
    bool covered = false;  // the right half of a wide character
  };

  Terminal(int width, int height) : width_(width), height_(height) { clear(); }
  // Terminals that disagree with the renderer's widths: emoji in one cell, combining marks in a
  // cell of their own.
  bool narrowEmoji = false;
  bool spacingMarks = false;
  bool cursorVisible = true;
  int x = 0, y = 0;
  int scrolls = 0;  // scrolls of a region
  int shifts = 0;   // characters inserted or deleted in a row (ICH, DCH)
  std::vector<std::vector<Shown>> cells;

  // Runs the bytes; the text of the first thing a renderer must never send, or "".
  std::string Run(std::string_view b) {
    std::size_t i = 0;
    while (i < b.size()) {
      auto c = static_cast<unsigned char>(b[i]);
      if (c == 0x1B) {
        if (i + 1 < b.size() && b[i + 1] == '[') {
          std::size_t k = i + 2;
          while (k < b.size() && b[k] >= 0x20 && b[k] <= 0x3F) ++k;
          if (k == b.size()) return "unterminated CSI";
          if (auto err = csi(b.substr(i + 2, k - i - 2), b[k]); !err.empty()) return err;
          i = k + 1;
        } else if (i + 1 < b.size() && (b[i + 1] == '7' || b[i + 1] == '8')) {
          // DECSC and DECRC: the cursor's place and the pen.
          if (b[i + 1] == '7') {
            if (wrap_) return "a cursor saved in a pending wrap";
            saved_ = {x, y, pen_};
          } else {
            if (!saved_) return "a cursor restored that was never saved";
            std::tie(x, y, pen_) = *saved_;
            wrap_ = false;
          }
          i += 2;
        } else if (i + 1 < b.size() && b[i + 1] == ']') {
          std::size_t end = b.find('\x07', i);
          if (end == std::string_view::npos) return "unterminated OSC";
          std::string_view body = b.substr(i + 2, end - i - 2);
          if (!body.starts_with("12;#") && body != "112") return fmt::format("OSC {}", body);
          i = end + 1;
        } else {
          return "a lone ESC";
        }
      } else if (c == '\r') {
        x = 0;
        wrap_ = false;
        ++i;
      } else if (c == '\b') {
        x = std::max(x - 1, 0);
        wrap_ = false;
        ++i;
      } else if (c == '\n') {
        if (y == bottom_ || y == height_ - 1) return "a line feed that scrolls";
        ++y;
        wrap_ = false;
        ++i;
      } else if (c < 0x20 || c == 0x7F) {
        return fmt::format("control byte {:#x}", c);
      } else {
        auto d = unicode::DecodeRune(b, i);
        if (d.rune == unicode::ReplacementChar && b.substr(i, 3) != "\xef\xbf\xbd") return "invalid UTF-8";
        if (d.rune >= 0x80 && d.rune < 0xA0) return fmt::format("C1 control {:#x}", uint32_t(d.rune));
        if (auto err = put(d.rune); !err.empty()) return err;
        i += d.size;
      }
    }
    return "";
  }

 private:
  void clear() {
    cells.assign(height_, std::vector<Shown>(width_));
    for (auto& row : cells) {
      for (auto& cell : row) cell.style = Style{};
    }
  }

  Shown erased() const { return Shown{U" ", Style{Color(), pen_.bg, AttrNone}, false}; }

  // Erases columns [from, to) of the cursor's row; a wide character cut in two is wiped.
  void erase(int from, int to) {
    if (from > 0 && cells[y][from].covered) wipe(from - 1);
    if (to < width_ && cells[y][to].covered) wipe(to);
    for (int c = from; c < to; ++c) cells[y][c] = erased();
  }

  // Rows top_..bottom_ move up by n (down when n is negative); blank rows come in.
  void scroll(int n) {
    ++scrolls;
    auto& r = cells;
    for (int i = 0; i < std::abs(n); ++i) {
      if (n > 0) {
        std::rotate(r.begin() + top_, r.begin() + top_ + 1, r.begin() + bottom_ + 1);
        r[bottom_].assign(width_, erased());
      } else {
        std::rotate(r.begin() + top_, r.begin() + bottom_, r.begin() + bottom_ + 1);
        r[top_].assign(width_, erased());
      }
    }
  }

  void wipe(int cx) {
    cells[y][cx] = Shown{U"<wiped>", pen_, false};
  }

  // ICH and DCH: n cells inserted at the cursor (those pushed past the edge are lost) or
  // deleted there (blanks come in at the edge). A wide character cut in two is wiped.
  std::string shift(int n, bool insert) {
    // Terminals differ in whether such attributes come in with the blanks.
    if (pen_.attrs & ShowsOnBlank) return "characters inserted or deleted in a pen that shows on blanks";
    ++shifts;
    auto& row = cells[y];
    n = std::min(n, width_ - x);
    if (row[x].covered) wipe(x - 1);
    if (insert) {
      if (row[width_ - n].covered) wipe(width_ - n - 1);
      std::copy_backward(row.begin() + x, row.end() - n, row.end());
      std::fill_n(row.begin() + x, n, erased());
    } else {
      if (x + n < width_ && row[x + n].covered) wipe(x + n);
      std::copy(row.begin() + x + n, row.end(), row.begin() + x);
      std::fill(row.end() - n, row.end(), erased());
    }
    return "";
  }

  std::string put(char32_t r) {
    int w = unicode::DisplayWidth(r);
    if (narrowEmoji && r >= 0x1F000) w = 1;
    if (spacingMarks && unicode::IsMark(r)) w = 1;
    if (w == 0) {
      if (!unicode::IsMark(r)) return "a zero-width format character";
      int at = wrap_ ? x : x - 1;
      if (at >= 0 && cells[y][at].covered) --at;  // it joins the wide character
      if (at < 0) return "a combining mark with nothing to combine with";
      cells[y][at].text += r;
      return "";
    }
    if (wrap_) return "a character past the last column";
    if (w == 2 && x == width_ - 1) return "a wide character in the last column";
    for (int c = x; c < x + w; ++c) {
      if (cells[y][c].covered) wipe(c - 1);
      if (c + 1 < width_ && cells[y][c + 1].covered && c == x + w - 1) wipe(c + 1);
    }
    cells[y][x] = Shown{std::u32string(1, r), pen_, false};
    if (w == 2) cells[y][x + 1] = Shown{U"", pen_, true};
    x += w;
    if (x >= width_) {
      x = width_ - 1;
      wrap_ = true;
    }
    return "";
  }

  std::vector<int> numbers(std::string_view p) {
    std::vector<int> v{0};
    for (char c : p) {
      if (c == ';') {
        v.push_back(0);
      } else {
        v.back() = v.back() * 10 + (c - '0');
      }
    }
    return v;
  }

  std::string csi(std::string_view p, char f) {
    if (p == "?25" && (f == 'h' || f == 'l')) {
      cursorVisible = f == 'h';
      return "";
    }
    if ((p == "0 " || p == "2 ") && f == 'q') return "";
    for (char c : p) {
      if (c != ';' && (c < '0' || c > '9')) return fmt::format("CSI {}{}", p, f);
    }
    auto v = numbers(p);
    int n = std::max(v[0], 1);
    wrap_ = false;
    switch (f) {
      case 'H':
        y = std::min(n, height_) - 1;
        x = std::min(v.size() > 1 ? std::max(v[1], 1) : 1, width_) - 1;
        return "";
      case 'A': y = std::max(y - n, 0); return "";
      case 'B': y = std::min(y + n, height_ - 1); return "";
      case 'C': x = std::min(x + n, width_ - 1); return "";
      case 'D': x = std::max(x - n, 0); return "";
      case 'G': x = std::min(n, width_) - 1; return "";
      case 'J':
        if (v[0] != 2) return "CSI J";
        clear();
        return "";
      case 'K':
        if (v[0] != 0) return "CSI K";
        erase(x, width_);
        return "";
      case 'X': erase(x, std::min(x + n, width_)); return "";
      case '@': return shift(n, true);
      case 'P': return shift(n, false);
      case 'r':
        top_ = std::max(v[0], 1) - 1;
        bottom_ = std::min(v.size() > 1 && v[1] > 0 ? v[1] : height_, height_) - 1;
        if (top_ >= bottom_) return "an empty scroll region";
        x = y = 0;
        return "";
      case 'S': scroll(std::min(n, bottom_ - top_ + 1)); return "";
      case 'T': scroll(-std::min(n, bottom_ - top_ + 1)); return "";
      case 'm': return sgr(v);
      default: return fmt::format("CSI {}{}", p, f);
    }
  }

  std::string sgr(const std::vector<int>& v) {
    for (std::size_t i = 0; i < v.size(); ++i) {
      int c = v[i];
      auto color = [&](Color& into) {
        if (i + 2 < v.size() && v[i + 1] == 5) {
          into = Color::Palette(v[i + 2]);
          i += 2;
        } else if (i + 4 < v.size() && v[i + 1] == 2) {
          into = Color::RGB(v[i + 2], v[i + 3], v[i + 4]);
          i += 4;
        }
      };
      if (c == 0) pen_ = Style{};
      else if (c == 1) pen_.attrs |= AttrBold;
      else if (c == 2) pen_.attrs |= AttrDim;
      else if (c == 3) pen_.attrs |= AttrItalic;
      else if (c == 4) pen_.attrs |= AttrUnderline;
      else if (c == 5) pen_.attrs |= AttrBlink;
      else if (c == 7) pen_.attrs |= AttrReverse;
      else if (c == 9) pen_.attrs |= AttrStrike;
      else if (c == 22) pen_.attrs &= ~(AttrBold | AttrDim);
      else if (c == 24) pen_.attrs &= ~AttrUnderline;
      else if (c == 25) pen_.attrs &= ~AttrBlink;
      else if (c == 27) pen_.attrs &= ~AttrReverse;
      else if (c >= 30 && c <= 37) pen_.fg = Color::Palette(c - 30);
      else if (c >= 90 && c <= 97) pen_.fg = Color::Palette(c - 90 + 8);
      else if (c == 39) pen_.fg = Color();
      else if (c == 38) color(pen_.fg);
      else if (c >= 40 && c <= 47) pen_.bg = Color::Palette(c - 40);
      else if (c >= 100 && c <= 107) pen_.bg = Color::Palette(c - 100 + 8);
      else if (c == 49) pen_.bg = Color();
      else if (c == 48) color(pen_.bg);
      else return fmt::format("SGR {}", c);
    }
    return "";
  }

  int width_, height_;
  int top_ = 0, bottom_ = height_ - 1;
  bool wrap_ = false;
  Style pen_;
  std::optional<std::tuple<int, int, Style>> saved_;
};

// What the terminal must show for a grid: each character with its combining marks, the right
// half of a wide character covered, a lone mark on a space, no format characters, controls as
// visible symbols.
inline std::string Mismatch(const Terminal& t, const CellGrid& g, ColorMode mode) {
  for (int y = 0; y < g.Height(); ++y) {
    for (int x = 0; x < g.Width(); ++x) {
      const Cell& cell = g.At(x, y);
      char32_t r = VisibleRune(cell.rune);
      int w = cell.width == 2 && x + 1 < g.Width() ? 2 : cell.width == 0 ? 0 : 1;
      std::u32string want(1, r);
      if (w == 0 || unicode::DisplayWidth(r) != w) want = U" ";
      if (w == 1 && unicode::DisplayWidth(r) == 0 && unicode::IsMark(r)) want += r;
      for (char32_t m : cell.MarkRunes()) {
        if (m != 0 && unicode::IsMark(m)) want += m;
      }
      Style style{ColorFor(mode, cell.style.fg), ColorFor(mode, cell.style.bg), cell.style.attrs};
      const auto& got = t.cells[y][x];
      // A space shows only its background unless an attribute shows on it.
      bool blank = want == U" " && !(style.attrs & ShowsOnBlank) && !(got.style.attrs & ShowsOnBlank);
      bool looksSame = blank ? got.style.bg == style.bg : got.style == style;
      if (got.covered || got.text != want || !looksSame) {
        return fmt::format("cell {},{}: shows {} (covered {}), want U+{:04X}", x, y,
                           unicode::Encode(got.text), got.covered, uint32_t(r));
      }
      if (w == 2 && x + 1 < g.Width()) {
        if (!t.cells[y][x + 1].covered) return fmt::format("cell {},{} not covered", x + 1, y);
        ++x;
      }
    }
  }
  // A terminal larger than the frames shows nothing past them.
  for (int y = 0; y < static_cast<int>(t.cells.size()); ++y) {
    for (int x = 0; x < static_cast<int>(t.cells[y].size()); ++x) {
      const auto& got = t.cells[y][x];
      if (!g.Inside(x, y) && (got.text != U" " || got.covered || !(got.style == Style{}))) {
        return fmt::format("cell {},{} past the frame shows {}", x, y, unicode::Encode(got.text));
      }
    }
  }
  return "";
}

inline std::string FrameBytes(TtyOutput& o, const CellGrid& g, CursorState cursor = {}) {
  std::string out;
  o.Frame(g, cursor, out);
  return out;
}


// A terminal of the new size after a resize: what it showed before is not to be trusted.
inline Terminal Resized(const Terminal& t, int w, int h) {
  Terminal r(w, h);
  r.cursorVisible = t.cursorVisible;
  return r;
}

// Sends the frame to the terminal; the first way the terminal then differs from the grid and
// the cursor, or "". A second frame without changes must write nothing.
inline std::string SendFrame(TtyOutput& o, const CellGrid& g, Terminal& t, const CursorState& cursor, ColorMode mode) {
  if (auto err = t.Run(FrameBytes(o, g, cursor)); !err.empty()) return err;
  if (auto err = Mismatch(t, g, mode); !err.empty()) return err;
  if (t.cursorVisible != cursor.visible) return "cursor visibility";
  if (cursor.visible && std::pair(t.x, t.y) != std::pair(cursor.x, cursor.y)) return "cursor place";
  if (!FrameBytes(o, g, cursor).empty()) return "an unchanged frame wrote bytes";
  return "";
}

// Moves the characters of columns [at, end) of row y by `by` cells, as typing or deleting in
// the middle of a line does: the cells that come in are `fill`, those pushed past end are lost.
inline void ShiftText(CellGrid& g, int y, int at, int end, int by, char32_t fill, const Style& style) {
  std::vector<Cell> moved(&g.At(at, y), &g.At(0, y) + end);
  if (by > 0) {
    moved.insert(moved.begin(), by, Cell{fill, style});
  } else {
    moved.erase(moved.begin(), moved.begin() + std::min<int>(-by, end - at));
  }
  moved.resize(end - at, Cell{fill, style});
  for (int x = at; x < end; ++x) {
    const Cell& c = moved[x - at];
    if (c.Continuation()) continue;  // put with the character it continues
    g.Put(x, y, c.rune, c.style);
    for (char32_t m : c.MarkRunes()) {
      if (m != 0) g.Combine(x, y, m);
    }
  }
}

}  // namespace zg::testing
