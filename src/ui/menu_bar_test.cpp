/*
 * Drives a bar with three menus through keys, mouse events and direct calls, then checks its
 * indices, the box positions and the cells drawn on an 80 by 25 memory screen. Actions append
 * their names to a shared log, with a suffix if the bar was still open, so one comparison shows
 * both what ran and that closing came first. Later tests swap in their own menus to cover
 * callbacks that rebuild items or replace menus, and labels with control characters on a very
 * small area. The stepping function is also tested alone.
 */
#include "ui/menu_bar.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "ui/test_support.hpp"

namespace zg::ui {
namespace {

using namespace testing;

// Most tests rely on the item indices of File: New 0, Open 1, the separator 2, Recent 3 and Exit
// 4. Both items of Edit are disabled, and Beta is the disabled middle item of Recent's submenu.
class MenuBarTest : public ::testing::Test {
 protected:
  MenuBarTest() {
    auto file = Menu::NewMenu(
        "~F~ile", {MenuItem::NewItem("~N~ew", "F4", record("new")),
                   MenuItem::NewItem("~O~pen…", "F3", record("open")), MenuItem::NewSeparator(),
                   MenuItem::NewSubmenu("~R~ecent",
                                        {MenuItem::NewItem("~A~lpha", "", record("alpha")),
                                         MenuItem::NewItem("~B~eta", "", record("beta"), never),
                                         MenuItem::NewItem("~G~amma", "", record("gamma"))}),
                   MenuItem::NewItem("E~x~it", "Alt-X", record("exit"))});
    auto edit = Menu::NewMenu("~E~dit", {MenuItem::NewItem("~U~ndo", "Ctrl-Z", record("undo"), never),
                                         MenuItem::NewItem("~R~edo", "Ctrl-R", record("redo"), never)});
    auto help = Menu::NewMenu("~H~elp", {MenuItem::NewItem("~A~bout", "", record("about"))});
    bar.SetMenus({file, edit, help});
    bar.SetBounds({0, 0, 80, 1});
  }

  // An action that notes its name and whether the bar was still open when it ran.
  std::function<void()> record(std::string name) {
    return [this, name] { log.push_back(name + (bar.Open() ? " (open)" : "")); };
  }
  static bool never() { return false; }

  void draw() { bar.Draw(Painter(screen), KeyedTheme()); }

  MemoryScreen screen{80, 25};
  MenuBar bar{{}};
  std::vector<std::string> log;
};

TEST_F(MenuBarTest, TitlesAreLaidOutWithTwoSpacesBetweenLabels) {
  draw();
  EXPECT_EQ(screen.RowText(0, 0, 19), " File  Edit  Help  ");
  EXPECT_EQ(bar.TitleX(0), 1);
  // The first label starts at 1, is 4 wide and is followed by two spaces: 1 + 4 + 2 = 7.
  EXPECT_EQ(bar.TitleX(1), 7);
  EXPECT_EQ(KeyAt(screen, 1, 0), "menu.shortcut");
  EXPECT_EQ(KeyAt(screen, 2, 0), "menu.item");
  EXPECT_EQ(KeyAt(screen, 40, 0), "menu.bar");
}

TEST_F(MenuBarTest, ClickOnTitleSpanTogglesItsMenu) {
  struct Case {
    int x;
    int opens;
  } cases[] = {{0, 0}, {1, 0}, {5, 0}, {6, 1}, {11, 1}, {12, 2}, {17, 2}, {18, -1}, {79, -1}};
  // The labels start at 1, 7 and 13, and each title also owns the cell on either side: 0 to 5, 6
  // to 11 and 12 to 17. Column 18 is the first that belongs to no title.
  for (const Case& c : cases) {
    // Without this, the second click on File would close the menu that the first one opened.
    bar.Close();
    EXPECT_TRUE(bar.HandleMouse(Click(c.x, 0)));
    EXPECT_EQ(bar.OpenMenuIndex(), c.opens) << "x=" << c.x;
  }
  bar.OpenMenu(0);
  bar.HandleMouse(Click(2, 0));
  EXPECT_FALSE(bar.Open()) << "clicking the open title closes it";
  EXPECT_TRUE(bar.HandleMouse(Hover(2, 0))) << "every event on the bar row is consumed";
  EXPECT_FALSE(bar.Open());
}

TEST_F(MenuBarTest, KeysWithTheBarClosed) {
  EXPECT_TRUE(bar.HandleKey(Press(Key::F10)));
  EXPECT_EQ(bar.OpenMenuIndex(), 0);
  for (char32_t c : {U'e', U'E'}) {
    bar.Close();
    EXPECT_TRUE(bar.HandleKey(Type(c, ModAlt)));
    EXPECT_EQ(bar.OpenMenuIndex(), 1);
  }
  bar.Close();
  // No title has the letter q, and in the next line f comes without Alt, so the closed bar leaves
  // both to others.
  EXPECT_FALSE(bar.HandleKey(Type(U'q', ModAlt)));
  EXPECT_FALSE(bar.HandleKey(Type(U'f')));
  EXPECT_FALSE(bar.HandleKey(Press(Key::F2)));
  EXPECT_FALSE(bar.Open());
}

TEST_F(MenuBarTest, ArrowsWrapOverUsableItemsAndSkipSeparators) {
  bar.OpenMenu(0);
  EXPECT_EQ(bar.Highlight(), 0);
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    bar.HandleKey(Press(Key::Down));
    seen.push_back(bar.Highlight());
  }
  // From 0 the highlight passes the separator at 2, reaches the last item at 4 and wraps to 0. The
  // two Up presses below then go from 1 to 0 and on to 4.
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 4, 0, 1}));
  bar.HandleKey(Press(Key::Up));
  bar.HandleKey(Press(Key::Up));
  EXPECT_EQ(bar.Highlight(), 4);
}

