/*
 * Drives a list of ten items in a four-row box with synthetic keys and mouse events, then checks
 * the selection, the scroll offset, the recorded callbacks and the drawn cells. Scrolling happens
 * in Draw, so the tests draw before they check the top row or click on a row that depends on it.
 */
#include "ui/list_box.hpp"

#include <gtest/gtest.h>

#include "ui/test_support.hpp"

namespace zg::ui {
namespace {

using namespace testing;

std::vector<std::string> numbered(int n) {
  std::vector<std::string> items;
  for (int i = 0; i < n; ++i) items.push_back("item " + std::to_string(i));
  return items;
}

// A list of 10 items at (1, 1), 12 × 4, with its choices and selections recorded.
class ListBoxTest : public ::testing::Test {
 protected:
  ListBoxTest() {
    list->SetBounds({1, 1, 12, 4});
    list->SetFocused(true);
    list->OnChoose = [this](int i) { chosen.push_back(i); };
    list->OnSelect = [this](int i) { selected.push_back(i); };
  }
  void draw() { list->Draw(Painter(screen), KeyedTheme()); }

  MemoryScreen screen{20, 8};
  std::shared_ptr<ListBox> list = ListBox::NewListBox(numbered(10));
  std::vector<int> chosen, selected;
};

// A page is the box height, 4 rows. PgDn from 1 selects 5 and scrolls to 5 - 4 + 1 = 2; PgUp from
// 9 selects 5, which lies above the top of 6, so the top becomes 5.
TEST_F(ListBoxTest, KeysMoveTheSelectionAndTheViewFollows) {
  struct Step {
    Key key;
    int selected;
    int top;
  } steps[] = {
      {Key::Up, 0, 0},   {Key::Down, 1, 0}, {Key::PgDn, 5, 2}, {Key::PgDn, 9, 6},
      {Key::Down, 9, 6}, {Key::PgUp, 5, 5}, {Key::Home, 0, 0}, {Key::End, 9, 6},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(list->HandleKey(Press(s.key)));
    draw();
    EXPECT_EQ(list->Selected(), s.selected);
    EXPECT_EQ(list->Top(), s.top);
  }
  // The first Up and the second Down were clamped to the index already selected, so eight keys
  // give six reports.
  EXPECT_EQ(selected, (std::vector<int>{1, 5, 9, 5, 0, 9})) << "no report when nothing moved";
  EXPECT_TRUE(list->HandleKey(Press(Key::Enter)));
  EXPECT_EQ(chosen, (std::vector<int>{9}));
  EXPECT_FALSE(list->HandleKey(Press(Key::Left)));
  list->SetFocused(false);
  EXPECT_FALSE(list->HandleKey(Press(Key::Down)));
}

TEST_F(ListBoxTest, Draws) {
  // Item 7 in 4 rows needs a top of 4, so items 4 to 7 show on screen rows 1 to 4.
  list->Select(7);
  draw();
  EXPECT_EQ(screen.RowText(1, 1, 12), "item 4     ▲");
  EXPECT_EQ(screen.RowText(4, 1, 12), "item 7     ▼");
  EXPECT_EQ(KeyAt(screen, 1, 4), "list.selected");
  EXPECT_EQ(KeyAt(screen, 11, 4), "list.selected") << "the whole row up to the scroll bar";
  EXPECT_EQ(KeyAt(screen, 1, 3), "list");
  EXPECT_EQ(screen.RowText(2, 12, 1), "▓") << "4 of 6 rows down rounds to the track's top";
  EXPECT_EQ(screen.RowText(3, 12, 1), "░");

  list->SetFocused(false);
  list->SetItems({"a very long item that does not fit"});
  draw();
  // Text gets 11 of the 12 columns: ten letters and the ellipsis, then the scroll bar.
  EXPECT_EQ(screen.RowText(1, 1, 12), "a very lon…▲");
  EXPECT_EQ(KeyAt(screen, 1, 1), "list.unfocused");
  // The list covers columns 1 to 12, so column 13 was not drawn.
  EXPECT_EQ(KeyAt(screen, 13, 1), "?");
}

TEST_F(ListBoxTest, Mouse) {
  draw();
  EXPECT_TRUE(list->HandleMouse(Click(3, 3)));  // row 2: another item only selects it
  EXPECT_EQ(list->Selected(), 2);
  EXPECT_TRUE(chosen.empty());
  list->HandleMouse(Click(5, 3));  // the selected one: chosen
  EXPECT_EQ(chosen, (std::vector<int>{2}));
  EXPECT_EQ(list->Selected(), 2);
  // Down twice and up once takes the selection from 2 through 3 and 4 back to 3.
  list->HandleMouse({3, 3, WheelDown, ModNone});
  list->HandleMouse({3, 3, WheelDown, ModNone});
  list->HandleMouse({3, 3, WheelUp, ModNone});
  EXPECT_EQ(list->Selected(), 3);
  EXPECT_FALSE(list->HandleMouse(Click(0, 3)));

  list->SetItems({"a", "b"});
  EXPECT_EQ(list->Selected(), 0);
  // Row 3 of a two-item list is clamped to index 1, and as that was not selected before, nothing
  // is chosen.
  list->HandleMouse(Click(3, 4));  // below the last item
  EXPECT_EQ(list->Selected(), 1);
  EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(ListBoxTest, ChoosingThatReplacesTheItemsKeepsTheNewSelection) {
  list->OnChoose = [this](int) { list->SetItems(numbered(3)); };
  list->Select(2);
  draw();
  // The click hits row 2, already selected, so it chooses. Selecting the target again afterwards
  // would give 2 instead of the 0 set by SetItems.
  list->HandleMouse(Click(3, 3));
  EXPECT_EQ(list->Items().size(), 3u);
  EXPECT_EQ(list->Selected(), 0);
}

TEST_F(ListBoxTest, Empty) {
  list->SetItems({});
  chosen.clear();
  EXPECT_EQ(list->Selected(), -1);
  EXPECT_EQ(list->SelectedItem(), "");
  list->HandleKey(Press(Key::Enter));
  list->HandleKey(Press(Key::End));
  // Row 0 equals the stored index 0 even in an empty list, so only the check for items keeps this
  // from choosing.
  list->HandleMouse(Click(3, 1));
  list->HandleMouse(Click(3, 1));
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(list->Selected(), -1);
  draw();
  EXPECT_EQ(screen.RowText(1, 1, 11), std::string(11, ' '));
}

// Built without the fixture, whose constructor sets OnChoose.
TEST(ListBoxEnter, WithNobodyToChooseEnterIsLeftToTheDialog) {
  auto list = ListBox::NewListBox({"a"});
  list->SetFocused(true);
  EXPECT_FALSE(list->HandleKey(Press(Key::Enter)));
  list->OnChoose = [](int) {};
  EXPECT_TRUE(list->HandleKey(Press(Key::Enter)));
}

}  // namespace
}  // namespace zg::ui
