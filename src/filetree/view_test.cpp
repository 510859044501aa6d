/*
 * Drives a View over a real temporary folder and checks what it paints on an in-memory screen,
 * which row it selects and which paths it hands to OnOpen. A test writes its files, calls open()
 * to build and focus the view, then sends keys or mouse events. Selection changes show at once
 * through Selected() and state(), while the scroll position is read after draw(), which brings the
 * selected row into sight.
 */
#include "filetree/view.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/screen.hpp"
#include "platform/test_support.hpp"
#include "theme/test_support.hpp"

namespace zg::filetree {
namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

// keyed() builds its theme from this list, so keyAt can turn the look of a drawn cell back into
// one of these names.
constexpr std::string_view styleKeys[] = {"default",        "tree.text", "tree.directory", "tree.selected",
                                          "tree.unfocused", "scrollbar", "scrollbar.thumb"};
// Built at the first call and then shared by the tests, which only read it.
const theme::testing::KeyedTheme& keyed() {
  static const theme::testing::KeyedTheme theme(styleKeys);
  return theme;
}

KeyEvent press(Key k) { return KeyEvent::Of(k); }

class ViewTest : public ::testing::Test {
 protected:
  // The origin is off zero so that mixing up view and screen coordinates shows as a failure. Of
  // the 24 columns, 23 hold text and the last holds the scroll bar.
  static constexpr ui::Rect bounds{2, 1, 24, 6};

  // Files are written before the view is made so that its first reading finds them; a test may
  // also write its own first and pass an empty list. A failed ASSERT_TRUE leaves only this helper,
  // not the test, and view_ then stays null.
  void open(std::initializer_list<const char*> files, ui::Rect at = bounds) {
    for (const char* f : files) dir_.Write(f, "x");
    auto made = View::NewView(dir_.Path());
    ASSERT_TRUE(made) << made.error().Message();
    view_ = *made;
    view_->SetBounds(at);
    // Without the focus the view refuses keys, so tests that press keys depend on this.
    view_->SetFocused(true);
    view_->OnOpen = [this](const std::string& path) { opened_.push_back(path); };
  }

  void draw() { view_->Draw(ui::Painter(screen_), keyed().Get()); }

  // The drawn rows, without the scroll bar and trailing blanks.
  std::vector<std::string> shown() {
    draw();
    std::vector<std::string> out;
    ui::Rect b = view_->Bounds();
    for (int y = 0; y < b.H; ++y) {
      std::string text = screen_.RowText(b.Y + y, b.X, b.W - 1);
      // On a blank row find_last_not_of gives npos, and adding 1 wraps to 0, so the whole text is
      // erased and the row is left out of the result.
      text.erase(text.find_last_not_of(' ') + 1);
      if (!text.empty()) out.push_back(text);
    }
    return out;
  }

  // The rows as outline text with the selected one marked by ">".
  std::string state() const {
    std::string out;
    const auto& rows = view_->Tree().Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (!out.empty()) out += ' ';
      if (static_cast<int>(i) == view_->Selected()) out += '>';
      out += rows[i].Node->Name() + (rows[i].Node->IsDir() ? "/" : "");
    }
    return out;
  }

  std::string keyAt(int x, int y) {
    return keyed().KeyAt(screen_, view_->Bounds().X + x, view_->Bounds().Y + y);
  }
  // The row counts from the view's top edge, not from the first row of the tree; column 3 lies
  // inside the view.
  bool mouse(int row, std::uint16_t buttons) {
    return view_->HandleMouse({view_->Bounds().X + 3, view_->Bounds().Y + row, buttons, ModNone});
  }
  // The release matters: the view remembers a held button, and without it the next press would
  // count as a drag.
  void click(int row) {
    mouse(row, ButtonPrimary);
    mouse(row, ButtonNone);
  }

  zg::testing::TempDir dir_{"filetree"};
  MemoryScreen screen_{40, 12};
  std::shared_ptr<View> view_;
  std::vector<std::string> opened_;
};

TEST_F(ViewTest, DrawsTheOutlineWithMarkersIndentAndStyles) {
  open({"src/main.golo", "src/a-name-far-too-long-for-the-view.golo", "docs/x", "README"});
  EXPECT_EQ(view_->Title(), fs::path(dir_.Path()).filename());
  EXPECT_EQ(view_->Root(), dir_.Path());
  view_->HandleKey(press(Key::Down));
  view_->HandleKey(press(Key::Right));
  // The long name fills the 23 text columns exactly: 4 of indent, 18 characters and the ellipsis.
  EXPECT_THAT(shown(),
              ElementsAre("▶ docs", "▼ src", "    a-name-far-too-lon…", "    main.golo", "  README"));

  int last = bounds.W - 2;  // the last column before the scroll bar
  EXPECT_EQ(keyAt(0, 0), "tree.directory");
  EXPECT_EQ(keyAt(0, 1), "tree.selected");
  EXPECT_EQ(keyAt(last, 1), "tree.selected") << "the selection spans the width";
  EXPECT_EQ(keyAt(4, 3), "tree.text");
  EXPECT_EQ(keyAt(0, 5), "tree.text") << "below the rows";
  // Five rows fit in a height of six, yet the bar is still drawn, and its arrow cell at the top
  // carries the thumb style.
  EXPECT_EQ(keyAt(bounds.W - 1, 0), "scrollbar.thumb");
  EXPECT_EQ(keyAt(bounds.W - 1, 2), "scrollbar");
  EXPECT_EQ(screen_.RowText(bounds.Y, bounds.X + bounds.W - 1, 1), "▲");

  view_->SetFocused(false);
  draw();
  EXPECT_EQ(keyAt(0, 1), "tree.unfocused");
  EXPECT_EQ(screen_.RowText(bounds.Y, bounds.X + bounds.W, 1), " ") << "nothing drawn outside the bounds";
}

