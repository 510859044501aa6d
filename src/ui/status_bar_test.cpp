/*
 * Checks how the status bar shares one row between its hints, a message and the right-hand text,
 * and which clicks run an item's action. The fixture's actions append a name to ran, so a test
 * reads back what ran. Drawing tests set the bounds and texts, draw into an in-memory screen and
 * compare the row. Clicks need the bounds but no drawing, as the bar finds items from their
 * widths.
 */
#include "ui/status_bar.hpp"

#include <gtest/gtest.h>

#include "ui/test_support.hpp"

namespace zg::ui {
namespace {

using namespace testing;

class StatusBarTest : public ::testing::Test {
 protected:
  StatusBarTest() {
    // Widths are key + label + 3, so the items start at columns 1, 14, 23 and 35, and the last
    // ends at 44. F9 has no action, so a click can find an item and run nothing.
    bar.SetItems({{"F1", "Describe", note("describe")},
                  {"F2", "Save", note("save")},
                  {"Alt-X", "Exit", note("exit")},
                  {"F9", "Inert", nullptr}});
  }
  std::function<void()> note(std::string name) {
    return [this, name] { ran.push_back(name); };
  }
  // The bar sits on the last of three rows, so that a click on the row above can miss it.
  void layout(int width) {
    screen.Resize(width, 3);
    bar.SetBounds({0, 2, width, 1});
  }
  void draw() { bar.Draw(Painter(screen), KeyedTheme()); }

