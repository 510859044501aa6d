// Help ▸ All keys: the list of every key in a box that scrolls, the key in a column of its own.

#include <algorithm>

#include "app/app.hpp"
#include "app/commands.hpp"
#include "platform/unicode.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

void ShowAllKeys(App& app) {
  auto groups = AllKeys();
  int column = 0;
  for (const auto& g : groups) {
    for (const auto& k : g.keys) column = std::max(column, unicode::StringWidth(std::string_view(k.keys)));
  }
  std::vector<std::string> lines;
  for (const auto& g : groups) {
    if (!lines.empty()) lines.emplace_back();
    lines.emplace_back(g.heading);
    for (const auto& k : g.keys) {
      std::string keys = k.keys;
      int pad = column + 2 - unicode::StringWidth(std::string_view(keys));
      lines.push_back("  " + keys + std::string(static_cast<std::size_t>(pad), ' ') + k.help);
    }
  }
  app.pushModal(ui::NewOutputDialog("All keys", std::move(lines), app.screenRect()).dialog);
}

}  // namespace zg::app
