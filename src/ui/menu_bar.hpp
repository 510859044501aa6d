#pragma once
// The menu bar on screen row 0: menu titles with hot letters, a drop-down for the open menu
// and one level of submenu, driven by keys (F10, Alt-letters, arrows, Enter, Esc, item hot
// letters) and the mouse (clicks on titles and items, hovering over items).

#include <memory>

#include "ui/menu.hpp"
#include "ui/widget.hpp"

namespace zg::ui {

class MenuBar : public Box {
 public:
  explicit MenuBar(Menus menus) : menus_(std::move(menus)) {}
  static std::shared_ptr<MenuBar> NewMenuBar(Menus menus) {
    return std::make_shared<MenuBar>(std::move(menus));
  }

  // Closes the bar and replaces its menus.
  void SetMenus(Menus menus);
  const Menus& GetMenus() const { return menus_; }

  bool Open() const { return openMenu_ >= 0; }
  void Close();
  // Runs the menu's OnOpen, then shows it with its first usable item highlighted.
  void OpenMenu(int i);

  int OpenMenuIndex() const { return openMenu_; }
  int Highlight() const { return highlight_; }
  int OpenItem() const { return openItem_; }
  int SubHighlight() const { return subHighlight_; }

  // Screen column where menu i's label starts.
  int TitleX(int i) const;
  // Where the open menu's drop-down and the open submenu lie (empty when not open).
  Rect DropDownBounds() const;
  Rect SubmenuBounds() const;

  void Draw(const Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;

 private:
  const MenuItems* openItems() const;
  const MenuItems* submenuItems() const;
  void activate(int i);
  void activateSub(int i);
  void openSubmenu(int i);
  void closeSubmenu();
  void runAfterClosing(const std::shared_ptr<MenuItem>& item);
  int titleAt(int x) const;
  bool keyClosed(const KeyEvent& key);
  bool keyMenu(const KeyEvent& key);
  bool keySubmenu(const KeyEvent& key);
  void drawBox(const Painter& painter, const theme::Theme& theme, const Rect& r,
               const MenuItems& items, int highlight, int openItem) const;

  Menus menus_;
  int openMenu_ = -1;
  int highlight_ = 0;
  int openItem_ = -1;
  int subHighlight_ = 0;
};

}  // namespace zg::ui
