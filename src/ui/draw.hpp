/*
 * Declares free functions that paint through a Painter in that painter's own coordinates. A label
 * such as "~F~ile" travels as one string with its hot letter marked inline, and drawing, measuring
 * and key matching all take that marked string.
 */
#pragma once
// The drawing primitives that give the desktop its look: frames, shadows, scroll bars and
// labels with a hot letter.

#include <string>
#include <string_view>

#include "ui/painter.hpp"

namespace zg::ui {

enum FrameKind { FrameSingle = 0, FrameDouble = 1 };

inline constexpr int ShadowWidth = 2;
inline constexpr int ShadowHeight = 1;
inline constexpr char32_t HotKeyMarker = U'~';
inline constexpr char32_t scrollTrackRune = U'░';
inline constexpr char32_t scrollThumbRune = U'▓';
inline constexpr char32_t arrowUpRune = U'▲';
inline constexpr char32_t arrowDownRune = U'▼';
inline constexpr char32_t arrowLeftRune = U'◄';
inline constexpr char32_t arrowRightRune = U'►';
inline constexpr char32_t desktopPattern = U'░';
inline constexpr int MinWindowWidth = 12;
inline constexpr int MinWindowHeight = 4;

// A kind other than FrameDouble gives single lines. The interior is left as it was, and a box
// under two cells either way draws nothing.
void DrawFrame(const Painter& p, const Rect& r, int kind, const Style& style);
// r is the box that casts the shadow: {1, 1, 4, 2} shades columns 5-6 of row 2 and 3-6 of row 3.
void DrawShadow(const Painter& p, const Rect& r, const Style& style);

struct ScrollStyles {
  Style track;
  Style thumb;
};
void DrawVScrollBar(const Painter& p, int x, int y, int height, int position, int span, int total,
                    const ScrollStyles& styles);
void DrawHScrollBar(const Painter& p, int x, int y, int width, int position, int span, int total,
                    const ScrollStyles& styles);

struct HotKey {
  std::u32string plain;
  char32_t rune = 0;  // lower case; 0 when the label marks none
  int index = -1;     // in runes of plain; -1 when none
};
HotKey SplitHotKey(std::string_view label);
std::string PlainLabel(std::string_view label);
int LabelWidth(std::string_view label);

struct LabelStyles {
  Style normal;
  Style hot;
};
// Returns the column after the label, so eight cells drawn from x = 1 give 9.
int DrawLabel(const Painter& p, int x, int y, std::string_view label, const LabelStyles& styles);
bool MatchesHotKey(std::string_view label, char32_t rune);
inline int ButtonWidth(std::string_view label) { return LabelWidth(label) + 4; }

}  // namespace zg::ui
