#pragma once
// Test helpers for the window system: a keyed theme over the style keys the widgets use, and
// small event builders.

#include <string>
#include <string_view>

#include "platform/screen.hpp"
#include "theme/test_support.hpp"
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

inline const theme::testing::KeyedTheme& keyed() {
  static const theme::testing::KeyedTheme theme(styleKeys);
  return theme;
}
inline const theme::Theme& KeyedTheme() { return keyed().Get(); }

// The style key whose style the cell has, or "?" when none has it.
inline std::string KeyAt(const MemoryScreen& screen, int x, int y) { return keyed().KeyAt(screen, x, y); }

inline KeyEvent Press(Key k, std::uint8_t mods = ModNone) { return KeyEvent::Of(k, mods); }
inline KeyEvent Type(char32_t c, std::uint8_t mods = ModNone) { return KeyEvent::Char(c, mods); }
inline MouseEvent Click(int x, int y) { return {x, y, ButtonPrimary, ModNone}; }
inline MouseEvent Hover(int x, int y) { return {x, y, ButtonNone, ModNone}; }

}  // namespace zg::ui::testing