TEST_F(ViewTest, KeysMoveOpenAndClose) {
  open({"a/x", "a/y", "b/z", "c"}, {0, 0, 20, 3});
  struct Step {
    Key key;
    std::string want;
  };
  // The steps share one view, so each starts from the state the one before left. Paging moves by
  // the height of 3: from row 0 to 3, then 6 is clamped to the last row, 4, and PgUp goes back to
  // 1.
  const Step steps[] = {
      {Key::Right, ">a/ x y b/ c"},                           // a closed folder opens
      {Key::Right, "a/ >x y b/ c"},                           // on an open folder: the next row
      {Key::Right, "a/ x >y b/ c"},                           // on a file: the next row
      {Key::Left, ">a/ x y b/ c"},                            // on a file: its folder
      {Key::Left, ">a/ b/ c"},                                // an open folder closes
      {Key::Left, ">a/ b/ c"},                                // first row: nothing
      {Key::End, "a/ b/ >c"},       {Key::Left, "a/ b/ >c"},  // nothing above is shallower
      {Key::Down, "a/ b/ >c"},      {Key::Home, ">a/ b/ c"},     {Key::Up, ">a/ b/ c"},
      {Key::Enter, ">a/ x y b/ c"}, {Key::PgDn, "a/ x y >b/ c"},  // by the view's height
      {Key::PgDn, "a/ x y b/ >c"},  {Key::PgUp, "a/ >x y b/ c"}, {Key::Up, ">a/ x y b/ c"},
      {Key::Enter, ">a/ b/ c"},
  };
  for (const auto& s : steps) {
    EXPECT_TRUE(view_->HandleKey(press(s.key)));
    EXPECT_EQ(state(), s.want) << "after key " << static_cast<int>(s.key);
  }
  view_->HandleKey(press(Key::End));
  view_->HandleKey(press(Key::Enter));
  EXPECT_THAT(opened_, ElementsAre(dir_.Join("c")));

  // A key the view has no use for is reported as not handled, so that a caller can offer it
  // elsewhere.
  EXPECT_FALSE(view_->HandleKey(KeyEvent::Char(U'q')));
  EXPECT_FALSE(view_->HandleKey(press(Key::F2)));
  view_->SetFocused(false);
  EXPECT_FALSE(view_->HandleKey(press(Key::Home)));
  EXPECT_EQ(state(), "a/ b/ >c");
}

// With no rows the last index would be -1, so clamping must still leave the selection at 0, and
// neither Enter nor a click may reach for a row.
TEST_F(ViewTest, AnEmptyFolderShowsNothingAndTakesKeysHarmlessly) {
  open({});
  for (Key k : {Key::Down, Key::Up, Key::PgDn, Key::End, Key::Enter, Key::Right, Key::Left, Key::F5}) {
    EXPECT_TRUE(view_->HandleKey(press(k)));
  }
  EXPECT_EQ(view_->Selected(), 0);
  click(2);
  mouse(0, WheelDown);
  EXPECT_EQ(view_->Selected(), 0);
  EXPECT_THAT(shown(), ElementsAre());
  EXPECT_TRUE(opened_.empty());
}

TEST_F(ViewTest, RefreshKeepsTheSelectedPathOrItsIndex) {
  open({"src/b.golo", "src/c.golo"});
  view_->HandleKey(press(Key::Right));
  view_->HandleKey(press(Key::Down));
  ASSERT_EQ(state(), "src/ >b.golo c.golo");

  // The new file sorts before b.golo and moves it from index 1 to 2, so keeping the bare index
  // would select a.golo instead.
  dir_.Write("src/a.golo", "x");
  view_->HandleKey(press(Key::F5));
  EXPECT_EQ(state(), "src/ a.golo >b.golo c.golo");

  view_->HandleKey(press(Key::End));
  // The selected path at index 3 is gone and only indexes 0 to 2 remain, so the selection lands on
  // 2.
  fs::remove(dir_.Join("src/c.golo"));
  view_->HandleKey(KeyEvent::Of(Key::CtrlR));
  EXPECT_EQ(state(), "src/ a.golo >b.golo") << "same index, clamped";

  fs::remove_all(dir_.Join("src"));
  view_->Refresh();
  EXPECT_EQ(state(), "");
  EXPECT_EQ(view_->Selected(), 0);
  EXPECT_THAT(shown(), ElementsAre());
}

