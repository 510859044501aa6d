/*
 * Sends key and mouse events to a View through HandleKey and HandleMouse, then checks the text,
 * cursor, selection, scroll position and callbacks that result. ViewOf builds a view from a text
 * and a rectangle of x, y, width and height, and a Recorder lists "change" and "move"
 * notifications from the moment it is attached. The mouse tests share a fixture whose clock moves
 * only by hand, so click series do not depend on real time. A press there has to be followed by a
 * release, because the next press would otherwise count as a drag.
 */
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor/test_support.hpp"

namespace zg::editor {
namespace {

using namespace testing;
using buffer::Position;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string Numbered(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += fmt::format("{}line {}", i > 0 ? "\n" : "", i);
  return text;
}

std::optional<buffer::Range> SelectionOf(View& view) { return view.Buffer().Selection(); }

TEST(ViewKeys, ShiftExtendsAndAnyPlainMovementDropsTheSelection) {
  auto view = ViewOf("abcdefgh", {0, 0, 30, 5});
  Recorder rec(*view);
  view->Buffer().SetCursor({0, 2});
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(view->HandleKey(Press(Key::Right, ModShift)));
  EXPECT_EQ(view->SelectedText(), "cde");
  EXPECT_THAT(rec.events, ElementsAre("move", "move", "move"));

  EXPECT_TRUE(view->HandleKey(Press(Key::Left)));
  // The plain move starts from the cursor at column 5, so it lands on 4 and does not jump to the
  // selection's start at 2.
  EXPECT_EQ(view->Buffer().Cursor(), (Position{0, 4}));
  EXPECT_FALSE(SelectionOf(*view));

  // A movement that goes nowhere still drops the selection.
  view->HandleKey(Press(Key::Home, ModShift));
  ASSERT_TRUE(SelectionOf(*view));
  // The cursor is already at the buffer's start, so only the selection can change here.
  view->HandleKey(Press(Key::Left));
  EXPECT_EQ(view->Buffer().Cursor(), (Position{0, 0}));
  EXPECT_FALSE(SelectionOf(*view));
}

// Ctrl alters Left, Right, Home and End but not Up, and Alt leaves Right a single step. A word
// step lands on the start of a word: in "one two" both Ctrl+Left from column 6 and Ctrl+Right from
// column 0 reach column 4.
TEST(ViewKeys, MovementKeysAndTheirCtrlSteps) {
  struct Case {
    Key key;
    std::uint8_t mods;
    Position from, to;
  } cases[] = {
      {Key::Up, ModNone, {1, 3}, {0, 3}},         {Key::Up, ModCtrl, {1, 3}, {0, 3}},
      {Key::Down, ModNone, {1, 3}, {2, 3}},       {Key::Left, ModNone, {0, 6}, {0, 5}},
      {Key::Left, ModCtrl, {0, 6}, {0, 4}},       {Key::Right, ModNone, {0, 0}, {0, 1}},
      {Key::Right, ModCtrl, {0, 0}, {0, 4}},      {Key::Right, ModAlt, {0, 0}, {0, 1}},
      {Key::Home, ModNone, {2, 3}, {2, 0}},       {Key::Home, ModCtrl, {2, 3}, {0, 0}},
      {Key::End, ModNone, {0, 1}, {0, 7}},        {Key::End, ModCtrl, {0, 1}, {2, 13}},
  };
  for (const Case& c : cases) {
    auto view = ViewOf("one two\nthree\nfour five six", {0, 0, 30, 5});
    view->Buffer().SetCursor(c.from);
    EXPECT_TRUE(view->HandleKey(Press(c.key, c.mods)));
    EXPECT_EQ(view->Buffer().Cursor(), c.to) << static_cast<int>(c.key) << " mods " << int(c.mods);
  }
}

TEST(ViewKeys, PagingKeepsTheCursorRowAndStopsAtTheEnds) {
  auto view = ViewOf(Numbered(100), {0, 0, 30, 11});  // ten text rows
  view->Buffer().SetCursor({15, 2});
  view->ScrollTo(10);
  view->HandleKey(Press(Key::PgDn));
  // A page is ten lines: the cursor goes from 15 to 25 and the top from 10 to 20, so the cursor
  // stays on the sixth row.
  EXPECT_EQ(view->Buffer().Cursor(), (Position{25, 2}));
  EXPECT_EQ(view->Top(), 20);

  view->HandleKey(Press(Key::PgUp, ModShift));
  EXPECT_EQ(view->Buffer().Cursor(), (Position{15, 2}));
  EXPECT_EQ(view->Top(), 10);
  // The cursor moved backwards, from 25 to 15, yet the range is still reported with its smaller
  // position as the start.
  EXPECT_EQ(SelectionOf(*view), (buffer::Range{{15, 2}, {25, 2}}));

  view->Buffer().SetCursor({3, 4});
  view->ScrollTo(0);
  view->HandleKey(Press(Key::PgUp));
  // The target line is 3 - 10 = -7. The cursor goes to the very start of the buffer and does not
  // keep column 4.
  EXPECT_EQ(view->Buffer().Cursor(), (Position{0, 0}));
  EXPECT_EQ(view->Top(), 0);

  view->Buffer().SetCursor({95, 1});
  view->ScrollTo(90);
  view->HandleKey(Press(Key::PgDn));
  EXPECT_EQ(view->Buffer().Cursor(), (Position{99, 7}));
  // Scrolling from 90 by ten stops at 99, which shows that the last line may stand alone at the
  // top of the view.
  EXPECT_EQ(view->Top(), 99);
}

// Each action is tried with both of its key combinations. Copy and cut put "two" in the clipboard,
// while paste replaces the selected "two" and leaves the clipboard as it was.
TEST(ViewKeys, ClipboardKeys) {
  struct Case {
    Key key;
    std::uint8_t mods;
    std::string text, clipboard;
  } cases[] = {
      {Key::CtrlC, ModCtrl, "one two three", "two"},   {Key::Insert, ModCtrl, "one two three", "two"},
      {Key::CtrlX, ModCtrl, "one  three", "two"},      {Key::Delete, ModShift, "one  three", "two"},
      {Key::CtrlV, ModCtrl, "one [clip] three", "[clip]"}, {Key::Insert, ModShift, "one [clip] three", "[clip]"},
  };
  for (const Case& c : cases) {
    auto clipboard = std::make_shared<Clipboard>();
    clipboard->SetText("[clip]");
    auto view = ViewOf("one two three", {0, 0, 30, 5}, "", clipboard);
    view->Buffer().SetCursor({0, 4});
    // Columns 4 to 7 hold "two"; the end column is exclusive.
    view->Buffer().Extend([](buffer::Buffer& b) { b.SetCursor({0, 7}); });
    EXPECT_TRUE(view->HandleKey(Press(c.key, c.mods)));
    EXPECT_EQ(view->Buffer().Text(), c.text) << static_cast<int>(c.key);
    EXPECT_EQ(clipboard->Text(), c.clipboard) << static_cast<int>(c.key);
  }
}

TEST(ViewKeys, ClipboardKeysWithNothingToDoAreStillConsumed) {
  auto clipboard = std::make_shared<Clipboard>();
  auto view = ViewOf("text", {0, 0, 30, 5}, "", clipboard);
  Recorder rec(*view);
  std::uint64_t revision = view->Buffer().Revision();

  EXPECT_TRUE(view->HandleKey(Press(Key::CtrlV, ModCtrl)));  // empty clipboard
  EXPECT_TRUE(view->HandleKey(Press(Key::CtrlX, ModCtrl)));  // no selection
  // An unchanged revision is stricter than an unchanged text: it also rules out an edit that puts
  // back the same text.
  EXPECT_EQ(view->Buffer().Revision(), revision);
  EXPECT_THAT(rec.events, IsEmpty());

  clipboard->SetText("kept");
  EXPECT_TRUE(view->HandleKey(Press(Key::CtrlC, ModCtrl)));
  // Copying without a selection must not overwrite what the clipboard already holds.
  EXPECT_EQ(clipboard->Text(), "kept");

  EXPECT_TRUE(view->HandleKey(Press(Key::CtrlA, ModCtrl)));
  EXPECT_EQ(view->SelectedText(), "text");
  // Selecting all moves the cursor but edits nothing, so it is the only key here that reports
  // anything, and it reports just a move.
  EXPECT_THAT(rec.events, ElementsAre("move"));
}

TEST(ViewKeys, CutInOneViewPastesInAnother) {
  auto clipboard = std::make_shared<Clipboard>();
  auto first = ViewOf("alpha beta", {0, 0, 30, 5}, "", clipboard);
  auto second = ViewOf("gamma", {0, 0, 30, 5}, "", clipboard);
  first->Buffer().SetCursor({0, 5});
  // Selects from column 5 to the end, which includes the space before "beta". That space is why
  // the paste gives "gamma beta".
  first->HandleKey(Press(Key::End, ModShift));
  first->HandleKey(Press(Key::CtrlX, ModCtrl));
  second->HandleKey(Press(Key::End));
  second->HandleKey(Press(Key::CtrlV, ModCtrl));
  EXPECT_EQ(first->Buffer().Text(), "alpha");
  EXPECT_EQ(second->Buffer().Text(), "gamma beta");
}

TEST(ViewKeys, EditingKeys) {
  struct Case {
    std::string text;
    Position at;
    KeyEvent key;
    std::string want;
    Position cursor;
  } cases[] = {
      {"abc", {0, 2}, Press(Key::Backspace), "ac", {0, 1}},
      {"abc", {0, 2}, Press(Key::Backspace2), "ac", {0, 1}},
      {"ab\ncd", {1, 0}, Press(Key::Backspace), "abcd", {0, 2}},
      {"abc", {0, 1}, Press(Key::Delete), "ac", {0, 1}},
      {"  abc", {0, 4}, Press(Key::Enter), "  ab\n  c", {1, 2}},
      {"a\nb", {1, 1}, Press(Key::CtrlN, ModCtrl), "a\n\nb", {2, 1}},
      {"a\nb\nc", {1, 1}, Press(Key::CtrlY, ModCtrl), "a\nc", {1, 1}},
  };
  for (const Case& c : cases) {
    auto view = ViewOf(c.text, {0, 0, 30, 5});
    Recorder rec(*view);
    view->Buffer().SetCursor(c.at);
    EXPECT_TRUE(view->HandleKey(c.key));
    EXPECT_EQ(view->Buffer().Text(), c.want) << c.text;
    EXPECT_EQ(view->Buffer().Cursor(), c.cursor) << c.text;
    // The order matters as well as the number: one change, then one move, for each key.
    EXPECT_THAT(rec.events, ElementsAre("change", "move")) << c.text;
  }
}

TEST(ViewKeys, UndoAndRedoKeys) {
  auto view = ViewOf("", {0, 0, 30, 5});
  view->HandleKey(Type(U'a'));
  view->HandleKey(Type(U'b'));
  // Attached after the typing, so that the list holds only what undo and redo report.
  Recorder rec(*view);
  EXPECT_TRUE(view->HandleKey(Press(Key::CtrlZ, ModCtrl)));
  // Two runes typed one after the other form a single undo step, so one CtrlZ removes both.
  EXPECT_EQ(view->Buffer().Text(), "");
  EXPECT_TRUE(view->HandleKey(Press(Key::CtrlR, ModCtrl)));
  EXPECT_EQ(view->Buffer().Text(), "ab");
  // Nothing left to redo: consumed, but no change to report.
  EXPECT_TRUE(view->HandleKey(Press(Key::CtrlR, ModCtrl)));
  EXPECT_THAT(rec.events, ElementsAre("change", "move", "change", "move"));
}

TEST(ViewKeys, TypingInsertsAndADotAsksForCompletion) {
  auto view = ViewOf("list", {0, 0, 30, 5});
  std::string textAtRequest;
  int requests = 0;
  view->OnCompletionRequest = [&] {
    ++requests;
    textAtRequest = view->Buffer().Text();
  };
  view->HandleKey(Press(Key::End));
  EXPECT_TRUE(view->HandleKey(Type(U'.')));
  EXPECT_EQ(requests, 1);
  // The request has to come after the insertion, or the handler would see "list" without its dot.
  EXPECT_EQ(textAtRequest, "list.");

  EXPECT_TRUE(view->HandleKey(Type(U'X', ModShift)));
  // Runes with Alt or Ctrl are refused and left to the caller. Shift is accepted, because the rune
  // already arrives as a capital.
  EXPECT_FALSE(view->HandleKey(Type(U'y', ModAlt)));
  EXPECT_FALSE(view->HandleKey(Type(U'z', ModCtrl)));
  EXPECT_EQ(view->Buffer().Text(), "list.X");

  EXPECT_TRUE(view->HandleKey(Press(Key::CtrlSpace, ModCtrl)));
  EXPECT_EQ(requests, 2);

  // Typing replaces the selection.
  view->HandleKey(Press(Key::Home, ModShift));
  view->HandleKey(Type(U'é'));
  EXPECT_EQ(view->Buffer().Text(), "é");
}

TEST(ViewKeys, KeysTheViewDoesNotKnowAreLeftToTheApplication) {
  auto view = ViewOf("abc", {0, 0, 30, 5});
  // Esc is consumed only while matches are marked, and none are here. Insert means copy or paste
  // only with Ctrl or Shift.
  for (KeyEvent k : {Press(Key::F5), Press(Key::Esc), Press(Key::Insert), Press(Key::CtrlQ, ModCtrl)}) {
    EXPECT_FALSE(view->HandleKey(k)) << static_cast<int>(k.key);
  }
  EXPECT_EQ(view->Buffer().Text(), "abc");
}

TEST(ViewKeys, TabIndentsEverySelectedLineAsOneStep) {
  auto view = ViewOf("l1\nl2\nl3\n\nl5\nl6", {0, 0, 30, 8});
  Recorder rec(*view);
  view->Buffer().SetCursor({2, 1});
  view->Buffer().Extend([](buffer::Buffer& b) { b.SetCursor({4, 0}); });
  EXPECT_TRUE(view->HandleKey(Press(Key::Tab)));
  EXPECT_EQ(view->Buffer().Text(), "l1\nl2\n\tl3\n\t\n\tl5\nl6");
  // The cursor ends up after the last indented line's text: a tab and "l5" make 3 runes.
  EXPECT_EQ(view->Buffer().Cursor(), (Position{4, 3}));
  EXPECT_FALSE(SelectionOf(*view));
  EXPECT_THAT(rec.events, ElementsAre("change", "move"));
  // A single undo has to restore all three lines.
  view->HandleKey(Press(Key::CtrlZ, ModCtrl));
  EXPECT_EQ(view->Buffer().Text(), "l1\nl2\nl3\n\nl5\nl6");

  // Without a selection a tab goes in at the cursor.
  view->Buffer().SetCursor({0, 1});
  view->HandleKey(Press(Key::Tab));
  EXPECT_EQ(view->Buffer().Line(0), "l\t1");
}

// One step is a leading tab or up to eight spaces: ten spaces become two, and three spaces vanish
// altogether. Spaces standing before a tab go without it, so "  \tx" keeps its tab.
TEST(ViewKeys, ShiftTabTakesOneIndentationStep) {
  struct Case {
    std::string line, want;
  } cases[] = {
      {"          x", "  x"}, {"\t  x", "  x"}, {"   x", "x"}, {"x", "x"}, {"  \tx", "\tx"},
  };
  for (const Case& c : cases) {
    for (KeyEvent key : {Press(Key::Tab, ModShift), Press(Key::Backtab)}) {
      auto view = ViewOf("first\n" + c.line, {0, 0, 30, 5});
      view->Buffer().SetCursor({1, 1});
      EXPECT_TRUE(view->HandleKey(key));
      EXPECT_EQ(view->Buffer().Text(), "first\n" + c.want) << c.line;
      // Whatever was removed, even nothing, the cursor is expected at the end of the line.
      EXPECT_EQ(view->Buffer().Cursor(), (Position{1, view->Buffer().LineLen(1)}));
    }
  }
  // A selection unindents each of its lines.
  auto view = ViewOf("\ta\n    b\nc", {0, 0, 30, 5});
  view->HandleKey(Press(Key::CtrlA, ModCtrl));
  view->HandleKey(Press(Key::Backtab));
  EXPECT_EQ(view->Buffer().Text(), "a\nb\nc");
}

// ---- Mouse ----

class ViewMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    view = ViewOf("alpha beta gamma\n\tx y\nlast", {5, 2, 30, 10});  // gutter 2
    // The lambda reads the fixture's now at each call, so a later Wait takes effect without
    // setting the clock again.
    view->SetClock([this] { return now; });
  }
  // A press or drag of the primary button over the text cell (col, row) of the view.
  bool Primary(int cell, int row) { return view->HandleMouse({5 + 2 + cell, 2 + row, ButtonPrimary, ModNone}); }
  // The position does not matter, since a release only looks at the buttons.
  bool Release() { return view->HandleMouse({0, 0, ButtonNone, ModNone}); }
  void Wait(int ms) { now += std::chrono::milliseconds(ms); }

