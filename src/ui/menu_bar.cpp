/*
 * Runs the menu bar as a small state machine over four indices: the open menu, its highlighted
 * item, the item whose submenu is open and the highlight in that submenu. Keys and mouse events
 * change these indices through the open, close and activate methods, and Draw and the bounds
 * methods derive everything on screen from them. Callbacks may replace the menus, so the code
 * holds what it runs by shared pointer or copy, and closes the bar before it runs an item's
 * action.
 */
#include "ui/menu_bar.hpp"

#include <algorithm>

#include "platform/unicode.hpp"
#include "theme/theme.hpp"
#include "ui/draw.hpp"

namespace zg::ui {

namespace {

constexpr char32_t separatorLeft = U'├';
constexpr char32_t separatorRight = U'┤';
constexpr char32_t submenuMarker = U'▶';

const MenuItem* itemAt(const MenuItems& items, int i) {
  if (i < 0 || i >= static_cast<int>(items.size())) return nullptr;
  return items[static_cast<std::size_t>(i)].get();
}

// False for an index out of range or a null entry, so callers may pass the -1 of hotItem or a row
// that falls on the frame.
bool usableAt(const MenuItems& items, int i) {
  const MenuItem* item = itemAt(items, i);
  return item != nullptr && item->Usable();
}

int widestItem(const MenuItems& items) {
  int widest = 0;
  for (const auto& item : items) {
    if (item) widest = std::max(widest, item->Width());
  }
  return widest;
}

// The first usable item whose hot letter is the rune, or -1.
int hotItem(const MenuItems& items, char32_t rune) {
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const MenuItem* item = itemAt(items, i);
    // Unusable items are passed over, so a later usable item with the same letter is still found.
    if (item && item->Usable() && MatchesHotKey(item->Label, rune)) return i;
  }
  return -1;
}

void drawItem(const Painter& box, const theme::Theme& theme, const MenuItem* item, int row,
              int width, bool highlighted) {
  if (item == nullptr) return;
  // The end pieces replace the frame's side cells on this row, so the frame must be drawn before
  // the items.
  if (item->Separator) {
    Style style = theme.Style("menu.item");
    box.SetCell(0, row, separatorLeft, style);
    box.HLine(1, row, width - 2, U'─', style);
    box.SetCell(width - 1, row, separatorRight, style);
    return;
  }
  LabelStyles styles;
  // Tested before the highlight, so a disabled item looks disabled even when highlighted.
  if (!item->Usable()) {
    styles = {theme.Style("menu.disabled"), theme.Style("menu.disabled")};
  } else if (highlighted) {
    styles = {theme.Style("menu.selected"), theme.Style("menu.selected")};
  } else {
    styles = {theme.Style("menu.item"), theme.Style("menu.shortcut")};
  }
  box.Fill({1, row, width - 2, 1}, U' ', styles.normal);
  DrawLabel(box, 2, row, item->Label, styles);
  if (!item->Shortcut.empty()) {
    // Ends the shortcut one cell before the frame: in a box 16 wide, "F4" starts at 16 - 2 - 2 =
    // 12 and fills columns 12 and 13.
    box.Text(width - 2 - unicode::StringWidth(item->Shortcut), row, item->Shortcut, styles.normal);
  } else if (!item->Items.empty()) {
    box.SetCell(width - 3, row, submenuMarker, styles.normal);
  }
}

}  // namespace

void MenuBar::SetMenus(Menus menus) {
  // The indices refer to the old menus, so they are reset before the menus change.
  Close();
  menus_ = std::move(menus);
}

void MenuBar::Close() {
  openMenu_ = -1;
  openItem_ = -1;
  highlight_ = 0;
  subHighlight_ = 0;
}

