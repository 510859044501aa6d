/*
 * Packs a colour into one 32-bit value, with its kind in bits 24 and 25 and the palette index or
 * the red, green and blue bytes below. All bits zero mean the default colour, so a
 * value-initialised style is the terminal's plain look. Styles are plain values: the modifiers
 * return changed copies, so they chain from Style{} and leave the source as it was.
 */
#pragma once
// Cell style: foreground and background colours (terminal default, one of 256 palette
// colours, or 24-bit) and text attributes.

#include <cstdint>

namespace zg {

class Color {
 public:
  constexpr Color() = default;  // the terminal's default colour
  static constexpr Color Default() { return Color(); }
  // The kind bit keeps index 0 apart from the default colour: Palette(0) holds 0x01000000, not 0.
  static constexpr Color Palette(std::uint8_t index) { return Color(kPalette | index); }
  static constexpr Color RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Color(kRGB | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b);
  }
  // The mask keeps stray bits above the low 24 from changing the kind.
  static constexpr Color FromHex(std::uint32_t rgb) { return Color(kRGB | (rgb & 0xFFFFFF)); }

  constexpr bool IsDefault() const { return value_ == 0; }
  constexpr bool IsPalette() const { return (value_ & kKind) == kPalette; }
  constexpr bool IsRGB() const { return (value_ & kKind) == kRGB; }
  // The readers from here to Hex don't check the kind, so test it first: on a 24-bit colour Index
  // gives the blue byte.
  constexpr std::uint8_t Index() const { return static_cast<std::uint8_t>(value_ & 0xFF); }
  constexpr std::uint8_t R() const { return static_cast<std::uint8_t>(value_ >> 16); }
  constexpr std::uint8_t G() const { return static_cast<std::uint8_t>(value_ >> 8); }
  constexpr std::uint8_t B() const { return static_cast<std::uint8_t>(value_); }
  constexpr std::uint32_t Hex() const { return value_ & 0xFFFFFF; }
  constexpr bool operator==(const Color&) const = default;

 private:
  static constexpr std::uint32_t kPalette = 1u << 24;
  static constexpr std::uint32_t kRGB = 2u << 24;
  // The kind is a two-bit number, so it is masked out and compared whole.
  static constexpr std::uint32_t kKind = 3u << 24;
  constexpr explicit Color(std::uint32_t v) : value_(v) {}
  std::uint32_t value_ = 0;
};

// Attribute bits of a style.
enum Attr : std::uint8_t {
  AttrNone = 0,
  AttrBold = 1,
  AttrUnderline = 2,
  AttrItalic = 4,
  AttrReverse = 8,
  AttrDim = 16,
  AttrBlink = 32,
  AttrStrike = 64,  // strike-through; terminals that lack it ignore it
};

struct Style {
  Color fg;
  Color bg;
  std::uint8_t attrs = AttrNone;

  constexpr Style Foreground(Color c) const { return {c, bg, attrs}; }
  constexpr Style Background(Color c) const { return {fg, c, attrs}; }
  // Attributes can only be added this way: With(AttrNone) changes nothing.
  constexpr Style With(std::uint8_t a) const { return {fg, bg, static_cast<std::uint8_t>(attrs | a)}; }
  // False for AttrNone, even on a style without attributes.
  constexpr bool Has(Attr a) const { return (attrs & a) != 0; }
  constexpr bool operator==(const Style&) const = default;
};

}  // namespace zg