TEST_F(MenuBarTest, HotLetterRunsTheActionAfterTheBarClosed) {
  for (char32_t c : {U'x', U'X'}) {
    bar.OpenMenu(0);
    EXPECT_TRUE(bar.HandleKey(Type(c)));
    EXPECT_FALSE(bar.Open());
  }
  // Entries without the "(open)" suffix prove that the bar was closed before the action ran.
  EXPECT_EQ(log, (std::vector<std::string>{"exit", "exit"}));

  bar.OpenMenu(0);
  EXPECT_TRUE(bar.HandleKey(Type(U'q'))) << "an unmatched letter is still consumed";
  EXPECT_TRUE(bar.Open());
  EXPECT_FALSE(bar.HandleKey(Press(Key::F2))) << "function keys go on to the shortcuts";
  EXPECT_TRUE(bar.Open());
  bar.HandleKey(Press(Key::Down));
  bar.HandleKey(Press(Key::Enter));
  // This is the name recorded by the Open item at index 1, not the suffix for an open bar.
  EXPECT_EQ(log.back(), "open");
  bar.OpenMenu(0);
  EXPECT_TRUE(bar.HandleKey(Press(Key::Esc)));
  EXPECT_FALSE(bar.Open());
}

TEST_F(MenuBarTest, MenuWithEveryItemDisabled) {
  bar.OpenMenu(1);
  // The search finds nothing usable from -1 and falls back to 0; from 0 it then returns its start,
  // so the arrows do not move the highlight.
  EXPECT_EQ(bar.Highlight(), 0);
  bar.HandleKey(Press(Key::Down));
  EXPECT_EQ(bar.Highlight(), 0);
  bar.HandleKey(Press(Key::Up));
  EXPECT_EQ(bar.Highlight(), 0);
  // Neither Enter nor the hot letter u runs a disabled item, and neither closes the menu.
  bar.HandleKey(Press(Key::Enter));
  bar.HandleKey(Type(U'u'));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(bar.Open());

  draw();
  // Drop-down at column 6: the disabled item is drawn disabled even under the highlight.
  EXPECT_EQ(KeyAt(screen, 8, 2), "menu.disabled");
  EXPECT_EQ(KeyAt(screen, 9, 2), "menu.disabled");
}

TEST_F(MenuBarTest, LeftAndRightMoveBetweenMenusWithWrapAround) {
  bar.OpenMenu(2);
  // About, the highlighted item of Help, has no submenu, so Right goes to the next menu, (2 + 1) %
  // 3 = 0.
  bar.HandleKey(Press(Key::Right));
  EXPECT_EQ(bar.OpenMenuIndex(), 0);
  bar.HandleKey(Press(Key::Left));
  EXPECT_EQ(bar.OpenMenuIndex(), 2);
}