void MenuBar::OpenMenu(int i) {
  // An invalid index or a null entry leaves the bar as it was, even with another menu open.
  if (i < 0 || i >= static_cast<int>(menus_.size()) || !menus_[static_cast<std::size_t>(i)]) return;
  // Holding the menu keeps it alive through the callback and makes the comparison after it
  // meaningful.
  std::shared_ptr<Menu> menu = menus_[static_cast<std::size_t>(i)];
  if (menu->OnOpen) {
    // Runs from a copy, because the callback may assign a new OnOpen to the menu.
    auto onOpen = menu->OnOpen;
    onOpen();
    // The callback may have replaced the menus themselves.
    if (i >= static_cast<int>(menus_.size()) || menus_[static_cast<std::size_t>(i)] != menu) return;
  }
  // The state is set only now because the callback may have rebuilt the items, and the highlight
  // must be found among the new ones.
  openMenu_ = i;
  openItem_ = -1;
  subHighlight_ = 0;
  highlight_ = nextUsableIn(menu->Items, -1, 1);
}

// Labels start one column in and are two cells apart: with "File" first in a bar at column 0, the
// second label starts at 1 + 4 + 2 = 7. Null menus take no room, here as in titleAt.
int MenuBar::TitleX(int i) const {
  int x = bounds_.X + 1;
  for (int j = 0; j < i && j < static_cast<int>(menus_.size()); ++j) {
    if (menus_[static_cast<std::size_t>(j)]) x += LabelWidth(menus_[static_cast<std::size_t>(j)]->Label) + 2;
  }
  return x;
}

int MenuBar::titleAt(int x) const {
  int start = bounds_.X + 1;
  for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
    if (!menus_[static_cast<std::size_t>(i)]) continue;
    int width = LabelWidth(menus_[static_cast<std::size_t>(i)]->Label);
    // A title owns the space on either side of its label, so neighbouring spans meet without a
    // gap: "File" at column 1 takes 0 to 5, and the next title begins at 6.
    if (x >= start - 1 && x <= start + width) return i;
    start += width + 2;
  }
  return -1;
}

// The pointer leads into menus_ and must not be used after a callback or action that may have
// replaced the menus. It is null when no menu is open.
const MenuItems* MenuBar::openItems() const {
  if (openMenu_ < 0 || openMenu_ >= static_cast<int>(menus_.size())) return nullptr;
  const auto& menu = menus_[static_cast<std::size_t>(openMenu_)];
  return menu ? &menu->Items : nullptr;
}

const MenuItems* MenuBar::submenuItems() const {
  const MenuItems* items = openItems();
  if (items == nullptr) return nullptr;
  const MenuItem* item = itemAt(*items, openItem_);
  return item ? &item->Items : nullptr;
}

Rect MenuBar::DropDownBounds() const {
  const MenuItems* items = openItems();
  if (items == nullptr) return {};
  // The 4 extra columns are the frame and one margin cell on each side; the 2 extra rows are the
  // frame's top and bottom.
  return {TitleX(openMenu_) - 1, bounds_.Y + 1, widestItem(*items) + 4,
          static_cast<int>(items->size()) + 2};
}

Rect MenuBar::SubmenuBounds() const {
  const MenuItems* sub = submenuItems();
  if (sub == nullptr) return {};
  Rect drop = DropDownBounds();
  int width = std::min(bounds_.W, widestItem(*sub) + 4);
  // To the right when the submenu and its shadow fit there, else to the left.
  int x = bounds_.Right() >= drop.Right() + width + ShadowWidth ? drop.Right() : drop.X - width;
  // The left edge is limited first and the right edge second, and neither step goes left of the
  // bar. With a drop-down at column 0 and a submenu 9 wide, the left position -9 becomes 0.
  x = std::max(x, bounds_.X);
  x = std::min(x, std::max(bounds_.X, bounds_.Right() - width));
  // Starts one row above the opening item, so that the submenu's first item, below its top frame,
  // is level with it.
  return {x, drop.Y + openItem_, width, static_cast<int>(sub->size()) + 2};
}

// Does not ask whether the item is usable; the callers do that. It moves the highlight as well, so
// that closing the submenu returns to its opening item.
void MenuBar::openSubmenu(int i) {
  const MenuItems* items = openItems();
  const MenuItem* item = items ? itemAt(*items, i) : nullptr;
  if (item == nullptr) return;
  highlight_ = i;
  openItem_ = i;
  subHighlight_ = nextUsableIn(item->Items, -1, 1);
}

