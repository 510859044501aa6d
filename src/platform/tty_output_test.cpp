#include "platform/tty_output.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/unicode.hpp"

namespace zg {
namespace {

// Attributes that show on a space.
constexpr std::uint8_t kShowOnBlank = AttrReverse | AttrUnderline | AttrStrike;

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
    if (pen_.attrs & kShowOnBlank) return "characters inserted or deleted in a pen that shows on blanks";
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
std::string mismatch(const Terminal& t, const CellGrid& g, ColorMode mode) {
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
      bool blank = want == U" " && !(style.attrs & kShowOnBlank) && !(got.style.attrs & kShowOnBlank);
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

std::string frame(TtyOutput& o, const CellGrid& g, CursorState cursor = {}) {
  std::string out;
  o.Frame(g, cursor, out);
  return out;
}

CursorState cursorAt(int x, int y, bool visible = true) {
  CursorState c;
  c.visible = visible;
  c.x = x;
  c.y = y;
  return c;
}

CellGrid grid(int w, int h) {
  CellGrid g;
  g.Resize(w, h);
  return g;
}

TEST(TtyOutput, UnchangedFramesWriteNothingAndSmallChangesLittle) {
  TtyOutput o(ColorMode::Colors256);
  CellGrid g = grid(20, 5);
  CursorState cursor = cursorAt(3, 1);
  EXPECT_EQ(frame(o, g, cursor), "\x1b[0m\x1b[H\x1b[2J\n\x1b[3C\x1b[?25h");
  EXPECT_EQ(frame(o, g, cursor), "");

  g.At(5, 2).rune = 'x';
  // Down and along, the cursor's place saved on leaving it and restored at the end.
  EXPECT_EQ(frame(o, g, cursor), "\x1b" "7\n\x1b[2Cx\x1b" "8");
  EXPECT_EQ(frame(o, g, cursor), "");

  // Typing at the cursor: the character, and the cursor is already where it goes next.
  g.At(3, 1).rune = 'a';
  cursor.x = 4;
  EXPECT_EQ(frame(o, g, cursor), "a");

  // Neighbours need no move; a short gap of unchanged text is cheaper written again.
  g.At(10, 4).rune = 'p';
  g.At(11, 4).rune = 'q';
  g.At(13, 4).rune = 's';
  cursor.visible = false;
  EXPECT_EQ(frame(o, g, cursor), "\x1b[5;11Hpq s\x1b[?25l");
  g.At(10, 4).rune = 'P';
  g.At(19, 4).rune = 'Z';
  EXPECT_EQ(frame(o, g, cursor), "\x1b[4DP\x1b[8CZ");

  o.Invalidate();  // a forced redraw clears and draws what is not blank
  EXPECT_EQ(frame(o, g, cursor), "\x1b[0m\x1b[H\x1b[2J\n\x1b[3Ca\n\x1b[Cx\x1b[5;11HPq s\x1b[5CZ\x1b[?25l");
}

// Typing in an editor: the typed character, the editor's own cursor cell after it and the
// column in a status row below. The cursor's place and pen are saved on the way and restored at
// the end, so each keystroke starts where the cursor stands, in the text's pen.
TEST(TtyOutput, TheCursorsPlaceIsSavedOnTheWayToRowsBelow) {
  TtyOutput o(ColorMode::Colors16);
  CellGrid g = grid(20, 4);
  const Style text{Color::Palette(11), Color::Palette(4)}, mark{Color::Palette(0), Color::Palette(14)},
      status{Color::Palette(4), Color::Palette(7)};
  auto type = [&](int column) {
    for (int x = 0; x < column; ++x) g.At(x, 1) = Cell{'a', text};
    g.At(column, 1) = Cell{' ', mark};
    g.At(19, 3) = Cell{static_cast<char32_t>('0' + column), status};
    return frame(o, g, cursorAt(column, 1));
  };
  type(1);
  EXPECT_EQ(type(2), "a\x1b" "7\x1b[30;106m \x1b[4;20H\x1b[34;47m2\x1b" "8");
  EXPECT_EQ(type(3), "a\x1b" "7\x1b[30;106m \x1b[4;20H\x1b[34;47m3\x1b" "8");
  // Nothing below the cursor changes: no save, the cursor is where the writing ended.
  g.At(3, 1) = Cell{'a', text};
  g.At(4, 1) = Cell{' ', mark};
  EXPECT_EQ(frame(o, g, cursorAt(4, 1)), "a\x1b[30;106m \b");
}

TEST(TtyOutput, StylesChangeOnlyWhenTheyDiffer) {
  struct Case {
    ColorMode mode;
    Style style;
    std::string want, back;  // the pen for the style; back to the default style afterwards
  } cases[] = {
      {ColorMode::Colors256, Style{Color::Palette(1), Color::Palette(12), AttrBold}, "\x1b[1;31;104m", "\x1b[0m"},
      {ColorMode::Colors256, Style{Color::RGB(255, 0, 0), {}, AttrNone}, "\x1b[38;5;196m", "\x1b[39m"},
      {ColorMode::Colors256, Style{{}, Color::Palette(200), AttrUnderline | AttrReverse}, "\x1b[4;7;48;5;200m", "\x1b[0m"},
      {ColorMode::TrueColor, Style{Color::RGB(1, 2, 3), Color::RGB(250, 251, 252), AttrItalic}, "\x1b[3;38;2;1;2;3;48;2;250;251;252m", "\x1b[0m"},
      {ColorMode::Colors16, Style{Color::RGB(250, 10, 10), Color::Palette(196), AttrDim | AttrBlink}, "\x1b[2;5;91;101m", "\x1b[0m"},
      {ColorMode::Colors16, Style{Color::Palette(7), Color::Palette(4), AttrNone}, "\x1b[37;44m", "\x1b[39;49m"},
      {ColorMode::Colors256, Style{{}, {}, AttrStrike}, "\x1b[9m", "\x1b[0m"},
  };
  for (const auto& c : cases) {
    TtyOutput o(c.mode);
    CellGrid g = grid(4, 1);
    frame(o, g);
    g.At(0, 0) = Cell{'a', c.style};
    g.At(1, 0) = Cell{'b', c.style};
    EXPECT_EQ(frame(o, g), c.want + "ab") << c.want.substr(1);
    // A colour change alone changes only the colour; losing an attribute needs a reset.
    g.At(0, 0).style = c.style.Foreground(Color::Palette(2));
    g.At(1, 0).style = Style{};
    EXPECT_EQ(frame(o, g), "\r\x1b[32ma" + c.back + "b") << c.want.substr(1);
  }

  // Bold ends by its own code when the colours stay; italic only by a reset.
  TtyOutput o(ColorMode::Colors256);
  CellGrid g = grid(3, 1);
  frame(o, g);
  const Color fg = Color::Palette(3), bg = Color::Palette(4);
  g.At(0, 0) = Cell{'a', Style{fg, bg, AttrBold}};
  g.At(1, 0) = Cell{'b', Style{fg, bg, AttrNone}};
  g.At(2, 0) = Cell{'c', Style{fg, bg, AttrItalic}};
  EXPECT_EQ(frame(o, g), "\x1b[1;33;44ma\x1b[22mb\x1b[3mc");
  g.At(2, 0).style = Style{fg, bg, AttrNone};
  EXPECT_EQ(frame(o, g), "\x1b[1;3H\x1b[0;33;44mc");  // after the last column the place is not sure
}

TEST(TtyOutput, ColoursReduceToWhatTheTerminalShows) {
  struct Case {
    ColorMode mode;
    Color in, want;
  } cases[] = {
      {ColorMode::Colors256, Color::RGB(0, 0, 0), Color::Palette(16)},
      {ColorMode::Colors256, Color::RGB(255, 255, 255), Color::Palette(231)},
      {ColorMode::Colors256, Color::RGB(95, 135, 175), Color::Palette(67)},
      {ColorMode::Colors256, Color::RGB(128, 128, 128), Color::Palette(244)},
      {ColorMode::Colors256, Color::RGB(100, 102, 99), Color::Palette(241)},  // near grey
      {ColorMode::Colors256, Color::RGB(200, 30, 40), Color::Palette(160)},
      {ColorMode::Colors256, Color::Palette(201), Color::Palette(201)},
      {ColorMode::Colors16, Color::RGB(250, 10, 10), Color::Palette(9)},
      {ColorMode::Colors16, Color::RGB(0, 0, 130), Color::Palette(4)},
      {ColorMode::Colors16, Color::RGB(120, 120, 120), Color::Palette(8)},
      {ColorMode::Colors16, Color::Palette(196), Color::Palette(9)},
      {ColorMode::Colors16, Color::Palette(232), Color::Palette(0)},
      {ColorMode::Colors16, Color::Palette(5), Color::Palette(5)},
      {ColorMode::Colors16, Color(), Color()},
      {ColorMode::TrueColor, Color::RGB(1, 2, 3), Color::RGB(1, 2, 3)},
      {ColorMode::TrueColor, Color::RGB(0, 0, 95), Color::Palette(17)},      // exactly in the cube
      {ColorMode::TrueColor, Color::RGB(138, 138, 138), Color::Palette(245)},  // exactly on the ramp
      {ColorMode::TrueColor, Color::RGB(143, 143, 143), Color::RGB(143, 143, 143)},
      {ColorMode::TrueColor, Color::RGB(0, 0, 0), Color::Palette(16)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColorFor(c.mode, c.in), c.want) << fmt::format("{:06x} {}", c.in.Hex(), int(c.mode));
  }
  EXPECT_EQ(ColorModeFor("xterm-256color", ""), ColorMode::Colors256);
  EXPECT_EQ(ColorModeFor("xterm", "truecolor"), ColorMode::TrueColor);
  EXPECT_EQ(ColorModeFor("screen-256color", "24bit"), ColorMode::TrueColor);
  EXPECT_EQ(ColorModeFor("xterm", ""), ColorMode::Colors16);
  EXPECT_EQ(ColorModeFor("linux", "yes"), ColorMode::Colors16);
}

// Puts the runes on row y as text is drawn: each at the next column, as wide as it is; a
// zero-width rune joins the one before it, or takes a cell of its own when it comes first.
void drawText(CellGrid& g, int y, std::u32string_view runes) {
  int x = 0, last = -1;
  for (char32_t r : runes) {
    if (unicode::DisplayWidth(r) == 0 && last >= 0) {
      g.Combine(last, y, r);
      continue;
    }
    g.Put(x, y, r, {});
    last = x;
    x += std::max(unicode::DisplayWidth(r), 1);
  }
}

TEST(TtyOutput, WideCombiningAndControlCharactersKeepTheTerminalInStep) {
  struct Case {
    std::u32string text;
  } cases[] = {
      {U"日x本a"},
      {U"abcde日"},                     // no room for a wide character in the last column
      {U"\x01\x1b\x7f\x9b\x85z"},        // controls show as symbols
      {U"a\u0301b\u200bc"},             // a mark with its character, a zero-width space not sent
      {U"\u0301b\u0302\u0303\u0304"},   // a lone mark on a space; a third mark is dropped
      {U"日\u0301\U0001F600\u0323x"},     // marks on wide characters
      {U"\U0001F600x\U0001F600"},
      {std::u32string{0xD800, 0x110000, 'q'}},
  };
  for (const auto& c : cases) {
    TtyOutput o(ColorMode::TrueColor);
    CellGrid g = grid(6, 2);
    drawText(g, 1, c.text);
    Terminal t(6, 2);
    std::string out = frame(o, g, cursorAt(5, 1));
    EXPECT_EQ(t.Run(out), "") << unicode::Encode(c.text);
    EXPECT_EQ(mismatch(t, g, ColorMode::TrueColor), "") << unicode::Encode(c.text);
    EXPECT_EQ(t.x, 5);
  }
}

TEST(TtyOutput, WhereATerminalMayCountWidthsOtherwiseTheCursorMovesExplicitly) {
  struct Case {
    char32_t doubtful;
    bool narrowEmoji, spacingMarks;
  } cases[] = {{0x1F600, true, false}, {0x0301, false, true}};
  for (const auto& c : cases) {
    TtyOutput o(ColorMode::TrueColor);
    CellGrid g = grid(8, 1);
    Terminal t(8, 1);
    t.narrowEmoji = c.narrowEmoji;
    t.spacingMarks = c.spacingMarks;
    ASSERT_EQ(t.Run(frame(o, g)), "");
    g.Put(0, 0, c.doubtful, {});
    g.Put(2, 0, 'a', {});
    g.Put(3, 0, 'b', {});
    ASSERT_EQ(t.Run(frame(o, g, cursorAt(4, 0))), "");
    EXPECT_EQ(t.cells[0][2].text, U"a") << std::uint32_t(c.doubtful);
    EXPECT_EQ(t.cells[0][3].text, U"b") << std::uint32_t(c.doubtful);
    EXPECT_EQ(t.x, 4) << std::uint32_t(c.doubtful);
  }
}

// A terminal of the new size after a resize: what it showed before is not to be trusted.
Terminal resized(const Terminal& t, int w, int h) {
  Terminal r(w, h);
  r.cursorVisible = t.cursorVisible;
  return r;
}

// Sends the frame to the terminal; the first way the terminal then differs from the grid and
// the cursor, or "". A second frame without changes must write nothing.
std::string sendFrame(TtyOutput& o, const CellGrid& g, Terminal& t, const CursorState& cursor, ColorMode mode) {
  if (auto err = t.Run(frame(o, g, cursor)); !err.empty()) return err;
  if (auto err = mismatch(t, g, mode); !err.empty()) return err;
  if (t.cursorVisible != cursor.visible) return "cursor visibility";
  if (cursor.visible && std::pair(t.x, t.y) != std::pair(cursor.x, cursor.y)) return "cursor place";
  if (!frame(o, g, cursor).empty()) return "an unchanged frame wrote bytes";
  return "";
}

// Moves the characters of columns [at, end) of row y by `by` cells, as typing or deleting in
// the middle of a line does: the cells that come in are `fill`, those pushed past end are lost.
void shiftText(CellGrid& g, int y, int at, int end, int by, char32_t fill, const Style& style) {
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

// Random frames over cells full of awkward characters and styles, with parts of rows shifted
// sideways now and then: after every frame the terminal shows exactly the grid (and nothing past
// it when it is larger), and a frame without changes writes nothing.
TEST(TtyOutput, RandomFramesAlwaysLeaveTheTerminalShowingTheGrid) {
  const char32_t runes[] = {'a', 'Z', ' ', U'é', 0x0301, U'日', U'本', 0xFF21, 0x1F600, 0x200B,
                            0x01, 0x1B, 0x7F, 0x9B, 0x85, 0xD800, 0x110000, U'…', 0x00AD, 0x0323, 0xFE0F};
  const Style styles[] = {Style{}, Style{Color::Palette(3), {}, AttrBold},
                          Style{Color::RGB(10, 200, 30), Color::Palette(236), AttrNone},
                          Style{{}, Color::RGB(40, 40, 40), AttrReverse | AttrUnderline},
                          Style{Color::Palette(9), {}, AttrStrike}};
  int shifts = 0;
  // The last run on a terminal larger than the frames, which must stay blank past them.
  for (auto [mode, margin] : {std::pair{ColorMode::Colors16, 0}, {ColorMode::Colors256, 0},
                              {ColorMode::TrueColor, 0}, {ColorMode::TrueColor, 3}}) {
    std::mt19937 rng(7 + static_cast<int>(mode) + margin);
    int w = 16, h = 4;
    TtyOutput o(mode);
    CellGrid g = grid(w, h);
    Terminal t(w + margin, h + margin);
    if (margin > 0) o.SetTerminalSize(w + margin, h + margin);
    for (int step = 0; step < 400; ++step) {
      if (step % 97 == 96) {
        w = 5 + rng() % 16;
        h = 2 + rng() % 4;
        g.Resize(w, h);
        shifts += t.shifts;
        t = resized(t, w + margin, h + margin);
        if (margin > 0) o.SetTerminalSize(w + margin, h + margin);
      } else if (step % 41 == 40) {
        o.Invalidate();
      }
      if (rng() % 2 == 0) {
        const int at = rng() % w, end = at + 1 + rng() % (w - at), by = 1 + rng() % 3;
        shiftText(g, rng() % h, at, end, rng() % 2 ? by : -by, runes[rng() % std::size(runes)],
                  styles[rng() % std::size(styles)]);
      }
      for (int n = rng() % 6; n > 0; --n) {
        int x = rng() % w, y = rng() % h;
        char32_t r = runes[rng() % std::size(runes)];
        if (rng() % 4 == 0) {
          g.Combine(x, y, r);  // a no-op unless r is a zero-width rune
        } else {
          g.Put(x, y, r, styles[rng() % std::size(styles)]);
        }
      }
      CursorState cursor = cursorAt(int(rng() % w), int(rng() % h), rng() % 3 != 0);
      ASSERT_EQ(sendFrame(o, g, t, cursor, mode), "") << "step " << step;
    }
    shifts += t.shifts;
  }
  EXPECT_GT(shifts, 100) << "the frames should have moved cells sideways often";
}

// Puts the runes on row y from column x0 as text is drawn, clipped at column x1: a zero-width rune
// joins the character before it.
void putText(CellGrid& g, int x0, int x1, int y, std::u32string_view runes, const Style& style) {
  int x = x0;
  for (char32_t r : runes) {
    int w = unicode::DisplayWidth(r);
    if (w == 0 && x > x0) {
      g.Combine(x - 1, y, r);
      continue;
    }
    if (x + std::max(w, 1) > x1) break;
    g.Put(x, y, r, style);
    x += std::max(w, 1);
  }
}

// A line of coloured code in a window: typing or deleting in its middle moves the rest of the
// line on the terminal (ICH, DCH) instead of sending it again, and the window's frame, its scroll
// bar and the desktop to the right stay where they are. Where the rest is short it is drawn.
TEST(TtyOutput, CharactersTypedOrDeletedInARowMoveTheRestOfIt) {
  const Style frameStyle{Color::Palette(15), Color::Palette(4)}, plain{Color::Palette(7), Color::Palette(4)},
      keyword{Color::Palette(15), Color::Palette(4), AttrBold}, number{Color::Palette(13), Color::Palette(4)},
      bar{Color::Palette(0), Color::Palette(6)}, desktop{Color::Palette(8), Color::Palette(0)};
  const int w = 40;
  // The window spans columns 0 to `right` (its frame), the desktop the rest; with right past the
  // last column the text runs to the terminal's edge.
  auto draw = [&](CellGrid& g, std::u32string_view text, int right) {
    const int textEnd = right < w ? right - 1 : w;
    g.FillRow(0, w, 0, U'▒', desktop);
    g.Put(0, 0, U'║', frameStyle);
    g.FillRow(1, textEnd, 0, ' ', plain);
    for (int i = 0; i < static_cast<int>(text.size()) && 1 + i < textEnd; ++i) {
      const char32_t r = text[i];
      g.Put(1 + i, 0, r, r >= '0' && r <= '9' ? number : i < 3 ? keyword : plain);
    }
    g.Put(right - 1, 0, U'░', bar);
    g.Put(right, 0, U'║', frameStyle);
  };
  const std::u32string line = U"let total = sum(values) * 2 + 1024";
  struct Case {
    const char* name;
    int right;
    std::u32string after;
    int cursorBefore, cursorAfter;
    std::string want;
  } cases[] = {
      // The desktop right of the window: the rest of the line moves with a deletion where the
      // line ends, then an insertion at the cursor.
      // The last character falls off the text area at column 34.
      {"typed", 36, U"let toxtal = sum(values) * 2 + 1024", 7, 8, "\x1b[27C\x1b[P\r\x1b[7C\x1b[@\x1b[37;44mx"},
      // "to" deleted: the two blanks the insertion brings in are in the pen of the desktop
      // drawn last, and drawn again.
      {"deleted", 36, U"let tal = sum(values) * 2 + 1024", 7, 5, "\b\x1b[2P\x1b[27C\x1b[2@\x1b[37;44m  \r\x1b[5C"},
      // The text runs to the edge: the cells pushed over it are the ones to lose.
      {"typed at the edge", 41, U"let toxtal = sum(values) * 2 + 1024", 7, 8, "\x1b[@\x1b[37mx"},
      // Near the end of the line the rest is drawn again.
      {"typed near the end", 36, U"let total = sum(values) * 2 + 10x24", 33, 34, "\x1b[37;44mx\x1b[95m2\b"},
  };
  for (const auto& c : cases) {
    TtyOutput o(ColorMode::Colors256);
    CellGrid g = grid(w, 1);
    Terminal t(w, 1);
    draw(g, line, c.right);
    ASSERT_EQ(sendFrame(o, g, t, cursorAt(c.cursorBefore, 0), ColorMode::Colors256), "") << c.name;
    draw(g, c.after, c.right);
    std::string out = frame(o, g, cursorAt(c.cursorAfter, 0));
    EXPECT_EQ(out, c.want) << c.name;
    EXPECT_EQ(t.Run(out), "") << c.name;
    EXPECT_EQ(mismatch(t, g, ColorMode::Colors256), "") << c.name;
    EXPECT_EQ(std::pair(t.x, t.y), std::pair(c.cursorAfter, 0)) << c.name;
  }
}

TEST(TtyOutput, RowsThatMoveAreScrolledAndBlankRunsErased) {
  const Style text{Color::Palette(7), Color::Palette(4), AttrNone};
  const Style bar{Color::Palette(0), Color::Palette(7), AttrNone};
  TtyOutput o(ColorMode::Colors256);
  CellGrid g = grid(12, 6);
  // A bar on the first and last rows, four rows of text on blue between them.
  auto draw = [&](int first) {
    g.Fill(Cell{' ', text});
    putText(g, 0, 12, 0, U"menu", bar);
    putText(g, 0, 12, 5, U"status", bar);
    static const std::u32string lines[] = {U"alpha", U"beta gamma", U"delta", U"epsilon", U"zeta eta", U"theta"};
    for (int y = 1; y <= 4; ++y) putText(g, 0, 12, y, lines[first + y - 1], text);
  };
  Terminal t(12, 6);
  auto shows = [&](std::string_view out) {
    std::string err = t.Run(out);
    return err.empty() ? mismatch(t, g, ColorMode::Colors256) : err;
  };
  draw(0);
  ASSERT_EQ(shows(frame(o, g)), "");

  // Up by a row and back down: the row that comes in is drawn, and its blanks are erased.
  draw(1);
  std::string out = frame(o, g);
  EXPECT_EQ(out, "\x1b[0m\x1b[2;5r\x1b[S\x1b[r\x1b[5H\x1b[37;44mzeta eta\x1b[K");
  EXPECT_EQ(shows(out), "");
  draw(0);
  out = frame(o, g);
  EXPECT_EQ(out, "\x1b[0m\x1b[2;5r\x1b[T\x1b[r\n\x1b[37;44malpha\x1b[K");
  EXPECT_EQ(shows(out), "");

  // The whole screen moves without a region.
  g.Fill(Cell{' ', text});
  for (int y = 0; y < 6; ++y) putText(g, 0, 12, y, std::u32string(12, U'a' + y), text);
  ASSERT_EQ(shows(frame(o, g)), "");
  for (int y = 0; y < 6; ++y) putText(g, 0, 12, y, std::u32string(12, U'c' + y), text);
  out = frame(o, g);
  EXPECT_EQ(out, "\x1b[0m\x1b[2S\x1b[5H\x1b[37;44mgggggggggggg\x1b[6Hhhhhhhhhhhhh");
  EXPECT_EQ(shows(out), "");

  // Blanks inside a row are erased by count; a blank in another colour is written in the pen
  // that has its background.
  putText(g, 1, 11, 2, std::u32string(10, U' '), text);
  g.At(0, 3) = Cell{' ', Style{Color::Palette(1), Color::Palette(4), AttrBold}};
  out = frame(o, g);
  EXPECT_EQ(out, "\x1b[3;2H\x1b[10X\n\r ");
  EXPECT_EQ(shows(out), "");

  // On a terminal wider than the frames, blanks up to the frame's edge are erased by count:
  // erasing to the end of the terminal's row would colour what lies past the frame.
  TtyOutput narrow(ColorMode::Colors256);
  narrow.SetTerminalSize(20, 6);
  Terminal wide(20, 6);
  ASSERT_EQ(wide.Run(frame(narrow, g)), "");
  putText(g, 2, 12, 4, std::u32string(10, U' '), text);
  out = frame(narrow, g);
  EXPECT_EQ(out, "\x1b[5;3H\x1b[10X");
  EXPECT_EQ(wide.Run(out), "");
  EXPECT_EQ(mismatch(wide, g, ColorMode::Colors256), "");
}

// A page down through code whose lines follow a pattern: no row comes over exactly, but moved
// by the page's remainder each row differs only in its numbers. Prose that only shares its
// blanks with the rows nearby is drawn in place.
TEST(TtyOutput, RowsThatResembleRowsShownNearbyAreScrolledWhenThatIsCheaper) {
  const Style plain{Color::Palette(7), Color::Palette(4)}, keyword{Color::Palette(15), Color::Palette(4), AttrBold},
      number{Color::Palette(13), Color::Palette(4)}, gutter{Color::Palette(6), Color::Palette(4)};
  const int w = 60, h = 24;
  CellGrid g = grid(w, h);
  auto code = [&](int first) {
    for (int y = 0; y < h; ++y) {
      const int line = first + y;
      g.FillRow(0, w, y, ' ', plain);
      putText(g, 0, 5, y, unicode::Decode(fmt::format("{:5}", line)), gutter);
      switch (line % 4) {
        case 0: putText(g, 6, w, y, U"function", keyword); putText(g, 15, w, y, unicode::Decode(fmt::format("f{:07} = |a, b| {{", line)), plain); break;
        case 1: putText(g, 8, w, y, U"let", keyword); putText(g, 12, w, y, U"x = a +", plain); putText(g, 20, w, y, unicode::Decode(fmt::format("{:7}", line)), number); break;
        case 2: putText(g, 8, w, y, U"return", keyword); putText(g, 15, w, y, U"x", plain); break;
        default: putText(g, 6, w, y, U"}", plain);
      }
    }
  };
  Terminal t(w, h);
  TtyOutput o(ColorMode::Colors256);
  code(1);
  ASSERT_EQ(t.Run(frame(o, g)), "");
  code(1 + h - 1);
  std::string paged = frame(o, g);
  ASSERT_EQ(t.Run(paged), "");
  EXPECT_EQ(mismatch(t, g, ColorMode::Colors256), "");
  EXPECT_EQ(t.scrolls, 1);
  TtyOutput fresh(ColorMode::Colors256);
  EXPECT_LT(paged.size(), frame(fresh, g).size() / 2);

  std::mt19937 rng(5);
  auto prose = [&] {
    for (int y = 0; y < h; ++y) {
      g.FillRow(0, w, y, ' ', plain);
      for (int x = 0, end = int(rng() % w); x < end; ++x) g.Put(x, y, U'a' + rng() % 26, plain);
    }
  };
  prose();
  ASSERT_EQ(t.Run(frame(o, g)), "");
  prose();
  ASSERT_EQ(t.Run(frame(o, g)), "");
  EXPECT_EQ(mismatch(t, g, ColorMode::Colors256), "");
  EXPECT_EQ(t.scrolls, 1);
}

// Frames like an editor's: a window whose text moves by whole rows under a scroll bar, as wide
// as the screen or not, with characters typed and deleted in its lines, on a desktop whose
// pattern differs from row to row or not, with a dialog on top now and then and resizes in
// between. Whatever the renderer scrolls, shifts, erases or writes, the terminal shows exactly
// the grid after every frame, and nothing past it when it is larger.
TEST(TtyOutput, ScrollingWindowsUnderDialogsAlwaysLeaveTheTerminalShowingTheGrid) {
  const std::u32string words[] = {U"let", U"x", U"=", U"日本", U"e\u0301t\u0323\u0302", U"\U0001F600",
                                  U"return", U"\"s\"", U"{", U"}", U"  ", U"\x01"};
  const Style styles[] = {Style{Color::Palette(7), Color::Palette(4), AttrNone},
                          Style{Color::Palette(15), Color::Palette(4), AttrBold},
                          Style{Color::RGB(200, 120, 0), Color::Palette(4), AttrUnderline},
                          Style{Color::Palette(0), Color::RGB(0, 170, 170), AttrNone}};
  const Style desktop{Color::Palette(12), Color::Palette(0), AttrNone};
  const Style dialog{Color::Palette(0), Color::Palette(7), AttrReverse};
  std::mt19937 rng(11);
  std::vector<std::vector<std::pair<std::u32string, Style>>> lines(300);
  for (auto& line : lines) {
    for (int n = rng() % 7; n > 0; --n) line.emplace_back(words[rng() % std::size(words)], styles[rng() % 3]);
  }
  int scrolls = 0, shifts = 0;
  // The last run on a terminal larger than the frames, which must stay blank past them.
  for (auto [mode, margin] : {std::pair{ColorMode::Colors16, 0}, {ColorMode::Colors256, 0},
                              {ColorMode::TrueColor, 0}, {ColorMode::Colors256, 5}}) {
    int w = 24, h = 12, top = 0;
    int left = 0, right = w, first = 1, last = h - 1, stagger = 0;
    Style paper = styles[0];
    TtyOutput o(mode);
    CellGrid g = grid(w, h);
    Terminal t(w + margin, h + margin);
    if (margin > 0) o.SetTerminalSize(w + margin, h + margin);
    for (int step = 0; step < 300; ++step) {
      if (step % 50 == 49) {
        w = 8 + rng() % 24;
        h = 5 + rng() % 12;
        g.Resize(w, h);
        scrolls += t.scrolls;
        shifts += t.shifts;
        t = resized(t, w + margin, h + margin);
        if (margin > 0) o.SetTerminalSize(w + margin, h + margin);
      }
      if (step % 50 == 49 || rng() % 12 == 0) {
        bool wide = rng() % 2 == 0;
        left = wide ? 0 : rng() % 3;
        right = wide ? w : w - rng() % 3;
        first = rng() % 2;
        last = h - rng() % 2;
        stagger = rng() % 2;
        paper = rng() % 2 ? styles[0] : Style{};
      }
      const int moves[] = {1, 1, 1, -1, 2, -3, 5, 0, h - 2, 2 - h};
      top = std::clamp(top + moves[rng() % std::size(moves)], 0, static_cast<int>(lines.size()) - h);
      // Typing or deleting in a visible line moves the rest of its row.
      if (auto& line = lines[top + first + rng() % std::max(last - first, 1)]; !line.empty() && rng() % 3 == 0) {
        auto& word = line[rng() % line.size()].first;
        const std::size_t at = rng() % (word.size() + 1);
        if (at < word.size() && rng() % 2 == 0) {
          word.erase(at, 1);
        } else {
          word.insert(at, 1, U"ab日é"[rng() % 4]);
        }
      }

      for (int y = 0; y < h; ++y) g.FillRow(0, w, y, stagger && y % 2 ? U'▒' : U'░', desktop);
      for (int y = first; y < last; ++y) {
        g.FillRow(left, right, y, ' ', paper);
        int x = left;
        for (const auto& [word, style] : lines[top + y]) {
          putText(g, x, right - 1, y, word, style);
          x += unicode::StringWidth(word) + 1;
          if (x >= right - 1) break;
        }
        char32_t bar = y == first ? U'▲' : y == last - 1 ? U'▼' : y - first == top % std::max(last - first, 1) ? U'▓' : U'░';
        g.Put(right - 1, y, bar, styles[3]);
      }
      if (rng() % 4 == 0) {
        int dx = rng() % w, dy = rng() % h;
        for (int y = dy; y < std::min(h, dy + 3); ++y) g.FillRow(dx, std::min(w, dx + 7), y, ' ', dialog);
        putText(g, dx + 1, w, std::min(h - 1, dy + 1), U"OK", dialog);
      }
      CursorState cursor = cursorAt(int(rng() % w), int(rng() % h), rng() % 3 != 0);
      ASSERT_EQ(sendFrame(o, g, t, cursor, mode), "") << "step " << step;
    }
    scrolls += t.scrolls;
    shifts += t.shifts;
  }
  EXPECT_GT(scrolls, 100) << "the frames should have scrolled often";
  EXPECT_GT(shifts, 100) << "the frames should have moved cells sideways often";
}

TEST(TtyOutput, CursorShapeAndColourAreSentWhenTheyChange) {
  TtyOutput o(ColorMode::Colors256);
  CellGrid g = grid(3, 1);
  EXPECT_EQ(frame(o, g), "\x1b[0m\x1b[H\x1b[2J\x1b[?25l");
  CursorState block{false, 0, 0, CursorShape::SteadyBlock, Color::RGB(0xff, 0x80, 0x00)};
  EXPECT_EQ(frame(o, g, block), "\x1b[2 q\x1b]12;#ff8000\x07");
  EXPECT_EQ(frame(o, g, block), "");
  EXPECT_EQ(frame(o, g), "\x1b[0 q\x1b]112\x07");
}

TEST(TtyOutput, ClipboardTextTravelsAsBase64) {
  EXPECT_EQ(ClipboardSequence(""), "\x1b]52;c;\x07");
  EXPECT_EQ(ClipboardSequence("f"), "\x1b]52;c;Zg==\x07");
  EXPECT_EQ(ClipboardSequence("fo"), "\x1b]52;c;Zm8=\x07");
  EXPECT_EQ(ClipboardSequence("foobar"), "\x1b]52;c;Zm9vYmFy\x07");
  EXPECT_EQ(ClipboardSequence("\x1b\x07\xff"), "\x1b]52;c;Gwf/\x07");
}

}  // namespace
}  // namespace zg