  MemoryScreen screen{40, 3};
  StatusBar bar;
  std::vector<std::string> ran;
};

TEST_F(StatusBarTest, ItemsStopWhereTheExtraTextBegins) {
  layout(40);
  draw();
  EXPECT_EQ(screen.RowText(2), " F1 Describe  F2 Save  Alt-X Exit       ");
  EXPECT_EQ(KeyAt(screen, 1, 2), "statusbar.key");
  EXPECT_EQ(KeyAt(screen, 3, 2), "statusbar");

  bar.SetExtra("12:34 Golo");  // ends at column 38, so starts at 29
  draw();
  // The ten-cell head sets the limit at 40 - 10 - 1 = 29. Exit would need 23 + 12 - 1 = 34, so it
  // is left out.
  EXPECT_EQ(screen.RowText(2), " F1 Describe  F2 Save        12:34 Golo ");
  EXPECT_EQ(KeyAt(screen, 29, 2), "statusbar.hint");
  EXPECT_EQ(KeyAt(screen, 39, 2), "statusbar");
}

TEST_F(StatusBarTest, ExtraWiderThanTheBarStartsAtTheEdgeAndHidesTheItems) {
  layout(20);
  bar.SetExtra("abcdefghijklmnopqrstuvwxyz");
  draw();
  EXPECT_EQ(screen.RowText(2), "abcdefghijklmnopqr  ");
  // Not drawn, yet still where a click finds it.
  EXPECT_TRUE(bar.HandleMouse(Click(2, 2)));
  EXPECT_TRUE(bar.HandleMouse(Click(15, 2)));
  EXPECT_EQ(ran, (std::vector<std::string>{"describe", "save"}));
}

TEST_F(StatusBarTest, ClicksRunTheItemUnderThePointer) {
  layout(60);
  struct Case {
    // An item owns its trailing blanks: 13 is still Describe and 14 is Save. 35 hits the item with
    // no action, and 45 lies past the last.
    int x;
    const char* runs;
  } cases[] = {{0, ""}, {1, "describe"}, {13, "describe"}, {14, "save"}, {22, "save"},
               {23, "exit"}, {34, "exit"}, {35, ""}, {45, ""}, {59, ""}};
  for (const Case& c : cases) {
    ran.clear();
    EXPECT_TRUE(bar.HandleMouse(Click(c.x, 2))) << c.x;
    EXPECT_EQ(ran.empty() ? "" : ran[0], c.runs) << c.x;
  }
  ran.clear();
  EXPECT_TRUE(bar.HandleMouse({2, 2, WheelUp, ModNone}));
  EXPECT_TRUE(bar.HandleMouse(Hover(2, 2)));
  EXPECT_FALSE(bar.HandleMouse(Click(2, 1)));
  EXPECT_TRUE(ran.empty());
}

TEST_F(StatusBarTest, MessageReplacesTheItems) {
  layout(40);
  bar.SetExtra("L1");
  bar.SetMessage(std::string(50, 'm'));
  draw();
  // The limit is 40 - 2 - 1 = 37, so from column 1 the message gets 36 cells, the last taken by
  // the ellipsis.
  EXPECT_EQ(screen.RowText(2), " " + std::string(35, 'm') + "…L1 ");
  EXPECT_TRUE(bar.HandleMouse(Click(2, 2)));
  EXPECT_TRUE(ran.empty()) << "items under a message do not run";

  bar.SetMessage("");
  bar.HandleMouse(Click(2, 2));
  EXPECT_EQ(ran, (std::vector<std::string>{"describe"}));
}

// The application's hints: the right-hand note (the language status, a diagnostic) is cut
// first, down to nothing, and the hints that fit stay; the cursor's position stays whole.
TEST(StatusBarRoom, TheNoteIsCutBeforeTheHints) {
  StatusBar bar({{"F1", "Describe", {}}, {"F2", "Save", {}}, {"F3", "Open", {}}, {"F6", "Window", {}},
                 {"F7", "Next", {}}, {"F10", "Menu", {}}, {"Alt-X", "Exit", {}}});
  const std::string hints = " F1 Describe  F2 Save  F3 Open  F6 Window  F7 Next  F10 Menu  Alt-X Exit";
  const std::string diagnostic = "⚠ undeclared name: helperFunction in the call of render";
  // The hints and their trailing blanks end before column 74. At 80 columns the note's room is 80
  // - 1 - 74 - 3 - 2 = 0, so it is dropped; at 100 with a four-cell head it is 19, which holds 18
  // cells of the diagnostic and the ellipsis.
  struct Case {
    const char* name;
    int width;
    std::string head, note, message;
    std::string row;
  } cases[] = {
      {"80 columns: every hint, no room for the status", 80, "1:1", "LSP: off", "", hints + "    1:1 "},
      {"wider: the status too", 100, "1:1", "LSP: off", "", hints + std::string(14, ' ') + "1:1  LSP: off "},
      {"a long diagnostic is cut", 100, "12:5", diagnostic, "", hints + "  12:5  ⚠ undeclared name:… "},
      {"a message keeps its room too", 60, "12:5", diagnostic, "Saved main.golo",
       " Saved main.golo  12:5  ⚠ undeclared name: helperFunction … "},
      {"no head: the status alone is the note", 80, "", "LSP: off", "", hints + "  LSP:… "},
  };
  for (const Case& c : cases) {
    MemoryScreen screen(c.width, 1);
    bar.SetBounds({0, 0, c.width, 1});
    bar.SetExtra(c.head, c.note);
    bar.SetMessage(c.message);
    bar.Draw(Painter(screen), KeyedTheme());
    EXPECT_EQ(screen.RowText(0), c.row) << c.name;
  }
}

TEST_F(StatusBarTest, ActionMayReplaceTheItems) {
  layout(40);
  bar.SetItems({{"F1", "Reset", [this] {
                   bar.SetItems({});
                   // Runs after the item that held this action is gone. HandleMouse calls a copy,
                   // which keeps the captured pointer alive until here.
                   ran.push_back("reset");
                 }}});
  bar.HandleMouse(Click(2, 2));
  EXPECT_EQ(ran, (std::vector<std::string>{"reset"}));
  EXPECT_TRUE(bar.Items().empty());
}

TEST_F(StatusBarTest, ControlCharactersAndTinyBars) {
  for (int width : {0, 1, 2, 3}) {
    layout(std::max(width, 1));
    // layout keeps the screen and bar at least one column wide, so the bounds are set again to
    // reach a width of 0.
    bar.SetBounds({0, 2, width, 1});
    bar.SetExtra("\x1b]52;c;evil\a");
    bar.SetMessage("line\nbreak");
    draw();
    bar.SetMessage("");
    draw();
    for (int x = 0; x < screen.Width(); ++x) {
      char32_t r = screen.GetCell(x, 2).rune;
      EXPECT_TRUE(r >= 0x20 && r != 0x7f) << "width " << width << " column " << x;
    }
  }
}

}  // namespace
}  // namespace zg::ui
