/*
 * Tests Window's layout, drawing and event routing with a Probe as content, which records the
 * events and keys it gets, and an in-memory screen to draw on. makeWindow builds a ready window,
 * and Rig adds counters to the two box callbacks. Mouse tests call HandleMouse directly with
 * screen coordinates; further Clicks after a press stand for motion with the button held, until a
 * Release. Events within a test therefore build on each other, and their order matters.
 */
#include "ui/window.hpp"

#include <gtest/gtest.h>

#include "ui/draw.hpp"
#include "ui/test_support.hpp"

namespace zg::ui {
namespace {

using namespace testing;

// Keeps the content under its own type as well, because the window hands it back just as a Widget,
// without the recorded events.
struct Made {
  std::shared_ptr<Window> window;
  std::shared_ptr<Probe> content;
};

// A window as the desktop would have it: numbered, with a maximise box.
Made makeWindow(std::string title, Rect bounds, int number = 1, bool active = true) {
  auto content = std::make_shared<Probe>();
  auto w = Window::NewWindow(std::move(title), content);
  w->SetBounds(bounds);
  w->SetNumber(number);
  w->SetActive(active);
  // Does nothing, but has to be set: the maximise box is drawn and answered only when there is a
  // handler.
  w->OnMaximize = [] {};
  return {w, content};
}

TEST(Window, NewWindowDefaultsAndBounds) {
  auto content = std::make_shared<Probe>();
  auto w = Window::NewWindow("t", content);
  EXPECT_TRUE(w->Closable());
  EXPECT_EQ(w->GrowFlags(), GrowBoth);
  EXPECT_TRUE(w->Bounds().IsEmpty());
  w->SetBounds({3, 2, 20, 8});
  // One cell of frame on each side: 20 × 8 at (3, 2) leaves 18 × 6 at (4, 3).
  EXPECT_EQ(content->Bounds(), (Rect{4, 3, 18, 6}));
  EXPECT_EQ(w->InteriorBounds(), content->Bounds());

  w->Maximize({0, 1, 80, 23});
  EXPECT_TRUE(w->Maximized());
  EXPECT_EQ(content->Bounds(), (Rect{1, 2, 78, 21}));
  w->Restore();
  EXPECT_FALSE(w->Maximized());
  EXPECT_EQ(w->Bounds(), (Rect{3, 2, 20, 8}));
  EXPECT_EQ(content->Bounds(), (Rect{4, 3, 18, 6}));
}

// At width 20 the title has 9 cells: " main.golo " needs 11 and is cut to 6 characters and "…",
// while " a.go " needs 6 and starts at column (20 - 6) / 2 = 7. The narrow rows sit on the limits:
// 15 is the first width with a title, and 9 and 7 are the last without a maximise box and a close
// box.
TEST(Window, TopEdge) {
  struct Case {
    const char* name;
    std::string title;
    int width, number;
    bool active;
    std::string top;
  } cases[] = {
      {"long title cut", "main.golo", 20, 3, true, "╔═[x] main.g… 3═[■]╗"},
      {"short title centred", "a.go", 20, 3, true, "╔═[x]══ a.go ═3═[■]╗"},
      {"inactive, narrowest title, no number past 9", "abcdef", 15, 12, false, "┌─[x] a… ──[■]┐"},
      {"too narrow for a title", "abc", 14, 2, false, "┌─[x]───2─[■]┐"},
      {"no maximise box or number", "abc", 9, 2, false, "┌─[x]───┐"},
      {"no close box", "abc", 7, 2, false, "┌─────┐"},
      {"no title", "", 20, 1, true, "╔═[x]═════════1═[■]╗"},
  };
  for (const Case& c : cases) {
    MemoryScreen screen(24, 6);
    auto [w, content] = makeWindow(c.title, {1, 1, c.width, 4}, c.number, c.active);
    // KeyedTheme lets KeyAt tell which theme key a cell was drawn with, so styles are checked by
    // name and not by colour.
    w->Draw(Painter(screen), KeyedTheme());
    EXPECT_EQ(screen.RowText(1, 1, c.width), c.top) << c.name;
    std::string frameKey = c.active ? "window.frame.active" : "window.frame.inactive";
    EXPECT_EQ(KeyAt(screen, 1, 1), frameKey) << c.name;
    EXPECT_EQ(KeyAt(screen, 3, 1), frameKey) << c.name << ": the close box";
  }
}

TEST(Window, DrawsShadowBodyAndContentThroughTheDesktopPainter) {
  MemoryScreen screen(30, 10);
  // The desktop starts at row 1, so its painter's origin differs from the screen's; a shadow drawn
  // without allowing for that would land one row too low.
  Painter desktop = Painter(screen).Sub({0, 1, 30, 8});
  desktop.Clear(KeyedTheme().Style("desktop"));
  auto [w, content] = makeWindow("a.go", {2, 1, 20, 6});
  w->SetClosable(false);
  w->Draw(desktop, KeyedTheme());

  EXPECT_EQ(screen.RowText(1, 2, 20), "╔══════ a.go ═1═[■]╗");
  // The title starts at window column 7, screen column 9; its leading blank already has the title
  // style.
  EXPECT_EQ(KeyAt(screen, 9, 1), "window.title.active");
  EXPECT_EQ(screen.RowText(2, 2, 20), "║cccccccccccccccccc║");
  EXPECT_EQ(screen.RowText(6, 2, 20), "╚══════════════════╝");
  // The shadow touches the right and bottom edges and is clipped to the desktop.
  EXPECT_EQ(KeyAt(screen, 22, 1), "desktop");
  // The window covers columns 2 to 21 and rows 1 to 6. Its shadow is two columns wide at the
  // right, 22 and 23 from row 2 on, and one row high below, row 7 from column 4 on.
  EXPECT_EQ(KeyAt(screen, 22, 2), "shadow");
  EXPECT_EQ(KeyAt(screen, 23, 7), "shadow");
  EXPECT_EQ(KeyAt(screen, 24, 2), "desktop");
  EXPECT_EQ(KeyAt(screen, 3, 7), "desktop");
  EXPECT_EQ(KeyAt(screen, 4, 7), "shadow");

  MemoryScreen tiny(4, 4);
  // One column cannot hold a left and a right edge, so nothing is drawn, not even the shadow.
  auto [flat, unused] = makeWindow("x", {0, 0, 1, 4});
  flat->Draw(Painter(tiny), KeyedTheme());
  for (int y = 0; y < 4; ++y) EXPECT_EQ(tiny.RowText(y), "    ") << "too narrow to draw";
}

// A window at (10, 5), 20 × 8: close box at columns 12-14, maximise box at 26-28, the
// bottom-right corner at (29, 12), the interior (11, 6) to (28, 11).
struct Rig {
  Rig() {
    auto made = makeWindow("w", {10, 5, 20, 8});
    w = made.window;
    content = made.content;
    w->OnClose = [this] {
      ++closes;
      return true;
    };
    w->OnMaximize = [this] { ++maximizes; };
  }
  // The callbacks capture this, so a copy's window would go on counting into the original Rig.
  Rig(const Rig&) = delete;
  // The tests unpack these members by position, so their order has to match the names in each
  // structured binding.
  std::shared_ptr<Window> w;
  std::shared_ptr<Probe> content;
  int closes = 0, maximizes = 0;
};

TEST(WindowMouse, FrameClicks) {
  struct Case {
    const char* name;
    MouseEvent event;
    bool consumed;
    int closes, maximizes;
    bool dragging;
  } cases[] = {
      {"close box start", Click(12, 5), true, 1, 0, false},
      {"close box end", Click(14, 5), true, 1, 0, false},
      {"top edge beside the close box", Click(15, 5), true, 0, 0, true},
      {"maximise box start", Click(26, 5), true, 0, 1, false},
      {"maximise box end", Click(28, 5), true, 0, 1, false},
      {"top-right corner", Click(29, 5), true, 0, 0, true},
      {"bottom-right corner", Click(29, 12), true, 0, 0, true},
      {"left edge", Click(10, 8), true, 0, 0, false},
      {"bottom edge", Click(20, 12), true, 0, 0, false},
      {"hover over the close box", Hover(13, 5), true, 0, 0, false},
      {"wheel over the top edge", {20, 5, WheelUp, ModNone}, true, 0, 0, false},
      {"outside", Click(30, 5), false, 0, 0, false},
  };
  for (const Case& c : cases) {
    // A new Rig for each row, as a drag started by one click would swallow the next row's event.
    Rig fresh;
    EXPECT_EQ(fresh.w->HandleMouse(c.event), c.consumed) << c.name;
    EXPECT_EQ(fresh.closes, c.closes) << c.name;
    EXPECT_EQ(fresh.maximizes, c.maximizes) << c.name;
    EXPECT_EQ(fresh.w->Dragging(), c.dragging) << c.name;
    EXPECT_TRUE(fresh.content->events.empty()) << c.name;
  }
}

TEST(WindowMouse, BoxesTooNarrowToShowAreNotAnswered) {
  Rig r;
  auto& [w, content, closes, maximizes] = r;
  w->SetBounds({10, 5, 9, 4});  // "[x]" shown, no maximise box
  // Column 5 is where a maximise box would begin at width 9 (9 - 4), but the box needs at least
  // 10, so the press starts a move.
  w->HandleMouse(Click(15, 5));
  EXPECT_EQ(maximizes, 0);
  EXPECT_TRUE(w->Dragging()) << "an ordinary piece of the top edge";
  // Ends the move where it began, so the bounds stay put and the next click is tested against the
  // close box again.
  w->HandleMouse(Release(15, 5));
  w->HandleMouse(Click(13, 5));
  EXPECT_EQ(closes, 1);

  w->SetBounds({10, 5, 7, 4});
  // Still within the close box's columns, but width 7 is one short of showing it.
  w->HandleMouse(Click(13, 5));
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(w->Dragging());
}

TEST(WindowMouse, InteriorGoesToTheContent) {
  Rig r;
  auto& [w, content, closes, maximizes] = r;
  EXPECT_TRUE(w->HandleMouse({11, 6, WheelDown, ModNone}));
  EXPECT_FALSE(w->HandleMouse(Hover(28, 11))) << "the content did not take plain motion";
  EXPECT_EQ(content->events.size(), 2u);

  auto empty = Window::NewWindow("e", nullptr);
  empty->SetBounds({0, 0, 20, 8});
  // An interior without content consumes nothing, while the frame around it still takes the click.
  EXPECT_FALSE(empty->HandleMouse(Click(5, 5)));
  EXPECT_TRUE(empty->HandleMouse(Click(0, 5)));
}

TEST(WindowMouse, MoveDragHasNoLimitAndEndsOnRelease) {
  Rig r;
  auto& [w, content, closes, maximizes] = r;
  w->HandleMouse(Click(15, 5));
  // The pointer went 10 left and 8 up from the press at (15, 5), so the window goes from (10, 5)
  // to (0, -3).
  EXPECT_TRUE(w->HandleMouse(Click(5, -3)));
  EXPECT_EQ(w->Bounds(), (Rect{0, -3, 20, 8}));
  EXPECT_EQ(content->Bounds(), (Rect{1, -2, 18, 6}));
  // The release moves the window too: 55 right and 35 down from the press, which gives (65, 40).
  EXPECT_TRUE(w->HandleMouse(Release(70, 40))) << "wherever the button is released";
  EXPECT_EQ(w->Bounds(), (Rect{65, 40, 20, 8}));
  EXPECT_FALSE(w->Dragging());
  EXPECT_TRUE(content->events.empty());
}

TEST(WindowMouse, ResizeDragKeepsTheCornerAndTheMinimumSize) {
  Rig r;
  auto& [w, content, closes, maximizes] = r;
  w->HandleMouse(Click(29, 12));
  w->HandleMouse(Click(0, 0));
  EXPECT_EQ(w->Bounds(), (Rect{10, 5, MinWindowWidth, MinWindowHeight}));
  // Counted from the size at the press, not from the minimum just reached: 20 + 11 by 8 + 8 is 31
  // × 16.
  w->HandleMouse(Click(40, 20));
  EXPECT_EQ(w->Bounds(), (Rect{10, 5, 31, 16}));
  w->HandleMouse(Release(39, 20));
  EXPECT_EQ(w->Bounds(), (Rect{10, 5, 30, 16}));
  EXPECT_FALSE(w->Dragging());
}

TEST(WindowMouse, ATextDragHearsOfTheReleaseWhereverItHappens) {
  Rig r;
  auto& [w, content, closes, maximizes] = r;
  EXPECT_TRUE(w->HandleMouse(Click(15, 7)));
  EXPECT_TRUE(w->Dragging()) << "the content holds the button";

  // Over the frame with the button held: no box, no move, nothing for the content.
  for (MouseEvent e : {Click(13, 5), Click(27, 5), Click(20, 5), Click(29, 12), Click(50, 20)}) {
    // Consumed all the same, so that neither the desktop nor another window reacts to the held
    // button.
    EXPECT_TRUE(w->HandleMouse(e));
  }
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(maximizes, 0);
  EXPECT_EQ(w->Bounds(), (Rect{10, 5, 20, 8}));
  EXPECT_EQ(content->events.size(), 1u);

  w->HandleMouse({16, 8, ButtonPrimary, ModNone});
  // A wheel event in mid-drag is not a release, so the content gets it and the drag goes on.
  w->HandleMouse({16, 8, WheelDown, ModNone});
  EXPECT_EQ(content->events.size(), 3u) << "inside the interior the content follows the drag";

  EXPECT_TRUE(w->HandleMouse(Release(50, 20)));
  ASSERT_EQ(content->events.size(), 4u);
  EXPECT_EQ(content->events.back(), Release(50, 20));
  EXPECT_FALSE(w->Dragging());

  w->HandleMouse(Click(13, 5));
  EXPECT_EQ(closes, 1) << "the frame answers again";
  EXPECT_EQ(content->events.size(), 4u);
}

TEST(WindowMouse, ContentThatRefusesThePressStartsNoDrag) {
  // Records the event like a Probe but reports it as not taken, which is what the window looks at
  // before it starts a content drag.
  struct Refuser : Probe {
    bool HandleMouse(const MouseEvent& e) override {
      Probe::HandleMouse(e);
      return false;
    }
  };
  auto win = Window::NewWindow("r", std::make_shared<Refuser>());
  win->SetBounds({10, 5, 20, 8});
  int closes = 0;
  win->OnClose = [&closes] {
    ++closes;
    return true;
  };
  EXPECT_FALSE(win->HandleMouse(Click(15, 7)));
  EXPECT_FALSE(win->Dragging());
  // Had the refused press started a drag, this click would have been swallowed and the close box
  // left silent.
  win->HandleMouse(Click(13, 5));
  EXPECT_EQ(closes, 1);
}

TEST(WindowKeys, GoToTheContent) {
  auto [w, content] = makeWindow("k", {0, 0, 20, 8});
  EXPECT_TRUE(w->HandleKey(Type(U'a')));
  EXPECT_EQ(content->keys.size(), 1u);
  EXPECT_FALSE(Window::NewWindow("none", nullptr)->HandleKey(Type(U'a')));
}

}  // namespace
}  // namespace zg::ui
