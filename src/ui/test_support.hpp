#pragma once
// Test helpers for the window system: a keyed theme over the style keys the widgets use, a
// recording window content, and small event builders.

#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.hpp"
#include "theme/test_support.hpp"
#include "theme/theme.hpp"
#include "ui/widget.hpp"

namespace zg::ui::testing {

inline constexpr std::string_view styleKeys[] = {
    "default",        "shadow",        "menu.bar",        "menu.item",      "menu.selected",
    "menu.shortcut",  "menu.disabled", "statusbar",       "statusbar.key",  "statusbar.hint",
    "scrollbar",      "scrollbar.thumb", "dialog.frame",  "dialog.body",    "dialog.title",
    "dialog.label",   "button",        "button.focused",  "button.shortcut", "input",
    "input.focused",  "input.selection", "list",          "list.selected",   "list.unfocused", "checkbox",
    "checkbox.focused", "desktop",       "window.body",     "window.frame.active",
    "window.frame.inactive", "window.title.active", "window.title.inactive",
};

inline const theme::testing::KeyedTheme& keyed() {
  static const theme::testing::KeyedTheme theme(styleKeys);
  return theme;
}
inline const theme::Theme& KeyedTheme() { return keyed().Get(); }

// The style key whose style the cell has, or "?" when none has it.
inline std::string KeyAt(const MemoryScreen& screen, int x, int y) { return keyed().KeyAt(screen, x, y); }

// A window content that fills its bounds with 'c', records the keys and mouse events it gets,
// and, like an editor view, consumes every mouse event but a release or plain motion.
class Probe : public FocusBox {
 public:
  void Draw(const Painter& painter, const theme::Theme& theme) override {
    Painter p = painter.Sub(bounds_);
    p.Fill(p.Size(), U'c', theme.Style("default"));
  }
  bool HandleKey(const KeyEvent& key) override {
    keys.push_back(key);
    return true;
  }
  bool HandleMouse(const MouseEvent& event) override {
    events.push_back(event);
    return event.buttons != ButtonNone;
  }
  std::vector<KeyEvent> keys;
  std::vector<MouseEvent> events;
};

inline KeyEvent Press(Key k, std::uint8_t mods = ModNone) { return KeyEvent::Of(k, mods); }
inline KeyEvent Type(char32_t c, std::uint8_t mods = ModNone) { return KeyEvent::Char(c, mods); }
inline MouseEvent Click(int x, int y) { return {x, y, ButtonPrimary, ModNone}; }
inline MouseEvent Hover(int x, int y) { return {x, y, ButtonNone, ModNone}; }
// The pointer moving with the primary button still held.
inline MouseEvent Drag(int x, int y) { return {x, y, ButtonPrimary, ModNone, true}; }
// The terminal reports a release as an event with no button, like plain motion.
inline MouseEvent Release(int x, int y) { return Hover(x, y); }

}  // namespace zg::ui::testing