  std::shared_ptr<View> view;
  View::Clock::time_point now{};
};

TEST_F(ViewMouse, PressPutsTheCursorUnderThePointer) {
  Recorder rec(*view);
  struct Case {
    int cell, row;
    Position want;
  } cases[] = {
      {3, 0, {0, 3}}, {5, 1, {1, 0}} /* inside the tab */, {8, 1, {1, 1}},
      {20, 1, {1, 4}} /* past the end */, {2, 7, {2, 2}} /* below the last line */, {-2, 0, {0, 0}} /* gutter */,
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Primary(c.cell, c.row));
    EXPECT_FALSE(Release());
    EXPECT_EQ(view->Buffer().Cursor(), c.want) << c.cell << "," << c.row;
    EXPECT_FALSE(SelectionOf(*view));
    Wait(1000);
  }
  // One notification for each press; the releases add none.
  EXPECT_EQ(rec.events.size(), std::size(cases));
}

TEST_F(ViewMouse, APressInTheGutterGoesToItsHandlerAndTheDragAfterItToo) {
  std::vector<int> clicked;
  view->OnGutterClick = [&](int line) { clicked.push_back(line); };
  EXPECT_TRUE(Primary(-2, 1));
  // Dragging into the text selects nothing while the button stays down.
  EXPECT_TRUE(view->HandleMouse({5 + 2 + 4, 2, ButtonPrimary, ModNone, true}));
  EXPECT_FALSE(SelectionOf(*view));
  // The cursor has not moved either, so neither the press nor the drag reached the text.
  EXPECT_EQ(view->Buffer().Cursor(), (Position{0, 0}));
  Release();
  // Below the last line is no line's gutter; a press in the text is the text's.
  EXPECT_TRUE(Primary(-1, 6));
  Release();
  EXPECT_TRUE(Primary(3, 2));
  Release();
  EXPECT_EQ(clicked, std::vector<int>{1});
  EXPECT_EQ(view->Buffer().Cursor(), (Position{2, 3}));
}