TEST_F(ViewTest, MouseSelectsChoosesAndScrolls) {
  open({"d/inner", "f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7"});
  // The first click only selects f1; the second finds it already selected and opens it.
  click(2);
  EXPECT_EQ(view_->Selected(), 2);
  EXPECT_TRUE(opened_.empty());
  click(2);
  EXPECT_THAT(opened_, ElementsAre(dir_.Join("f1")));
  click(0);
  click(0);
  EXPECT_EQ(state(), ">d/ inner f0 f1 f2 f3 f4 f5 f6 f7");

  // Dragging back over the selected row moves the selection but chooses nothing.
  mouse(1, ButtonPrimary);
  mouse(0, ButtonPrimary);
  // This repeats the held button on the row that is now selected. Taken as a fresh click, it would
  // close the open folder d.
  mouse(0, ButtonPrimary);
  mouse(0, ButtonNone);
  EXPECT_EQ(view_->Selected(), 0);
  EXPECT_TRUE(view_->Tree().Rows()[0].Node->Expanded());
  EXPECT_EQ(opened_.size(), 1u);

  // A release far outside still ends the press.
  mouse(3, ButtonPrimary);
  // The view answers false for a point outside its bounds but must still forget the press, or the
  // click that follows would be a drag and open nothing.
  EXPECT_FALSE(view_->HandleMouse({0, 11, ButtonNone, ModNone}));
  click(3);
  EXPECT_THAT(opened_, ElementsAre(dir_.Join("f1"), dir_.Join("f1")));

  // The wheel moves the selection by 3, from 3 to 6. Six rows fit, so the next draw has to scroll
  // by one to show row 6.
  EXPECT_TRUE(mouse(0, WheelDown));
  EXPECT_EQ(view_->Selected(), 6);
  draw();
  EXPECT_EQ(view_->Top(), 1);
  // Rows count from the first one shown.
  click(0);
  EXPECT_EQ(view_->Selected(), 1);
  EXPECT_TRUE(mouse(0, WheelUp));
  EXPECT_EQ(view_->Selected(), 0);
  mouse(0, ButtonNone);

  EXPECT_FALSE(view_->HandleMouse({0, 0, ButtonPrimary, ModNone}));
  EXPECT_TRUE(mouse(1, ButtonNone)) << "anything inside is taken";
  EXPECT_EQ(view_->Selected(), 0);
}

TEST_F(ViewTest, APressBelowTheRowsSelectsTheLast) {
  open({"a", "b"});
  // Row 5 is past the two entries and is clamped to index 1. That row was not selected before, so
  // nothing opens.
  click(5);
  EXPECT_EQ(view_->Selected(), 1);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(ViewTest, ScrollsToKeepTheSelectionShown) {
  std::vector<std::string> names;
  // The zero padding makes name order equal number order.
  for (int i = 0; i < 20; ++i) names.push_back(fmt::format("f{:02}", i));
  for (const auto& n : names) dir_.Write(n, "x");
  open({}, {0, 0, 10, 5});
  // Six steps select index 6; with five rows shown the first must be 6 - 4 = 2.
  for (int i = 0; i < 6; ++i) view_->HandleKey(press(Key::Down));
  EXPECT_THAT(shown(), ElementsAre("  f02", "  f03", "  f04", "  f05", "  f06"));
  EXPECT_EQ(keyAt(9, 1), "scrollbar.thumb") << "thumb near the top";

  view_->HandleKey(press(Key::End));
  EXPECT_THAT(shown(), ElementsAre("  f15", "  f16", "  f17", "  f18", "  f19"));
  EXPECT_EQ(keyAt(9, 3), "scrollbar.thumb") << "thumb at the bottom";
  // The wheel goes from 19 to 16, still within the shown rows 15 to 19. PgUp then goes to 16 - 5 =
  // 11, which becomes the first row.
  mouse(0, WheelUp);
  EXPECT_EQ(view_->Selected(), 16);
  draw();
  EXPECT_EQ(view_->Top(), 15) << "no scrolling while the selection is shown";
  view_->HandleKey(press(Key::PgUp));
  EXPECT_THAT(shown(), ElementsAre("  f11", "  f12", "  f13", "  f14", "  f15"));

  // Growing the view past the rows pulls them back to the top.
  view_->SetBounds({0, 0, 10, 12});
  draw();
  // The first row drops from 11 to 20 - 12 = 8 so that no blank lines follow the last entry.
  EXPECT_EQ(view_->Top(), 8);
  view_->SetBounds({0, 0, 10, 25});
  draw();
  EXPECT_EQ(view_->Top(), 0);
}

}  // namespace
}  // namespace zg::filetree
