#pragma once
// Test helpers for the editor view: a theme in which every key the view draws with has a
// foreground and a background of its own, so a cell tells which key drew it (and, for syntax
// colours, which key its background came from), and small builders for views and events.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/view.hpp"
#include "platform/screen.hpp"
#include "theme/theme.hpp"
#include "ui/painter.hpp"

namespace zg::editor::testing {

inline constexpr std::string_view styleKeys[] = {
    "default",           "editor.text",        "editor.currentline", "editor.selection",
    "editor.linenumber", "editor.cursor",      "scrollbar",          "scrollbar.thumb",
    "diagnostic.error",  "diagnostic.warning", "diagnostic.info",    "syntax.identifier",
    "syntax.keyword",    "syntax.type",        "syntax.builtin",     "syntax.constant",
    "syntax.function",   "syntax.string",      "syntax.char",        "syntax.number",
    "syntax.comment",    "syntax.operator",    "syntax.punctuation", "syntax.heading",
    "syntax.tag",        "syntax.attribute",   "syntax.emphasis",    "syntax.link",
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

// The key whose style the cell has exactly, or "?".
inline std::string KeyAt(const MemoryScreen& screen, int x, int y) {
  Style s = screen.GetCell(x, y).style;
  for (std::string_view key : styleKeys) {
    if (KeyedTheme().Style(key) == s) return std::string(key);
  }
  return "?";
}

// The keys the cell's foreground and background come from, as "fg/bg", or "?" for either.
inline std::string ColoursAt(const MemoryScreen& screen, int x, int y) {
  Style s = screen.GetCell(x, y).style;
  std::string fg = "?", bg = "?";
  for (std::string_view key : styleKeys) {
    Style k = KeyedTheme().Style(key);
    if (k.fg == s.fg) fg = key;
    if (k.bg == s.bg) bg = key;
  }
  return fg + "/" + bg;
}

inline buffer::Buffer BufferOf(std::string_view text, std::string_view path = "") {
  buffer::Buffer b;
  if (!path.empty()) {
    // A path that does not exist opens as an empty buffer with that path.
    auto opened = buffer::Buffer::Open(std::string(path));
    if (opened) b = std::move(*opened);
  }
  b.SetText(text);
  b.SetCursor({0, 0});
  return b;
}

// A view over text placed at bounds, with a clipboard of its own unless one is given.
inline std::shared_ptr<View> ViewOf(std::string_view text, ui::Rect bounds, std::string_view path = "",
                                    std::shared_ptr<Clipboard> clipboard = nullptr) {
  auto view = View::NewView(BufferOf(text, path), clipboard ? clipboard : std::make_shared<Clipboard>());
  view->SetBounds(bounds);
  return view;
}

inline void DrawOn(MemoryScreen& screen, View& view) {
  view.Draw(ui::Painter(screen).Sub(view.Bounds()), KeyedTheme());
}

// What the view told the application, in order.
struct Recorder {
  std::vector<std::string> events;
  explicit Recorder(View& view) {
    view.OnChange = [this] { events.push_back("change"); };
    view.OnCursorMove = [this] { events.push_back("move"); };
    view.OnCompletionRequest = [this] { events.push_back("complete"); };
  }
};

inline KeyEvent Press(Key k, std::uint8_t mods = ModNone) { return KeyEvent::Of(k, mods); }
inline KeyEvent Type(char32_t c, std::uint8_t mods = ModNone) { return KeyEvent::Char(c, mods); }

}  // namespace zg::editor::testing
