/*
 * Turns the text of a theme's colour value into a Color, or into an empty optional when the value
 * asks for none. ParseColor tests the no-colour spellings on the raw text first, then trims it and
 * tries "#rrggbb", the sixteen palette names and the larger table of named colours in that order.
 * Palette names become palette indices, while the other names and hex values become 24-bit
 * colours. Text that fits none of these is an error. The tables are constant, so calls share no
 * changing state.
 */
#include "theme/color.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "platform/unicode.hpp"

namespace zg::theme {

namespace {

// The position of a name is its palette index, so "navy" at position 4 becomes Color::Palette(4).
// Reordering the list would change the colours of themes without any error.
constexpr std::array<std::string_view, 16> paletteNames = {
    "black", "maroon", "green",   "olive", "navy", "purple",  "teal", "silver",
    "gray",  "red",    "lime",    "yellow", "blue", "fuchsia", "aqua", "white",
};

// The named colours beyond the palette, with their CSS values; sorted by name for lookup.
constexpr std::pair<std::string_view, std::uint32_t> extendedNames[] = {
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"blanchedalmond", 0xffebcd},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"greenyellow", 0xadff2f},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"oldlace", 0xfdf5e6},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"rebeccapurple", 0x663399},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"whitesmoke", 0xf5f5f5},
    {"yellowgreen", 0x9acd32},
};

// The lengths are compared first because std::equal takes the length from the first range alone
// and would read past the end of a shorter second one.
bool equalFoldASCII(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for negative values, which a plain char can hold for bytes
           // above 0x7f, hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Expects the value untrimmed. "DEFAULT" counts as no colour, but " default " does not, and since
// no table holds that name it ends as an unknown colour.
bool isNoColor(std::string_view value) {
  return value.empty() || value == "-" || equalFoldASCII(value, "default");
}

// Accepts exactly seven characters, so the short form "#fff" is refused. An empty result only
// means that the text is not a hex colour; ParseColor then goes on to try it as a name.
std::optional<Color> hexColor(std::string_view s) {
  if (s.size() != 7 || s[0] != '#') return std::nullopt;
  std::uint32_t rgb = 0;
  for (char c : s.substr(1)) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // Each digit moves the earlier ones up four bits, and six digits fill 24 bits, so nothing
    // overflows. For "#00005f" the value stays 0 for four digits, then becomes 5 and finally 5 *
    // 16 + 15 = 0x5f.
    rgb = rgb << 4 | static_cast<std::uint32_t>(digit);
  }
  return Color::FromHex(rgb);
}

// Matching is case-sensitive: "navy" is found and "Navy" is not. The palette is searched first,
// and a hit there keeps the index instead of fixing an RGB value.
std::optional<Color> namedColor(std::string_view name) {
  // "grey" is the palette's gray; the other grey spellings are in the extended table.
  if (name == "grey") name = "gray";
  for (std::size_t i = 0; i < paletteNames.size(); ++i) {
    if (paletteNames[i] == name) return Color::Palette(static_cast<std::uint8_t>(i));
  }
  // The binary search relies on the table being in ascending byte order; an entry added out of
  // place may never be found.
  auto it = std::lower_bound(std::begin(extendedNames), std::end(extendedNames), name,
                             [](const auto& entry, std::string_view n) { return entry.first < n; });
  // The search returns the first entry not less than the name, which need not be a match: "teel"
  // lands on "thistle". The end check must come first, as a name after "yellowgreen" has no entry
  // to compare.
  if (it != std::end(extendedNames) && it->first == name) return Color::FromHex(it->second);
  return std::nullopt;
}

}  // namespace

Result<std::optional<Color>> ParseColor(std::string_view value) {
  // Has to run before trimming. A value of blanks only is therefore not taken as empty here, and
  // falls through to the error below.
  if (isNoColor(value)) return std::optional<Color>();
  std::string_view name = unicode::TrimSpace(value);
  if (auto c = hexColor(name)) return c;
  if (auto c = namedColor(name)) return c;
  // Quotes the value as written, with any surrounding white space, so the message matches what is
  // in the theme file.
  return Fail(Errorf("unknown colour {}", Quote(value)));
}

}  // namespace zg::theme
