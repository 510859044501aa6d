/*
 * Shows the box for a few matches, widens the list behind it, then sends keys and compares the
 * selection, the scroll position and the drawn row after each one.
 */
#include "app/completion_box.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "theme/test_support.hpp"

namespace zg::app {
namespace {

constexpr std::string_view keys[] = {"shadow", "completion.item", "completion.selected", "completion.frame",
                                     "completion.detail"};

TEST(CompletionBox, TheSelectionStaysVisibleInABoxShownForFewerMatches) {
  // Three of twelve candidates pass the first prefix, so the box is shown three rows high;
  // an empty prefix brings all twelve back into those three rows.
  std::vector<lsp::CompletionItem> items;
  // Labels run from pri00 to pri02 and val03 to val11, five characters each, the length read back
  // from the screen.
  for (int i = 0; i < 12; ++i) {
    lsp::CompletionItem item;
    item.Label = fmt::format("{}{:02}", i < 3 ? "pri" : "val", i);
    items.push_back(item);
  }
  CompletionBox box;
  const ui::Rect screen{0, 0, 80, 24};
  box.Show(items, "pri", 10, 5, screen);
  // Three rows and two frame lines; SetPrefix does not change this height.
  ASSERT_EQ(box.Bounds().H, 5);
  box.SetPrefix("");
  ASSERT_EQ(box.Count(), 12);

  const theme::testing::KeyedTheme theme(keys);
  struct Step {
    Key key;
    // A page is eight rows although three are shown: from 0 to 8, with top 8 - 3 + 1 = 6. Paging
    // up from 10 gives 2, and top follows down to 2.
    int selected, top;
  } steps[] = {
      {Key::PgDn, 8, 6}, {Key::Down, 9, 7}, {Key::PgDn, 11, 9}, {Key::Up, 10, 9},
      {Key::PgUp, 2, 2}, {Key::Up, 1, 1},   {Key::PgDn, 9, 7},  {Key::Up, 8, 7},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(box.HandleKey(KeyEvent::Of(s.key)));
    EXPECT_EQ(box.Selected(), s.selected);
    EXPECT_EQ(box.Top(), s.top) << "after the move to " << s.selected;
    MemoryScreen drawn(80, 24);
    box.Draw(ui::Painter(drawn), theme.Get());
    ui::Rect b = box.Bounds();
    // The first list row lies one below the frame's top line.
    int row = b.Y + 1 + s.selected - s.top;
    EXPECT_EQ(drawn.RowText(row, b.X + 1, 5), items[static_cast<std::size_t>(s.selected)].Label);
    EXPECT_EQ(theme.KeyAt(drawn, b.X + 1, row), "completion.selected");
  }
}

}  // namespace
}  // namespace zg::app