void MenuBar::closeSubmenu() {
  openItem_ = -1;
  subHighlight_ = 0;
}

void MenuBar::runAfterClosing(const std::shared_ptr<MenuItem>& item) {
  // Keep the item and its action alive: the action may rebuild the menus.
  std::shared_ptr<MenuItem> keep = item;
  // Closed before the action runs, so the action finds the bar closed and a menu it opens stays
  // open. The reference passed in may point into menus_, which is why it was copied first.
  Close();
  if (!keep->Action) return;
  // Copied so that the function survives if the action assigns a new one to the item.
  auto action = keep->Action;
  action();
}

void MenuBar::activate(int i) {
  const MenuItems* items = openItems();
  if (items == nullptr || !usableAt(*items, i)) return;
  const auto& item = (*items)[static_cast<std::size_t>(i)];
  if (!item->Items.empty()) {
    openSubmenu(i);
  } else {
    runAfterClosing(item);
  }
}

void MenuBar::activateSub(int i) {
  const MenuItems* sub = submenuItems();
  if (sub == nullptr || !usableAt(*sub, i)) return;
  runAfterClosing((*sub)[static_cast<std::size_t>(i)]);
}

bool MenuBar::HandleKey(const KeyEvent& key) {
  // keyMenu dereferences openItems, so an open index without a menu behind it is cleared first.
  if (Open() && openItems() == nullptr) Close();
  if (!Open()) return keyClosed(key);
  if (openItem_ >= 0 && submenuItems() != nullptr) return keySubmenu(key);
  return keyMenu(key);
}

bool MenuBar::keyClosed(const KeyEvent& key) {
  if (key.Is(Key::F10)) {
    OpenMenu(0);
    // With no menu to open, F10 is reported as not handled.
    return Open();
  }
  if (key.Is(Key::Rune) && key.Has(ModAlt)) {
    for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
      const auto& menu = menus_[static_cast<std::size_t>(i)];
      if (menu && MatchesHotKey(menu->Label, key.ch)) {
        OpenMenu(i);
        return true;
      }
    }
  }
  return false;
}

bool MenuBar::keyMenu(const KeyEvent& key) {
  const MenuItems& items = *openItems();
  // A menu is open here, so count is at least 1 and the remainders below are defined.
  int count = static_cast<int>(menus_.size());
  switch (key.key) {
    case Key::Enter:
      activate(highlight_);
      return true;
    case Key::Esc:
      Close();
      return true;
    case Key::Rune:
      // An unmatched letter gives -1, which activate ignores; the key is consumed all the same.
      activate(hotItem(items, key.ch));
      return true;
    case Key::Up:
      highlight_ = nextUsableIn(items, highlight_, -1);
      return true;
    case Key::Down:
      highlight_ = nextUsableIn(items, highlight_, 1);
      return true;
    case Key::Right: {
      const MenuItem* item = itemAt(items, highlight_);
      if (item && !item->Items.empty() && item->Usable()) {
        openSubmenu(highlight_);
      } else {
        OpenMenu((openMenu_ + 1) % count);
      }
      return true;
    }
    case Key::Left:
      // Adding count keeps the index from going negative: from menu 0 of 3, (0 - 1 + 3) % 3 = 2.
      OpenMenu((openMenu_ - 1 + count) % count);
      return true;
    default:
      return false;
  }
}

bool MenuBar::keySubmenu(const KeyEvent& key) {
  const MenuItems& sub = *submenuItems();
  switch (key.key) {
    case Key::Enter:
    case Key::Right:
      activateSub(subHighlight_);
      return true;
    case Key::Esc:
      // Esc closes the whole bar, while Left closes just the submenu.
      Close();
      return true;
    case Key::Rune:
      activateSub(hotItem(sub, key.ch));
      return true;
    case Key::Up:
      subHighlight_ = nextUsableIn(sub, subHighlight_, -1);
      return true;
    case Key::Down:
      subHighlight_ = nextUsableIn(sub, subHighlight_, 1);
      return true;
    case Key::Left:
      closeSubmenu();
      return true;
    default:
      return false;
  }
}

