/*
 * Tests the desktop's window order, layouts, resizing, input routing and drawing with GoogleTest.
 * The fixture gives a desktop of 80 × 23 cells, and add puts in windows whose Probe contents
 * record the keys and events they receive, so a test can tell which window got what. stack and
 * bounds turn the state into plain lists to compare. The last two tests check the drawing that
 * skips hidden cells: one against plain overdrawing with random windows, one on a small hand-made
 * cover.
 */
#include "ui/desktop.hpp"

#include <map>
#include <random>

#include <gtest/gtest.h>

#include "ui/draw.hpp"
#include "ui/test_support.hpp"

namespace zg::ui {
namespace {

using namespace testing;

// Rows 0 and 24 of an 80 × 25 screen stay free above and below it.
const Rect area80{0, 1, 80, 23};

class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest() { desktop->SetBounds(area80); }

  // Contents are found again by title, so titles must differ within one test; a repeated one would
  // replace the earlier Probe in the map.
  std::shared_ptr<Window> add(const std::string& title, Rect bounds = {0, 1, 30, 10}) {
    auto content = std::make_shared<Probe>();
    auto w = Window::NewWindow(title, content);
    w->SetBounds(bounds);
    desktop->Add(w);
    contents[title] = content;
    return w;
  }
  // Titles back to front, each with its number, "*" marking the active window and "f" a
  // focused content.
  std::vector<std::string> stack() const {
    std::vector<std::string> out;
    for (const auto& w : desktop->Windows()) {
      std::string s = w->Title() + std::to_string(w->Number());
      if (w->Active()) s += "*";
      if (contents.at(w->Title())->Focused()) s += "f";
      out.push_back(s);
    }
    return out;
  }
  std::vector<Rect> bounds() const {
    std::vector<Rect> out;
    for (const auto& w : desktop->Windows()) out.push_back(w->Bounds());
    return out;
  }

