#pragma once
// The records behind the menu bar: a menu with its drop-down items, and an item that either
// runs an action, opens a submenu or is a separator line.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zg::ui {

struct MenuItem;
using MenuItems = std::vector<std::shared_ptr<MenuItem>>;

struct MenuItem {
  std::string Label;     // with an optional ~ hot letter
  std::string Shortcut;  // shown at the right; binds nothing
  std::function<void()> Action;
  std::function<bool()> Enabled;  // asked on every draw and choice; empty means enabled
  bool Separator = false;
  MenuItems Items;  // a submenu; its items have no submenus of their own

  static std::shared_ptr<MenuItem> NewItem(std::string label, std::string shortcut,
                                           std::function<void()> action,
                                           std::function<bool()> enabled = {});
  static std::shared_ptr<MenuItem> NewSubmenu(std::string label, MenuItems items);
  static std::shared_ptr<MenuItem> NewSeparator();

  // Not a separator, has something to do, and its Enabled condition (if any) holds.
  bool Usable() const;
  // Cells the item needs between the frame's inner margins.
  int Width() const;
};

struct Menu {
  std::string Label;
  MenuItems Items;
  std::function<void()> OnOpen;  // run each time the menu opens, before it is shown

  static std::shared_ptr<Menu> NewMenu(std::string label, MenuItems items);
};
using Menus = std::vector<std::shared_ptr<Menu>>;

// The first usable item reached from index by repeated steps of +1 or -1 with wrap-around;
// the start (or 0 when the start is -1) when none is usable, and 0 for an empty list.
int nextUsableIn(const MenuItems& items, int index, int step);

}  // namespace zg::ui
