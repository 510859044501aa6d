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
#include "theme/test_support.hpp"
#include "theme/theme.hpp"
#include "ui/painter.hpp"

namespace zg::editor::testing {

inline constexpr std::string_view styleKeys[] = {
    "default",           "editor.text",        "editor.currentline", "editor.selection",
    "debug.breakpoint",  "debug.breakpoint.unverified", "debug.breakpoint.disabled", "debug.stopped",
    "editor.linenumber", "editor.cursor",      "scrollbar",          "scrollbar.thumb",
    "diagnostic.error",  "diagnostic.warning", "diagnostic.info",    "syntax.identifier",
    "syntax.keyword",    "syntax.type",        "syntax.builtin",     "syntax.constant",
    "syntax.function",   "syntax.string",      "syntax.char",        "syntax.number",
    "syntax.comment",    "syntax.operator",    "syntax.punctuation", "syntax.heading",
    "syntax.tag",        "syntax.attribute",   "syntax.emphasis",    "syntax.link",
    "editor.match",      "editor.highlight",
};

inline const theme::testing::KeyedTheme& keyed() {
  static const theme::testing::KeyedTheme theme(styleKeys);
  return theme;
}
inline const theme::Theme& KeyedTheme() { return keyed().Get(); }
inline std::string KeyAt(const MemoryScreen& screen, int x, int y) { return keyed().KeyAt(screen, x, y); }
inline std::string ColoursAt(const MemoryScreen& screen, int x, int y) {
  return keyed().ColoursAt(screen, x, y);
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
