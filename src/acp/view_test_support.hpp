#pragma once
// Test helpers for the agent view and its parts: a theme in which every style key the view
// draws with has colours of its own, and reading drawn rows back.

#include <string>
#include <string_view>

#include "platform/screen.hpp"
#include "theme/test_support.hpp"

namespace zg::acp::testing {

inline constexpr std::string_view viewStyleKeys[] = {
    "default",           "window.body",     "editor.selection",      "scrollbar",
    "scrollbar.thumb",   "window.frame.active", "window.frame.inactive", "syntax.keyword",
    "syntax.comment",    "syntax.type",     "syntax.string",         "diagnostic.error",
    "completion.frame",  "completion.item", "completion.detail",     "completion.selected",
    "diff.added",        "diff.removed",
};

inline const theme::testing::KeyedTheme& viewKeyed() {
  static const theme::testing::KeyedTheme theme(viewStyleKeys);
  return theme;
}

// The style key the cell was drawn with, or "?".
inline std::string KeyAt(const MemoryScreen& screen, int x, int y) { return viewKeyed().KeyAt(screen, x, y); }
// "fg/bg" keys of the cell's colours.
inline std::string ColoursAt(const MemoryScreen& screen, int x, int y) {
  return viewKeyed().ColoursAt(screen, x, y);
}

// Row y of the screen from column x, n cells, without trailing blanks.
inline std::string Trimmed(const MemoryScreen& screen, int y, int x = 0, int n = -1) {
  std::string row = screen.RowText(y, x, n);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

}  // namespace zg::acp::testing
