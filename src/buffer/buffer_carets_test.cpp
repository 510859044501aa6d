/*
 * Checks that parked carets, change listeners and undo groups stay in step with edits of the text.
 * Each test builds a small buffer, edits it through the public methods, and compares positions,
 * line text or the messages a listener collected. Carets are parked with AddCaret and made current
 * with UseCaret, so the order of those calls decides which caret an edit moves directly and which
 * is only shifted.
 */
#include <gtest/gtest.h>

#include "buffer/buffer.hpp"

namespace zg::buffer {
namespace {

Buffer withText(std::string_view text) {
  Buffer b;
  b.SetText(text);
  return b;
}

TEST(BufferCarets, ParkedCaretsMoveWithTheTextAroundThem) {
  struct Case {
    const char* name;
    Position parked;
    Position from, to;
    const char* text;
    Position want;
  } cases[] = {
      {"before the change", {0, 1}, {0, 3}, {0, 3}, "xy", {0, 1}},
      {"at an insertion point", {0, 3}, {0, 3}, {0, 3}, "xy", {0, 3}},
      {"after it on its line", {0, 5}, {0, 3}, {0, 3}, "xy", {0, 7}},
      {"after a line break is typed", {0, 5}, {0, 3}, {0, 3}, "x\ny", {1, 3}},
      {"on a later line", {2, 1}, {0, 3}, {0, 3}, "\n\n", {4, 1}},
      {"inside the replaced text", {1, 2}, {0, 3}, {2, 1}, "Q", {0, 3}},
      {"at the end of the replaced text", {2, 1}, {0, 3}, {2, 1}, "Q", {0, 4}},
      {"after lines are joined", {2, 4}, {0, 3}, {2, 1}, "", {0, 6}},
  };
  // The parked caret takes the position under test, then the current one moves away, so only the
  // shifting can produce the wanted result. In the last case (2, 4) lies three columns past to,
  // and the new text ends at (0, 3), which gives (0, 6).
  for (const auto& c : cases) {
    Buffer b = withText("abcdef\nghijkl\nmnopqr\n");
    b.SetCursor(c.parked);
    CaretId other = b.AddCaret();
    b.SetCursor({0, 0});
    b.ReplaceRange(c.from, c.to, c.text);
    EXPECT_EQ(b.CaretOf(other).Cursor, c.want) << c.name;
    b.UseCaret(other);
    EXPECT_EQ(b.Cursor(), c.want) << c.name;
  }
}

TEST(BufferCarets, EachCaretKeepsItsSelectionAndTypingInTwoIsTwoUndoSteps) {
  Buffer b = withText("one two\n");
  CaretId second = b.AddCaret();
  b.SelectWord({0, 5});  // the first caret selects "two"
  b.UseCaret(second);
  EXPECT_FALSE(b.Selection());
  EXPECT_EQ(b.SelectionOf(0), (Range{{0, 4}, {0, 7}}));
  b.SetCursor({0, 3});
  b.InsertRune('!');
  b.UseCaret(0);
  // The "!" typed at column 3 lies before the selected word, so both its ends moved one column
  // right.
  EXPECT_EQ(b.Selection(), (Range{{0, 5}, {0, 8}}));
  b.ClearSelection();
  b.MoveLineEnd();
  b.InsertRune('?');
  b.UseCaret(second);
  // This "!" lands right beside the earlier one, yet it is a step of its own because the caret was
  // switched in between.
  b.InsertRune('!');
  EXPECT_EQ(b.Line(0), "one!! two?");
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(b.Line(0), "one! two?");
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(b.Line(0), "one! two");
}

TEST(BufferCarets, RemovingTheCurrentCaretFallsBackToTheFirst) {
  Buffer b = withText("abc");
  b.SetCursor({0, 2});
  CaretId c = b.AddCaret();
  b.UseCaret(c);
  b.SetCursor({0, 1});
  b.RemoveCaret(c);
  EXPECT_EQ(b.CurrentCaret(), 0u);
  EXPECT_EQ(b.Cursor(), (Position{0, 2}));
  b.UseCaret(c);  // gone: nothing changes
  EXPECT_EQ(b.CurrentCaret(), 0u);
}

TEST(BufferListeners, HearEveryChangeBeforeItIsMade) {
  Buffer b = withText("hello\nworld");
  std::vector<std::string> heard;
  auto id = b.Listen([&](const Edit& e) {
    // Still the old text: the replaced range can be read.
    heard.push_back(std::to_string(e.From.Line) + ":" + std::to_string(e.From.Col) + "-" +
                    std::to_string(e.To.Line) + ":" + std::to_string(e.To.Col) + " " + b.Line(e.From.Line) +
                    " -> " + e.Text() + " @" + std::to_string(e.NewEnd.Line) + ":" + std::to_string(e.NewEnd.Col));
  });
  b.ReplaceRange({0, 1}, {1, 2}, "i\nthe");
  b.Undo();
  b.Unlisten(id);
  b.InsertRune('x');
  // The undo is heard as a change too: it replaces the new text, ending at 1:3, with the old,
  // ending at 1:2. The "x" typed after Unlisten is missing.
  EXPECT_EQ(heard, (std::vector<std::string>{"0:1-1:2 hello -> i\nthe @1:3", "0:1-1:3 hi -> ello\nwo @1:2"}));
}

TEST(BufferUndoGroups, AGroupIsOneStepEvenBeyondTheUndoDepth) {
  Buffer b = withText("x");
  b.InsertRune('a');
  b.BeginUndoGroup();
  b.BeginUndoGroup();  // nested: the outer group counts
  for (std::size_t i = 0; i < maxUndoDepth + 10; ++i) b.ReplaceRange({0, 0}, {0, 0}, "-");
  b.EndUndoGroup();
  b.ReplaceRange({0, 0}, {0, 0}, "+");
  b.EndUndoGroup();
  std::string grouped = b.Line(0);
  // One "x", one "a", maxUndoDepth + 10 dashes and one "+" make maxUndoDepth + 13 runes.
  ASSERT_EQ(grouped.size(), maxUndoDepth + 13);
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(b.Line(0), "ax");
  // The caret returns to where it stood before the group, just after the typed "a".
  EXPECT_EQ(b.Cursor(), (Position{0, 1}));
  ASSERT_TRUE(b.Redo());
  EXPECT_EQ(b.Line(0), grouped);
  ASSERT_TRUE(b.Undo());
  // The second undo takes back the "a", which shows that the large group did not push the older
  // step out of the history.
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(b.Line(0), "x");
}

}  // namespace
}  // namespace zg::buffer
