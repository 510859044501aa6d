#pragma once
// Test helper: a theme in which each of the given style keys has a foreground and a background
// of its own, so a cell drawn with it tells which key drew it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/screen.hpp"
#include "theme/theme.hpp"

namespace zg::theme::testing {

class KeyedTheme {
 public:
  explicit KeyedTheme(std::span<const std::string_view> keys) : keys_(keys) {
    StyleMap styles;
    std::uint8_t i = 1;
    for (std::string_view key : keys) {
      styles[std::string(key)] = Style{Color::Palette(i), Color::Palette(static_cast<std::uint8_t>(100 + i))};
      ++i;
    }
    theme_ = Theme("keyed", "", std::move(styles));
  }

  const Theme& Get() const { return theme_; }

  // The key whose style the cell has exactly, or "?".
  std::string KeyAt(const MemoryScreen& screen, int x, int y) const {
    Style s = screen.GetCell(x, y).style;
    for (std::string_view key : keys_) {
      if (theme_.Style(key) == s) return std::string(key);
    }
    return "?";
  }

  // The keys the cell's foreground and background come from, as "fg/bg", or "?" for either.
  std::string ColoursAt(const MemoryScreen& screen, int x, int y) const {
    Style s = screen.GetCell(x, y).style;
    std::string fg = "?", bg = "?";
    for (std::string_view key : keys_) {
      Style k = theme_.Style(key);
      if (k.fg == s.fg) fg = key;
      if (k.bg == s.bg) bg = key;
    }
    return fg + "/" + bg;
  }

 private:
  std::span<const std::string_view> keys_;
  Theme theme_;
};

}  // namespace zg::theme::testing
