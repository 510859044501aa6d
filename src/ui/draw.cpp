/*
 * Draws the shared pieces of the widgets through a painter: frames, shadows, scroll bars and
 * labels with a marked hot letter. Both scroll bars use one thumb calculation, and drawing and key
 * matching use one label parser, so what is shown and what reacts cannot drift apart.
 */
#include "ui/draw.hpp"

#include <algorithm>

#include "platform/unicode.hpp"

namespace zg::ui {

namespace {

struct FrameRunes {
  char32_t topLeft, horizontal, topRight, vertical, bottomLeft, bottomRight;
};
constexpr FrameRunes singleRunes{U'┌', U'─', U'┐', U'│', U'└', U'┘'};
constexpr FrameRunes doubleRunes{U'╔', U'═', U'╗', U'║', U'╚', U'╝'};

// The arrows take two cells, so the thumb can stand at offsets 0 to length - 3. With length 10,
// position 50, span 20 and total 120 it is 50 * 7 / 100 = 3. Content that fits entirely gives 0,
// which also avoids dividing by zero. The product is computed in 64 bits, and positions out of
// range are clamped to the ends.
int thumbOffset(int length, int position, int span, int total) {
  if (total - span <= 0 || length - 2 <= 1) return 0;
  long long offset = static_cast<long long>(position) * (length - 3) / (total - span);
  return static_cast<int>(std::clamp<long long>(offset, 0, length - 3));
}

}  // namespace

void DrawFrame(const Painter& p, const Rect& r, int kind, const Style& style) {
  // Smaller boxes have no room for separate corners. At exactly 2 by 2 the lines have length 0 and
  // only corners remain.
  if (r.W < 2 || r.H < 2) return;
  const FrameRunes& f = kind == FrameDouble ? doubleRunes : singleRunes;
  p.HLine(r.X + 1, r.Y, r.W - 2, f.horizontal, style);
  p.HLine(r.X + 1, r.Bottom() - 1, r.W - 2, f.horizontal, style);
  p.VLine(r.X, r.Y + 1, r.H - 2, f.vertical, style);
  p.VLine(r.Right() - 1, r.Y + 1, r.H - 2, f.vertical, style);
  p.SetCell(r.X, r.Y, f.topLeft, style);
  p.SetCell(r.Right() - 1, r.Y, f.topRight, style);
  p.SetCell(r.X, r.Bottom() - 1, f.bottomLeft, style);
  p.SetCell(r.Right() - 1, r.Bottom() - 1, f.bottomRight, style);
}

// The side strip starts one row down and runs one row past the bottom, where it meets the lower
// strip. They share no column, so no cell is shaded twice.
void DrawShadow(const Painter& p, const Rect& r, const Style& style) {
  p.Shade({r.Right(), r.Y + 1, ShadowWidth, r.H}, style);
  p.Shade({r.X + 2, r.Bottom(), r.W - 2, ShadowHeight}, style);
}

void DrawVScrollBar(const Painter& p, int x, int y, int height, int position, int span, int total,
                    const ScrollStyles& styles) {
  if (height < 2) return;
  p.SetCell(x, y, arrowUpRune, styles.thumb);
  p.SetCell(x, y + height - 1, arrowDownRune, styles.thumb);
  // Two cells hold just the arrows.
  if (height == 2) return;
  p.VLine(x, y + 1, height - 2, scrollTrackRune, styles.track);
  p.SetCell(x, y + 1 + thumbOffset(height, position, span, total), scrollThumbRune, styles.thumb);
}

void DrawHScrollBar(const Painter& p, int x, int y, int width, int position, int span, int total,
                    const ScrollStyles& styles) {
  if (width < 2) return;
  p.SetCell(x, y, arrowLeftRune, styles.thumb);
  p.SetCell(x + width - 1, y, arrowRightRune, styles.thumb);
  if (width == 2) return;
  p.HLine(x + 1, y, width - 2, scrollTrackRune, styles.track);
  p.SetCell(x + 1 + thumbOffset(width, position, span, total), y, scrollThumbRune, styles.thumb);
}

HotKey SplitHotKey(std::string_view label) {
  HotKey out;
  std::u32string runes = unicode::Decode(label);
  for (std::size_t i = 0; i < runes.size(); ++i) {
    if (runes[i] != HotKeyMarker) {
      out.plain.push_back(runes[i]);
      continue;
    }
    // Only the first marker with a rune after it sets the hot key; the others are just dropped.
    // "~O~K" gives plain "OK", index 0 and rune 'o'.
    if (out.index < 0 && i + 1 < runes.size()) {
      out.rune = unicode::ToLower(runes[i + 1]);
      out.index = static_cast<int>(out.plain.size());
    }
  }
  return out;
}

std::string PlainLabel(std::string_view label) {
  std::string out;
  for (char c : label) {
    // Working on bytes is enough, since in UTF-8 this value never occurs inside a longer
    // character.
    if (c != '~') out.push_back(c);
  }
  return out;
}

int LabelWidth(std::string_view label) { return unicode::StringWidth(PlainLabel(label)); }

int DrawLabel(const Painter& p, int x, int y, std::string_view label, const LabelStyles& styles) {
  HotKey hk = SplitHotKey(label);
  if (hk.index < 0) return p.Text(x, y, hk.plain, styles.normal);
  std::u32string_view plain = hk.plain;
  auto at = static_cast<std::size_t>(hk.index);
  // Each part starts where the one before ended, so wide runes shift the rest correctly.
  x = p.Text(x, y, plain.substr(0, at), styles.normal);
  x = p.Text(x, y, plain.substr(at, 1), styles.hot);
  return p.Text(x, y, plain.substr(at + 1), styles.normal);
}

bool MatchesHotKey(std::string_view label, char32_t rune) {
  HotKey hk = SplitHotKey(label);
  // The index test keeps a label without a hot key from matching on its unset rune.
  return hk.index >= 0 && hk.rune == unicode::ToLower(rune);
}

}  // namespace zg::ui