  std::shared_ptr<Desktop> desktop = Desktop::NewDesktop();
  std::map<std::string, std::shared_ptr<Probe>> contents;
};

using Stack = std::vector<std::string>;

TEST_F(DesktopTest, StackingOrderNumbersAndFocus) {
  EXPECT_EQ(desktop->Active(), nullptr);
  auto a = add("A");
  desktop->Next();
  EXPECT_EQ(stack(), (Stack{"A1*f"})) << "Next with one window does nothing";
  auto b = add("B");
  auto c = add("C");
  EXPECT_EQ(stack(), (Stack{"A1", "B2", "C3*f"}));
  EXPECT_EQ(desktop->Active(), c);
  EXPECT_EQ(desktop->Count(), 3);

  // Next sends the front window to the back, so A, B, C becomes C, A, B and the numbers follow the
  // new places.
  desktop->Next();
  EXPECT_EQ(stack(), (Stack{"C1", "A2", "B3*f"}));

  EXPECT_TRUE(desktop->FocusNumber(1));
  EXPECT_EQ(stack(), (Stack{"A1", "B2", "C3*f"})) << "Alt-1 brings the back window to the front";
  EXPECT_FALSE(desktop->FocusNumber(0));
  EXPECT_FALSE(desktop->FocusNumber(4));

  EXPECT_TRUE(desktop->Focus(b));
  EXPECT_EQ(stack(), (Stack{"A1", "C2", "B3*f"}));
  auto stranger = Window::NewWindow("S", nullptr);
  EXPECT_FALSE(desktop->Focus(stranger));
  EXPECT_FALSE(desktop->Remove(stranger));
  EXPECT_EQ(stack(), (Stack{"A1", "C2", "B3*f"}));

  EXPECT_TRUE(desktop->Remove(b));
  EXPECT_EQ(stack(), (Stack{"A1", "C2*f"}));
  EXPECT_TRUE(desktop->Remove(a));
  EXPECT_TRUE(desktop->Remove(c));
  EXPECT_EQ(desktop->Active(), nullptr);
}

TEST_F(DesktopTest, TenthWindowShowsNoNumber) {
  for (int i = 0; i < 10; ++i) add(std::string(1, static_cast<char>('a' + i)));
  EXPECT_EQ(desktop->Windows().back()->Number(), 10);
  MemoryScreen screen(80, 25);
  desktop->Draw(Painter(screen).Sub(area80), KeyedTheme());
  // Each window is 30 wide at (0, 1), the front one on top: its number would be at column 24.
  EXPECT_EQ(screen.RowText(1, 24, 1), "═");
  // Dropping the back window moves the others down by one, so the front one is now number 9, which
  // is shown.
  desktop->Remove(desktop->Windows()[0]);
  desktop->Draw(Painter(screen).Sub(area80), KeyedTheme());
  EXPECT_EQ(screen.RowText(1, 24, 1), "9");
}

TEST_F(DesktopTest, Tile) {
  struct Case {
    int windows;
    std::vector<Rect> want;
  } cases[] = {
      {1, {{0, 1, 80, 23}}},
      {2, {{0, 1, 40, 23}, {40, 1, 40, 23}}},
      {3, {{0, 1, 40, 11}, {40, 1, 40, 11}, {0, 12, 40, 11}}},
      {5, {{0, 1, 26, 11}, {26, 1, 26, 11}, {52, 1, 26, 11}, {0, 12, 26, 11}, {26, 12, 26, 11}}},
  };
  for (const Case& c : cases) {
    // Titles start again from 0 in each case, hence the new desktop and the emptied map.
    desktop = Desktop::NewDesktop();
    contents.clear();
    desktop->SetBounds(area80);
    for (int i = 0; i < c.windows; ++i) add(std::to_string(i));
    desktop->Windows()[0]->Maximize(area80);
    desktop->Tile();
    EXPECT_EQ(bounds(), c.want) << c.windows << " windows";
    EXPECT_FALSE(desktop->Windows()[0]->Maximized());
  }
  // The five windows of the last case would now get 30 / 3 = 10 by 5 / 2 = 2 cells, raised to the
  // minimum of 12 × 4. The fifth sits in column 1, row 1, so at x 12 and y 1 + 4 = 5, and ends
  // below the area.
  desktop->SetBounds({0, 1, 30, 5});
  desktop->Tile();
  EXPECT_EQ(desktop->Windows()[4]->Bounds(), (Rect{12, 5, 12, 4})) << "minimum sizes may overflow";
}

TEST_F(DesktopTest, CascadeStopsShrinkingAtTheMinimum) {
  // Window i is moved by 2i both ways and gets 30 - 2i - 2 by 12 - 2i - 2 cells. Window 2 is thus
  // 24 × 6; window 4 would be 2 high and is held at the minimum, and window 10 would be 8 wide and
  // is held too.
  desktop->SetBounds({0, 1, 30, 12});
  for (int i = 0; i < 11; ++i) add(std::to_string(i));
  desktop->Windows()[3]->Maximize(area80);
  desktop->Cascade();
  std::vector<Rect> got = bounds();
  EXPECT_EQ(got[0], (Rect{0, 1, 28, 10}));
  EXPECT_EQ(got[2], (Rect{4, 5, 24, 6}));
  EXPECT_EQ(got[4], (Rect{8, 9, 20, MinWindowHeight}));
  EXPECT_EQ(got[10], (Rect{20, 21, MinWindowWidth, MinWindowHeight}));
  EXPECT_FALSE(desktop->Windows()[3]->Maximized());
}

TEST_F(DesktopTest, WindowsFollowADesktopResize) {
  auto plain = add("P", {60, 15, 20, 8});
  auto fixed = add("F", {70, 2, 10, 5});
  fixed->SetGrow(GrowNone);
  auto right = add("R", {10, 3, 30, 6});
  right->SetGrow(GrowRight);
  auto maxed = add("M", {10, 5, 30, 10});
  desktop->ToggleMaximize(*maxed);
  EXPECT_EQ(maxed->Bounds(), area80);

  desktop->SetBounds({0, 1, 100, 30});  // 20 wider, 7 taller
  EXPECT_EQ(maxed->Bounds(), (Rect{0, 1, 100, 30}));
  EXPECT_EQ(plain->Bounds(), (Rect{60, 15, 40, 15}));
  EXPECT_EQ(fixed->Bounds(), (Rect{70, 2, 12, 5})) << "at least the minimum width";
  EXPECT_EQ(right->Bounds(), (Rect{10, 3, 50, 6}));

  // 50 narrower and 15 shorter than before: P would shrink from 40 × 15 to below nothing, so it
  // takes the minimum 12 × 4 and is pulled back to x 50 - 12 = 38 and y 16 - 4 = 12.
  desktop->SetBounds({0, 1, 50, 15});
  EXPECT_TRUE(maxed->Maximized());
  EXPECT_EQ(maxed->Bounds(), (Rect{0, 1, 50, 15}));
  EXPECT_EQ(maxed->RestoreBounds(), (Rect{10, 5, 12, 4})) << "the restore rectangle is pulled in";
  EXPECT_EQ(plain->Bounds(), (Rect{38, 12, 12, 4}));
  EXPECT_EQ(fixed->Bounds(), (Rect{38, 2, 12, 5}));
  EXPECT_EQ(contents["P"]->Bounds(), plain->InteriorBounds());

  // Narrower than the minimum width of 12: the area wins and the windows are cut to 8 columns at
  // its left edge.
  desktop->SetBounds({0, 1, 8, 5});
  for (const auto& w : desktop->Windows()) {
    EXPECT_EQ(w->Bounds().W, 8) << w->Title();
    EXPECT_EQ(w->Bounds().X, 0) << w->Title();
  }

  // The restore rectangle was refitted on the way, which leaves it 4 high at y 6 - 4 = 2.
  desktop->ToggleMaximize(*maxed);
  EXPECT_FALSE(maxed->Maximized());
  EXPECT_EQ(maxed->Bounds(), (Rect{0, 2, 8, 4}));
}

TEST(Desktop, FirstLayoutOnlyPullsWindowsInside) {
  auto d = Desktop::NewDesktop();
  auto w = Window::NewWindow("w", nullptr);
  w->SetBounds({70, 20, 30, 10});
  d->Add(w);
  // The desktop had no area before, so there is no growth to apply: x drops to 80 - 30 = 50 and y
  // to 24 - 10 = 14.
  d->SetBounds(area80);
  EXPECT_EQ(w->Bounds(), (Rect{50, 14, 30, 10}));
}

TEST_F(DesktopTest, MaximiseBoxTogglesThroughTheDesktop) {
  auto w = add("W", {5, 3, 30, 10});
  // Both clicks hit the box near the right end of the top edge: column 26 of a window 30 wide,
  // then column 77 of one 80 wide.
  EXPECT_TRUE(desktop->HandleMouse(Click(31, 3)));
  EXPECT_TRUE(w->Maximized());
  EXPECT_EQ(w->Bounds(), area80);
  EXPECT_TRUE(desktop->HandleMouse(Click(77, 1)));
  EXPECT_FALSE(w->Maximized());
  EXPECT_EQ(w->Bounds(), (Rect{5, 3, 30, 10}));
}

TEST_F(DesktopTest, MouseFocusesByPressAndRoutesDrags) {
  auto back = add("B", {0, 1, 30, 10});
  auto front = add("F", {20, 5, 30, 10});
  desktop->HandleMouse(Hover(5, 4));
  EXPECT_EQ(desktop->Active(), front) << "motion does not focus";
  EXPECT_EQ(contents["B"]->events.size(), 1u);
  EXPECT_FALSE(desktop->HandleMouse(Click(70, 20))) << "over no window";

  EXPECT_TRUE(desktop->HandleMouse(Click(25, 6)));  // the overlap: the front window's
  EXPECT_EQ(desktop->Active(), front);
  desktop->HandleMouse(Release(25, 6));
  EXPECT_EQ(contents["F"]->events.size(), 2u);

  desktop->HandleMouse(Click(5, 1));  // the back window's top edge: focus, then a move drag
  EXPECT_EQ(desktop->Active(), back);
  // The window was caught 5 columns right of its corner, so the release at (61, 20) leaves the
  // corner at (56, 20), partly outside the desktop; a move is not held inside it.
  desktop->HandleMouse(Click(60, 20));  // over the other window and past everything
  desktop->HandleMouse(Release(61, 20));
  EXPECT_EQ(back->Bounds(), (Rect{56, 20, 30, 10}));
  EXPECT_EQ(desktop->Active(), back);
  EXPECT_EQ(contents["F"]->events.size(), 2u);
}

TEST_F(DesktopTest, ATextDragStaysWithItsWindowUntilReleased) {
  add("B", {0, 1, 30, 10});
  auto front = add("F", {20, 5, 30, 10});
  desktop->HandleMouse(Click(30, 8));
  // Dragged out over the other window and off every window: nothing else reacts.
  desktop->HandleMouse(Click(5, 4));
  desktop->HandleMouse(Click(70, 22));
  EXPECT_EQ(desktop->Active(), front);
  EXPECT_TRUE(contents["B"]->events.empty());

  EXPECT_TRUE(desktop->HandleMouse(Release(5, 4)));
  // The press and the release; the moves in between, outside the window, did not reach its
  // content.
  ASSERT_EQ(contents["F"]->events.size(), 2u);
  EXPECT_EQ(contents["F"]->events.back(), Release(5, 4)) << "the content learns the button is up";
  EXPECT_TRUE(contents["B"]->events.empty());

  desktop->HandleMouse(Hover(5, 4));
  EXPECT_EQ(contents["B"]->events.size(), 1u) << "afterwards events go where the pointer is";
}

TEST_F(DesktopTest, KeysGoToTheFrontWindowsContent) {
  EXPECT_FALSE(desktop->HandleKey(Type(U'a')));
  add("A");
  add("B");
  EXPECT_TRUE(desktop->HandleKey(Type(U'a')));
  EXPECT_EQ(contents["B"]->keys.size(), 1u);
  EXPECT_TRUE(contents["A"]->keys.empty());
  // A window without content takes the front place and the key goes unhandled, though B below it
  // would take one.
  desktop->Add(Window::NewWindow("empty", nullptr));
  EXPECT_FALSE(desktop->HandleKey(Type(U'a')));
}

TEST_F(DesktopTest, DrawsThePatternThenTheWindowsBackToFront) {
  desktop->SetBounds({0, 1, 40, 10});
  add("back", {2, 2, 20, 6});
  add("front", {10, 4, 20, 6});
  MemoryScreen screen(40, 12);
  desktop->Draw(Painter(screen).Sub(desktop->Bounds()), KeyedTheme());
  EXPECT_EQ(screen.RowText(1, 0, 3), "░░░");
  EXPECT_EQ(KeyAt(screen, 0, 1), "desktop");
  EXPECT_EQ(screen.RowText(0), std::string(40, ' ')) << "nothing above the desktop";
  EXPECT_EQ(screen.RowText(11), std::string(40, ' ')) << "nothing below it";
  EXPECT_EQ(screen.RowText(2, 2, 1), "┌");
  EXPECT_EQ(KeyAt(screen, 2, 2), "window.frame.inactive");
  EXPECT_EQ(screen.RowText(4, 10, 1), "╔") << "the front window covers the back one";
  EXPECT_EQ(KeyAt(screen, 10, 4), "window.frame.active");
  EXPECT_EQ(KeyAt(screen, 30, 5), "shadow");
  EXPECT_EQ(screen.RowText(5, 30, 1), "░") << "the shadow keeps the pattern";
}


// A content that writes every cell of its bounds in a mix of narrow and wide characters,
// combining marks and restyled cells, as terminals and editors do.
class Mosaic : public FocusBox {
 public:
  explicit Mosaic(char32_t letter) : letter_(letter) {}
  void Draw(const Painter& painter, const theme::Theme& theme) override {
    Painter p = painter.Sub(bounds_);
    for (int y = 0; y < bounds_.H; ++y) {
      for (int x = 0; x < bounds_.W; ++x) {
        // A wide character fills two cells: x++ here and the loop's own step pass over both, and
        // the guard keeps one from starting in the last column.
        if ((x + y) % 7 == 3 && x + 1 < bounds_.W) {
          p.SetCell(x++, y, U'界', theme.Style("default"));
          continue;
        }
        p.SetCell(x, y, letter_, theme.Style((x * y) % 5 == 0 ? "shadow" : "default"));
        if ((x + 2 * y) % 11 == 0) p.Combine(x, y, U'\u0301');
      }
    }
    p.Shade({1, 1, 3, 2}, theme.Style("window.frame.active"));
  }
  bool HandleKey(const KeyEvent&) override { return false; }
  bool HandleMouse(const MouseEvent&) override { return false; }

