/*
 * Builds the menu records and answers what the menu bar asks of them: whether an item can be
 * chosen, how wide it is and which usable item comes next.
 */
#include "ui/menu.hpp"

#include "platform/unicode.hpp"
#include "ui/draw.hpp"

namespace zg::ui {

std::shared_ptr<MenuItem> MenuItem::NewItem(std::string label, std::string shortcut,
                                            std::function<void()> action,
                                            std::function<bool()> enabled) {
  auto item = std::make_shared<MenuItem>();
  item->Label = std::move(label);
  item->Shortcut = std::move(shortcut);
  item->Action = std::move(action);
  item->Enabled = std::move(enabled);
  return item;
}

std::shared_ptr<MenuItem> MenuItem::NewSubmenu(std::string label, MenuItems items) {
  auto item = std::make_shared<MenuItem>();
  item->Label = std::move(label);
  item->Items = std::move(items);
  return item;
}

std::shared_ptr<MenuItem> MenuItem::NewSeparator() {
  auto item = std::make_shared<MenuItem>();
  item->Separator = true;
  return item;
}

bool MenuItem::Usable() const {
  // Tested first, so Enabled is not called for separators or for items with nothing to do.
  if (Separator || (!Action && Items.empty())) return false;
  return !Enabled || Enabled();
}

int MenuItem::Width() const {
  if (Separator) return 0;
  int width = LabelWidth(Label);
  // The 3 cells separate label and shortcut: "Exit" with "Alt-X" needs 4 + 5 + 3 = 12. A submenu's
  // 3 cells hold its marker and the gap before it.
  if (!Shortcut.empty()) return width + unicode::StringWidth(Shortcut) + 3;
  if (!Items.empty()) return width + 3;
  return width;
}

std::shared_ptr<Menu> Menu::NewMenu(std::string label, MenuItems items) {
  auto menu = std::make_shared<Menu>();
  menu->Label = std::move(label);
  menu->Items = std::move(items);
  return menu;
}

int nextUsableIn(const MenuItems& items, int index, int step) {
  int count = static_cast<int>(items.size());
  if (count == 0) return 0;
  int i = index;
  // Taking count steps comes back to a valid start last, so a sole usable item is found again from
  // itself.
  for (int n = 0; n < count; ++n) {
    // A start of -1 stepping backwards must still land inside the list.
    i = ((i + step) % count + count) % count;
    if (items[static_cast<std::size_t>(i)] && items[static_cast<std::size_t>(i)]->Usable()) return i;
  }
  return index < 0 ? 0 : index;
}

}  // namespace zg::ui
