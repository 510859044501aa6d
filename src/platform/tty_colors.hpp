#pragma once
// What colours a terminal can show, and the nearest of them to any colour of a Style.

#include <cstdint>
#include <string_view>

#include "platform/style.hpp"

namespace zg {

enum class ColorMode { Colors16, Colors256, TrueColor };

// The mode a terminal announces through $COLORTERM ("truecolor", "24bit") and $TERM (a name
// containing "256color"); 16 colours otherwise.
ColorMode ColorModeFor(std::string_view term, std::string_view colorterm);

// The colour nearest to c that a terminal in this mode shows. The terminal's default colour and
// the 16 basic palette colours always stay as they are (the user's terminal decides what they
// look like); 24-bit colours go to the 256-colour cube and grey ramp, or to the basic 16;
// palette indexes above 15 go to the basic 16 when there are only 16. With true colour, a
// 24-bit colour that is exactly one of the 240 cube and grey entries becomes that entry.
Color ColorFor(ColorMode mode, Color c);

// The 24-bit value xterm gives palette index i by default (0xRRGGBB).
std::uint32_t PaletteRGB(std::uint8_t i);

}  // namespace zg