TEST_F(ViewMouse, PressCountsFromTheScrolledCorner) {
  // 41 lines, gutter 3, text area 26 x 5; the cursor at the end of the long last line scrolls
  // the view to top 36 and left 35.
  view = ViewOf(Numbered(40) + "\n" + std::string(60, 'w'), {4, 1, 30, 6});
  // This view replaces the fixture's and does not get its clock. The presses below land on
  // different positions, so they cannot form a series whatever the time between them.
  view->HandleKey(Press(Key::End, ModCtrl));
  ASSERT_EQ(std::pair(view->Top(), view->Left()), std::pair(36, 35));
  struct Case {
    int x, y;
    Position want;
  } cases[] = {
      {4 + 3 + 4, 1 + 4, {40, 39}},
      {4 + 3, 1, {36, 7}},  // past the end of the short line
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(view->HandleMouse({c.x, c.y, ButtonPrimary, ModNone}));
    Release();
    EXPECT_EQ(view->Buffer().Cursor(), c.want) << c.x << "," << c.y;
  }
}

TEST_F(ViewMouse, DoubleAndTripleClicksSelectTheWord) {
  Primary(7, 0);
  Release();
  Wait(200);
  Primary(7, 0);
  Release();
  EXPECT_EQ(view->SelectedText(), "beta");
  Wait(400);  // exactly the limit still counts
  // Cleared so that the third click has to select the word by itself.
  view->Buffer().ClearSelection();
  Primary(7, 0);
  Release();
  EXPECT_EQ(view->SelectedText(), "beta");

  // Another place starts a new series: a plain press.
  Wait(100);
  // Only 100 ms have passed, so it is the change of place alone that breaks the series.
  Primary(13, 0);
  Release();
  EXPECT_FALSE(SelectionOf(*view));
  EXPECT_EQ(view->Buffer().Cursor(), (Position{0, 13}));

  // The same place too late is a plain press again.
  Wait(401);
  Primary(13, 0);
  Release();
  EXPECT_FALSE(SelectionOf(*view));
}

