#pragma once
// Test helpers for the window system: a theme in which every style key the widgets use has a
// colour of its own, so a cell's style tells which key drew it.

#include <string>
#include <string_view>

#include "platform/screen.hpp"
#include "theme/theme.hpp"

namespace zg::ui::testing {

inline constexpr std::string_view styleKeys[] = {
    "default",        "shadow",        "menu.bar",        "menu.item",      "menu.selected",
    "menu.shortcut",  "menu.disabled", "statusbar",       "statusbar.key",  "statusbar.hint",
    "scrollbar",      "scrollbar.thumb", "dialog.frame",  "dialog.body",    "dialog.title",
    "dialog.label",   "button",        "button.focused",  "button.shortcut", "input",
    "input.focused",  "list",          "list.selected",   "list.unfocused", "checkbox",
    "checkbox.focused", "desktop",
};

inline const theme::Theme& KeyedTheme() {
  static const theme::Theme theme = [] {
    theme::StyleMap styles;
    std::uint8_t i = 1;
    for (std::string_view key : styleKeys) {
      styles[std::string(key)] = Style{Color::Palette(i), Color::Palette(static_cast<std::uint8_t>(100 + i))};
      ++i;
    }
    return theme::Theme("keyed", "", std::move(styles));
  }();
  return theme;
}

// The style key whose style the cell has, or "?" when none has it.
inline std::string KeyAt(const MemoryScreen& screen, int x, int y) {
  Style s = screen.GetCell(x, y).style;
  for (std::string_view key : styleKeys) {
    if (KeyedTheme().Style(key) == s) return std::string(key);
  }
  return "?";
}

inline KeyEvent Press(Key k, std::uint8_t mods = ModNone) { return KeyEvent::Of(k, mods); }
inline KeyEvent Type(char32_t c, std::uint8_t mods = ModNone) { return KeyEvent::Char(c, mods); }
inline MouseEvent Click(int x, int y) { return {x, y, ButtonPrimary, ModNone}; }
inline MouseEvent Hover(int x, int y) { return {x, y, ButtonNone, ModNone}; }

}  // namespace zg::ui::testing