 private:
  char32_t letter_;
};

TEST(DesktopCover, WindowsUnderOthersDrawOnlyWhatShowsAndTheScreenIsTheSame) {
  // The standard fixes the sequence of mt19937 for a seed, so a failing round comes back on the
  // next run.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    auto desktop = Desktop::NewDesktop();
    desktop->SetBounds({0, 1, 60, 20});
    int windows = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < windows; ++i) {
      auto w = Window::NewWindow("w" + std::to_string(i), std::make_shared<Mosaic>(U'a' + i));
      // x runs from -3 to 46 and y from -1 to 16, so windows can stick out on all four sides of
      // the 60 × 20 area.
      int x = static_cast<int>(random() % 50) - 3, y = static_cast<int>(random() % 18) - 1;
      w->SetBounds({x, y, 3 + static_cast<int>(random() % 40), 3 + static_cast<int>(random() % 15)});
      desktop->Add(w);
    }
    MemoryScreen covered(60, 22), everything(60, 22);
    desktop->Draw(Painter(covered).Sub(desktop->Bounds()), KeyedTheme());
    // Every window drawn whole, back to front.
    Painter all = Painter(everything).Sub(desktop->Bounds());
    all.Fill(all.Size(), U'░', KeyedTheme().Style("desktop"));
    // Without a cover, later windows simply paint over earlier ones; this is the picture the
    // covered drawing has to match cell by cell.
    for (const auto& w : desktop->Windows()) w->Draw(all, KeyedTheme());
    for (int y = 0; y < 22; ++y) {
      for (int x = 0; x < 60; ++x) {
        ASSERT_TRUE(covered.GetCell(x, y) == everything.GetCell(x, y))
            << "round " << round << ", cell " << x << "," << y << " " << KeyAt(covered, x, y) << " against "
            << KeyAt(everything, x, y) << ": " << covered.RowText(y) << " against "
            << everything.RowText(y);
      }
    }
  }
}