TEST_F(ViewMouse, DraggingExtendsTheSelection) {
  Primary(2, 0);
  Primary(8, 1);  // still held: a drag
  // Row 1, cell 8 lies just after the tab, so the selection takes in the line break and the tab.
  EXPECT_EQ(view->SelectedText(), "pha beta gamma\n\t");
  Release();
  // Cell 4 differs from the place of the last press, so this cannot count as a double click.
  Primary(4, 0);  // a new press drops it
  EXPECT_FALSE(SelectionOf(*view));
  Release();

  // After a double click the drag runs from the start of the word.
  Wait(1000);
  Primary(8, 0);
  Release();
  Wait(100);
  Primary(8, 0);
  Primary(14, 0);
  // "beta" starts at column 6. The selection keeps that start although the press was at column 8.
  EXPECT_EQ(SelectionOf(*view), (buffer::Range{{0, 6}, {0, 14}}));
}

TEST_F(ViewMouse, WheelScrollsAndTheNextFramePullsBackToTheCursor) {
  view = ViewOf(Numbered(50), {0, 0, 30, 6});  // five text rows
  EXPECT_TRUE(view->HandleMouse({3, 3, WheelDown, ModNone}));
  // One wheel event scrolls three lines.
  EXPECT_EQ(view->Top(), 3);
  EXPECT_TRUE(view->HandleMouse({3, 3, WheelUp, ModNone}));
  EXPECT_TRUE(view->HandleMouse({3, 3, WheelUp, ModNone}));
  EXPECT_EQ(view->Top(), 0);
  for (int i = 0; i < 20; ++i) view->HandleMouse({3, 3, WheelDown, ModNone});
  // Twenty events ask for 60 lines, and the view stops at the last line, 49.
  EXPECT_EQ(view->Top(), 49);
  EXPECT_EQ(view->Buffer().Cursor(), (Position{0, 0}));

  MemoryScreen screen(40, 10);
  DrawOn(screen, *view);
  EXPECT_EQ(view->Top(), 0);

  EXPECT_FALSE(view->HandleMouse({3, 3, ButtonSecondary, ModNone}));
}

}  // namespace
}  // namespace zg::editor
