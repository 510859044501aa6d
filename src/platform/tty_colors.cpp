/*
 * Reduces colours to what a terminal mode can show. A 24-bit colour is matched against the 6x6x6
 * cube and the grey ramp, or against the 16 basic colours, by squared distance between channels.
 * PaletteRGB goes the other way, from index to value, which lets ColorFor recognise exact matches
 * and reduce high palette indexes in two steps.
 */
#include "platform/tty_colors.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace zg {
namespace {

constexpr std::array<std::uint32_t, 16> kBasic = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// The square root is left out as it would not change which is nearer; the largest result, 195075,
// fits an int.
int distance(std::uint32_t a, std::uint32_t b) {
  int dr = int(a >> 16 & 0xFF) - int(b >> 16 & 0xFF);
  int dg = int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF);
  int db = int(a & 0xFF) - int(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

std::uint32_t rgb(int r, int g, int b) { return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b; }

// The cube step nearest to a channel value.
int cubeStep(int v) {
  if (v < 48) return 0;
  if (v < 115) return 1;
  return (v - 35) / 40;
}

std::uint8_t nearest256(std::uint32_t c) {
  int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  int cr = cubeStep(r), cg = cubeStep(g), cb = cubeStep(b);
  std::uint32_t cube = rgb(kCubeLevels[cr], kCubeLevels[cg], kCubeLevels[cb]);
  int average = (r + g + b) / 3;
  // The ramp runs from 8 to 238 in tens, and brighter averages are held at its last step. An
  // average of 128 gives 125 / 10 = 12, which is level 128.
  int step = average > 238 ? 23 : std::max(average - 3, 0) / 10;
  int level = 8 + 10 * step;
  std::uint32_t grey = rgb(level, level, level);
  // On a tie the cube wins.
  if (distance(c, grey) < distance(c, cube)) return static_cast<std::uint8_t>(232 + step);
  return static_cast<std::uint8_t>(16 + 36 * cr + 6 * cg + cb);
}

std::uint8_t nearest16(std::uint32_t c) {
  std::uint8_t best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (std::uint8_t i = 0; i < kBasic.size(); ++i) {
    int d = distance(c, kBasic[i]);
    // Strictly less, so the lowest index wins a tie.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

ColorMode ColorModeFor(std::string_view term, std::string_view colorterm) {
  if (colorterm == "truecolor" || colorterm == "24bit") return ColorMode::TrueColor;
  if (term.find("256color") != std::string_view::npos) return ColorMode::Colors256;
  return ColorMode::Colors16;
}

std::uint32_t PaletteRGB(std::uint8_t i) {
  if (i < 16) return kBasic[i];
  if (i >= 232) {
    int level = 8 + 10 * (i - 232);
    return rgb(level, level, level);
  }
  // Undoes 16 + 36r + 6g + b: index 110 leaves 94, steps 2, 3 and 4, hence 0x87AFD7.
  int n = i - 16;
  return rgb(kCubeLevels[n / 36], kCubeLevels[n / 6 % 6], kCubeLevels[n % 6]);
}

Color ColorFor(ColorMode mode, Color c) {
  switch (mode) {
    case ColorMode::TrueColor:
      // A colour the 256-colour cube or grey ramp holds exactly is written the shorter way.
      if (c.IsRGB()) {
        std::uint8_t i = nearest256(c.Hex());
        // The result is 16 or above, so an exact match never lands on a basic colour that the
        // user's terminal may redefine: 0xFF0000 becomes 196, not 9.
        if (PaletteRGB(i) == c.Hex()) return Color::Palette(i);
      }
      return c;
    case ColorMode::Colors256:
      return c.IsRGB() ? Color::Palette(nearest256(c.Hex())) : c;
    case ColorMode::Colors16:
      if (c.IsRGB()) return Color::Palette(nearest16(c.Hex()));
      // Goes through the 24-bit value: 196 is 0xFF0000, which is nearest to basic colour 9.
      if (c.IsPalette() && c.Index() >= 16) return Color::Palette(nearest16(PaletteRGB(c.Index())));
      return c;
  }
  return c;
}

}  // namespace zg