TEST(DesktopCover, APainterUnderACoverLeavesHigherLayersAlone) {
  Cover cover(10, 4);
  cover.Lay({0, 0, 10, 4}, 1);
  // Layer 2 hides columns 4 to 6 of rows 1 and 2 from the painter of layer 1.
  cover.Lay({4, 1, 3, 2}, 2);
  MemoryScreen screen(10, 4);
  Painter low = Painter(screen).Under(cover, 1);
  EXPECT_TRUE(low.ShowsAny({0, 0, 10, 4}));
  EXPECT_FALSE(low.ShowsAny({4, 1, 3, 2}));
  EXPECT_FALSE(low.Shows(5, 2));
  low.Fill({0, 0, 10, 4}, U'x', Style{});
  low.SetCell(5, 1, U'y', Style{});
  EXPECT_EQ(screen.RowText(1), "xxxx   xxx");
  // The character would take columns 3 and 4, and 4 belongs to layer 2.
  low.Text(3, 2, std::u32string_view(U"界"), Style{});
  EXPECT_EQ(screen.RowText(2), "xxx    xxx") << "a wide character half covered shows a blank";
  Painter high = Painter(screen).Under(cover, 2);
  high.Text(4, 1, std::u32string_view(U"ab"), Style{});
  EXPECT_EQ(screen.RowText(1), "xxxxab xxx");
}

}  // namespace
}  // namespace zg::ui