TEST_F(MenuBarTest, SubmenuByKeyboard) {
  bar.OpenMenu(0);
  bar.HandleKey(Press(Key::Down));
  bar.HandleKey(Press(Key::Down));  // Recent
  bar.HandleKey(Press(Key::Right));
  EXPECT_EQ(bar.OpenItem(), 3);
  EXPECT_EQ(bar.SubHighlight(), 0);
  bar.HandleKey(Press(Key::Down));
  EXPECT_EQ(bar.SubHighlight(), 2) << "the disabled Beta is skipped";
  bar.HandleKey(Press(Key::Left));
  EXPECT_EQ(bar.OpenItem(), -1);
  EXPECT_EQ(bar.OpenMenuIndex(), 0);
  // Opening the submenu did not move the highlight away from Recent, so Left returns to it.
  EXPECT_EQ(bar.Highlight(), 3);

  bar.HandleKey(Press(Key::Enter));  // opens the submenu again
  EXPECT_EQ(bar.OpenItem(), 3);
  EXPECT_TRUE(bar.HandleKey(Type(U'b'))) << "disabled: consumed, nothing runs";
  EXPECT_TRUE(log.empty());
  // Right acts like Enter inside a submenu. Reopening has put the highlight back on Alpha, the
  // first usable item.
  bar.HandleKey(Press(Key::Right));
  EXPECT_EQ(log, (std::vector<std::string>{"alpha"}));
  EXPECT_FALSE(bar.Open());

  bar.OpenMenu(0);
  bar.HandleKey(Type(U'r'));
  bar.HandleKey(Type(U'G'));
  EXPECT_EQ(log.back(), "gamma");
  bar.OpenMenu(0);
  bar.HandleKey(Type(U'r'));
  bar.HandleKey(Press(Key::Esc));
  EXPECT_FALSE(bar.Open()) << "Esc in a submenu closes everything";
}

TEST_F(MenuBarTest, MouseHoverMovesTheHighlightAndClicksChoose) {
  bar.OpenMenu(0);
  // Drop-down (0, 1, 16, 7): item i on row i + 2.
  EXPECT_TRUE(bar.HandleMouse(Hover(5, 3)));
  EXPECT_EQ(bar.Highlight(), 1);
  EXPECT_TRUE(bar.HandleMouse(Hover(5, 4)));  // separator
  EXPECT_EQ(bar.Highlight(), 1);
  // The frame gives row -1, which is not usable, so the click is consumed and changes nothing.
  EXPECT_TRUE(bar.HandleMouse(Click(0, 1)));  // top frame row
  EXPECT_TRUE(bar.Open());

  // The frame column counts as part of the item's row, and hovering alone opens the submenu.
  bar.HandleMouse(Hover(0, 5));  // Recent, on the frame column
  EXPECT_EQ(bar.OpenItem(), 3);
  Rect sub = bar.SubmenuBounds();
  // It begins at the drop-down's right edge, 16, and at row 1 + 3 = 4. "Gamma" needs 5 + 4 = 9
  // columns, and three items with the frame need 5 rows.
  EXPECT_EQ(sub, (Rect{16, 4, 9, 5}));
  // Row 7 is 7 - 4 - 1 = 2, which is Gamma.
  bar.HandleMouse(Hover(18, 7));
  EXPECT_EQ(bar.SubHighlight(), 2);
  bar.HandleMouse(Hover(20, 7));
  EXPECT_EQ(bar.SubHighlight(), 2);
  bar.HandleMouse(Hover(5, 5));
  EXPECT_EQ(bar.SubHighlight(), 2) << "hovering along the opening item keeps the submenu";
  bar.HandleMouse(Hover(5, 3));
  EXPECT_EQ(bar.OpenItem(), -1) << "hovering a plain item closes the submenu";

  EXPECT_FALSE(bar.HandleMouse(Hover(40, 10))) << "motion outside passes through";
  // The submenu was closed by the plain item, so it must be opened again before Alpha, on row 5,
  // can be clicked.
  bar.HandleMouse(Hover(5, 5));
  bar.HandleMouse(Click(18, 5));
  EXPECT_EQ(log, (std::vector<std::string>{"alpha"}));
  EXPECT_FALSE(bar.Open());

  bar.OpenMenu(0);
  EXPECT_TRUE(bar.HandleMouse(Click(40, 10)));
  EXPECT_FALSE(bar.Open()) << "a press outside closes the bar";
  EXPECT_FALSE(bar.HandleMouse(Click(40, 10))) << "closed, events below the bar pass through";
}