bool MenuBar::HandleMouse(const MouseEvent& e) {
  bool press = e.Pressed(ButtonPrimary);
  if (Open() && openItems() == nullptr) Close();
  // The bar's own row takes each event, but only a press acts: on the open title or beside the
  // titles it closes, on another title it opens that menu.
  if (bounds_.Contains(e.x, e.y)) {
    if (press) {
      int title = titleAt(e.x);
      if (title < 0 || title == openMenu_) {
        Close();
      } else {
        OpenMenu(title);
      }
    }
    return true;
  }
  if (!Open()) return false;

  // Asked before the drop-down because in a narrow bar the submenu can lie over it, and it is
  // drawn on top.
  if (const MenuItems* sub = submenuItems()) {
    Rect box = SubmenuBounds();
    if (box.Contains(e.x, e.y)) {
      // The frame gives -1 at the top and the item count at the bottom, both of which usableAt
      // rejects.
      int row = e.y - box.Y - 1;
      if (usableAt(*sub, row)) {
        subHighlight_ = row;
        if (press) activateSub(row);
      }
      return true;
    }
  }

  Rect drop = DropDownBounds();
  if (!drop.Contains(e.x, e.y)) {
    // Motion outside the boxes is left to others; a press there closes the bar and goes no
    // further.
    if (!press) return false;
    Close();
    return true;
  }
  const MenuItems& items = *openItems();
  int row = e.y - drop.Y - 1;
  if (!usableAt(items, row)) return true;
  highlight_ = row;
  if (!items[static_cast<std::size_t>(row)]->Items.empty()) {
    // Hovering along the same item keeps the submenu's own highlight.
    if (openItem_ != row) openSubmenu(row);
  } else {
    closeSubmenu();
  }
  if (press) activate(row);
  return true;
}

void MenuBar::drawBox(const Painter& painter, const theme::Theme& theme, const Rect& r,
                      const MenuItems& items, int highlight, int openItem) const {
  // The shadow comes first and the frame before the items, so that the box covers what it overlaps
  // and separators can join the frame. DrawShadow gets r relative to the painter's origin, Sub
  // gets it unshifted.
  DrawShadow(painter, r.Move(-painter.OriginX(), -painter.OriginY()), theme.Style("shadow"));
  Painter box = painter.Sub(r);
  Style itemStyle = theme.Style("menu.item");
  box.Clear(itemStyle);
  DrawFrame(box, {0, 0, r.W, r.H}, FrameSingle, itemStyle);
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    drawItem(box, theme, itemAt(items, i), i + 1, r.W, i == highlight || i == openItem);
  }
}

void MenuBar::Draw(const Painter& painter, const theme::Theme& theme) {
  Painter bar = painter.Sub(bounds_);
  bar.Clear(theme.Style("menu.bar"));
  for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
    const auto& menu = menus_[static_cast<std::size_t>(i)];
    if (!menu) continue;
    LabelStyles styles{theme.Style("menu.item"), theme.Style("menu.shortcut")};
    if (i == openMenu_) styles = {theme.Style("menu.selected"), theme.Style("menu.selected")};
    // TitleX counts screen columns, while bar counts from its own left edge.
    int x = TitleX(i) - bounds_.X;
    bar.SetCell(x - 1, 0, U' ', styles.normal);
    x = DrawLabel(bar, x, 0, menu->Label, styles);
    bar.SetCell(x, 0, U' ', styles.normal);
  }
  // The boxes come after the titles and the submenu last, matching the order in which HandleMouse
  // gives the submenu precedence.
  if (const MenuItems* items = openItems()) {
    drawBox(painter, theme, DropDownBounds(), *items, highlight_, openItem_);
    if (const MenuItems* sub = submenuItems()) {
      drawBox(painter, theme, SubmenuBounds(), *sub, subHighlight_, -1);
    }
  }
}

}  // namespace zg::ui