TEST_F(MenuBarTest, SubmenuPlacement) {
  struct Case {
    int barWidth;
    int x;
  } cases[] = {
      {80, 16},  // right of the drop-down
      {27, 16},  // exactly room for it and its shadow
      {26, 0},   // no room: left of the drop-down, but never left of the bar
      {5, 0},    // a bar narrower than the submenu
  };
  // The drop-down ends at 16, the submenu is 9 wide and the shadow takes 2, so 27 columns are just
  // enough. At 26 the left position is 0 - 9 = -9, which is raised to 0. At 5 the width itself is
  // cut to the bar's.
  for (const Case& c : cases) {
    bar.SetBounds({0, 0, c.barWidth, 1});
    bar.OpenMenu(0);
    bar.HandleKey(Type(U'r'));
    Rect sub = bar.SubmenuBounds();
    EXPECT_EQ(sub.X, c.x) << "bar width " << c.barWidth;
    EXPECT_EQ(sub.W, std::min(c.barWidth, 9));
  }
  // Opened from a menu further right, the submenu goes to the left of the drop-down.
  auto tools = Menu::NewMenu("~T~ools", {MenuItem::NewSubmenu("~L~ong", {MenuItem::NewItem(
                                                                             "~O~ne", "", [] {})})});
  bar.SetMenus({bar.GetMenus()[0], bar.GetMenus()[1], bar.GetMenus()[2], tools});
  bar.SetBounds({0, 0, 30, 1});
  bar.OpenMenu(3);
  bar.HandleKey(Press(Key::Right));
  Rect drop = bar.DropDownBounds();
  // Three titles of 4 + 2 columns put the fourth label at 1 + 18 = 19, and the box starts one
  // column before it.
  EXPECT_EQ(drop.X, 18);
  // The drop-down is 4 + 3 + 4 = 11 wide and ends at 29, so a submenu 7 wide cannot fit to its
  // right within 30 columns.
  EXPECT_EQ(bar.SubmenuBounds().X, drop.X - 7);
}

TEST_F(MenuBarTest, DrawsTheDropDownAndSubmenu) {
  bar.OpenMenu(0);
  bar.HandleKey(Type(U'r'));
  draw();
  // Drop-down (0, 1, 16, 7); the submenu (16, 4, 9, 5) has its first item beside Recent.
  EXPECT_EQ(screen.RowText(1, 0, 16), "┌──────────────┐");
  EXPECT_EQ(screen.RowText(2, 0, 16), "│ New       F4 │");
  // This row shows the separator, whose ends replace the frame's sides, next to the submenu's top
  // edge.
  EXPECT_EQ(screen.RowText(4, 0, 25), "├──────────────┤┌───────┐");
  EXPECT_EQ(screen.RowText(5, 0, 25), "│ Recent     ▶ ││ Alpha │");
  EXPECT_EQ(screen.RowText(6, 0, 25), "│ Exit   Alt-X ││ Beta  │");
  EXPECT_EQ(screen.RowText(7, 0, 25), "└──────────────┘│ Gamma │");
  EXPECT_EQ(screen.RowText(8, 16, 9), "└───────┘");

  EXPECT_EQ(KeyAt(screen, 1, 0), "menu.selected");  // the open title
  EXPECT_EQ(KeyAt(screen, 7, 0), "menu.shortcut");
  EXPECT_EQ(KeyAt(screen, 2, 3), "menu.shortcut");  // O of Open
  EXPECT_EQ(KeyAt(screen, 3, 3), "menu.item");
  // The opening item keeps the selected style while the highlight is in the submenu.
  EXPECT_EQ(KeyAt(screen, 2, 5), "menu.selected");  // Recent, whose submenu is open
  EXPECT_EQ(KeyAt(screen, 18, 5), "menu.selected");  // Alpha highlighted
  EXPECT_EQ(KeyAt(screen, 18, 6), "menu.disabled");  // Beta
  EXPECT_EQ(KeyAt(screen, 16, 2), "shadow");         // right of the drop-down, a row down
  EXPECT_EQ(KeyAt(screen, 2, 8), "shadow");          // under it, two columns in
  // The shadow below the box starts at column 2, so this cell stays undrawn.
  EXPECT_EQ(KeyAt(screen, 1, 8), "?");
  EXPECT_EQ(KeyAt(screen, 25, 5), "shadow");  // the submenu's own shadow
}

TEST_F(MenuBarTest, OnOpenRebuildsItemsEachTime) {
  int opened = 0;
  auto menu = Menu::NewMenu("~D~ynamic", {});
  // Each opening puts a separator at index 0 and a newly numbered item at index 1, so both the
  // highlight and the label show whether the new list was used.
  menu->OnOpen = [&] {
    ++opened;
    menu->Items = {MenuItem::NewSeparator(), MenuItem::NewItem(fmt::format("Item {}", opened), "", [] {})};
  };
  bar.SetMenus({menu});
  bar.HandleKey(Press(Key::F10));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(bar.Highlight(), 1) << "highlight lands on the first usable item of the new list";
  bar.HandleKey(Press(Key::Esc));
  // Opening by mouse must run the callback just as F10 did, which makes this the second opening.
  bar.HandleMouse(Click(2, 0));
  EXPECT_EQ(opened, 2);
  draw();
  // The item at index 1 is on screen row 1 + 2 = 3, and its label starts at column 2.
  EXPECT_EQ(screen.RowText(3, 2, 6), "Item 2");
}

TEST_F(MenuBarTest, ActionMayReplaceTheMenus) {
  auto menu = Menu::NewMenu("~M~enu", {});
  menu->Items = {MenuItem::NewItem("~R~ebuild", "", [&] {
    bar.SetMenus({Menu::NewMenu("~O~ther", {})});
    log.push_back("rebuilt");
  })};
  bar.SetMenus({menu});
  // Leaves the bar as the owner of the menu, so SetMenus inside the action releases it while the
  // action is still running. The push to the log after that needs the action to be kept alive by
  // its caller.
  menu.reset();
  bar.OpenMenu(0);
  bar.HandleKey(Press(Key::Enter));
  EXPECT_EQ(log, (std::vector<std::string>{"rebuilt"}));
  EXPECT_FALSE(bar.Open());
  EXPECT_EQ(bar.GetMenus()[0]->Label, "~O~ther");
}

TEST(NextUsableIn, StepsWithWrapAroundOverUsableItems) {
  auto usable = MenuItem::NewItem("a", "", [] {});
  auto disabled = MenuItem::NewItem("b", "", [] {}, [] { return false; });
  auto inert = MenuItem::NewItem("c", "", nullptr);  // nothing to do
  auto sep = MenuItem::NewSeparator();
  // The usable items are at 1 and 4, with three kinds of unusable item around them.
  MenuItems mixed{sep, usable, inert, disabled, usable};
  MenuItems none{sep, inert, disabled};
  struct Case {
    const MenuItems* items;
    int index, step, want;
  } cases[] = {
      {&mixed, -1, 1, 1}, {&mixed, 1, 1, 4},  {&mixed, 4, 1, 1}, {&mixed, 1, -1, 4},
      {&mixed, -1, -1, 1}, {&none, 2, 1, 2},  {&none, -1, 1, 0}, {&none, -1, -1, 0},
  };
  // Going forward from 1 skips 2 and 3 and gives 4; from 4 it wraps past the separator to 1. Going
  // backward from -1 begins at 3 and passes 2 before it finds 1. In the list without usable items
  // a start of 2 comes back as it is, and -1 becomes 0.
  for (const Case& c : cases) {
    EXPECT_EQ(nextUsableIn(*c.items, c.index, c.step), c.want) << c.index << " " << c.step;
  }
  EXPECT_EQ(nextUsableIn({}, 3, 1), 0);
}

TEST_F(MenuBarTest, HostileLabelsOnATinyScreenStayInsideIt) {
  // The bar is drawn into the corner of a larger screen through a painter clipped to a 12×4
  // "screen"; nothing may land outside it.
  std::string longLabel(300, 'w');
  auto menu = Menu::NewMenu("~\x1b[2J\n" + longLabel,
                            {MenuItem::NewItem("\a\t" + longLabel, "Ctrl-\x07", [] {}),
                             MenuItem::NewSubmenu("~S~ub", {MenuItem::NewItem(longLabel, "", [] {})})});
  // The two extra menus cover an empty label and one that is just the hot-letter mark.
  bar.SetMenus({menu, Menu::NewMenu("", {}), Menu::NewMenu("~", {})});
  bar.SetBounds({0, 0, 12, 1});
  bar.OpenMenu(0);
  bar.HandleKey(Press(Key::Down));
  bar.HandleKey(Press(Key::Right));
  // Makes sure that the submenu is really open, so that the drawing below covers both boxes.
  ASSERT_EQ(bar.OpenItem(), 1);
  bar.Draw(Painter(screen).Sub({0, 0, 12, 4}), KeyedTheme());
  for (int y = 0; y < screen.Height(); ++y) {
    for (int x = 0; x < screen.Width(); ++x) {
      // Cells in the clipped area may hold anything here; all others must still equal a default
      // cell.
      if (x < 12 && y < 4) continue;
      ASSERT_EQ(screen.GetCell(x, y), Cell{}) << x << "," << y;
    }
  }
  EXPECT_EQ(screen.RowText(0, 0, 4), " ␛[2") << "controls are shown, never sent";
  for (int x = 0; x < 12; ++x) EXPECT_NE(screen.GetCell(x, 2).rune, U'\a');
}

}  // namespace
}  // namespace zg::ui
