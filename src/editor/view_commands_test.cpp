/*
 * Drives the editor view's commands over small in-memory texts and checks the resulting text,
 * cursor and selection. A test builds its view with ViewOf, then uses key presses or direct calls.
 * Where a Recorder is attached, the order of its "change" and "move" entries is checked too;
 * setting the cursor straight on the buffer adds none.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor/test_support.hpp"

namespace zg::editor {
namespace {

using namespace testing;
using buffer::Position;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ViewCommands, GoToLineClampsToTheBuffer) {
  struct Case {
    // Counts from 1 while positions count from 0, so 2 means {1, 0}. Anything below 1 lands at the
    // start, and 99 lands after the last rune of "four".
    int n;
    Position want;
  } cases[] = {{0, {0, 0}}, {-5, {0, 0}}, {1, {0, 0}}, {2, {1, 0}}, {3, {2, 0}}, {99, {2, 4}}};
  for (const Case& c : cases) {
    auto view = ViewOf("one\ntwo\nfour", {0, 0, 30, 5});
    Recorder rec(*view);
    view->Buffer().SetCursor({1, 1});
    view->HandleKey(Press(Key::End, ModShift));
    view->GoToLine(c.n);
    EXPECT_EQ(view->Buffer().Cursor(), c.want) << c.n;
    EXPECT_FALSE(view->Buffer().Selection()) << c.n;
    EXPECT_THAT(rec.events, ElementsAre("move", "move")) << c.n;
  }
}

TEST(ViewCommands, GoToLineScrollsTheLineIntoView) {
  std::string text(199, '\n');
  auto view = ViewOf(text, {0, 0, 30, 11});
  view->GoToLine(150);
  EXPECT_EQ(view->Top(), 140);
}

TEST(ViewCommands, CopyCutAndPasteAnswerWhetherTheyDidAnything) {
  auto clipboard = std::make_shared<Clipboard>();
  auto view = ViewOf("abc def", {0, 0, 30, 5}, "", clipboard);
  Recorder rec(*view);
  EXPECT_FALSE(view->Copy());
  EXPECT_FALSE(view->Cut());
  EXPECT_FALSE(view->Paste());
  EXPECT_THAT(rec.events, IsEmpty());

  view->HandleKey(Press(Key::Right, ModShift | ModCtrl));  // "abc "
  EXPECT_TRUE(view->Copy());
  EXPECT_EQ(clipboard->Text(), "abc ");
  EXPECT_TRUE(view->Cut());
  EXPECT_EQ(view->Buffer().Text(), "def");
  view->HandleKey(Press(Key::End));
  EXPECT_TRUE(view->Paste());
  EXPECT_EQ(view->Buffer().Text(), "defabc ");
  // Selecting and End give one "move" each, cut and paste a "change" and then a "move"; the copy
  // gives nothing.
  EXPECT_THAT(rec.events, ElementsAre("move", "change", "move", "move", "change", "move"));
}

TEST(ViewCommands, CopyKeepsBytesThatWereNotUTF8) {
  auto clipboard = std::make_shared<Clipboard>();
  auto view = ViewOf("a\xff" "b", {0, 0, 30, 5}, "", clipboard);
  view->SelectAll();
  view->Copy();
  // End drops the selection, so the paste appends instead of replacing it.
  view->HandleKey(Press(Key::End));
  view->Paste();
  EXPECT_EQ(view->Buffer().Text(), "a\xff" "ba\xff" "b");
}

TEST(ViewCommands, InsertSnippetIndentsItsLaterLinesLikeTheCursorLine) {
  auto view = ViewOf("    call()", {0, 0, 30, 5});
  Recorder rec(*view);
  view->Buffer().SetCursor({0, 6});
  view->InsertSnippet("");
  EXPECT_THAT(rec.events, IsEmpty());

  view->InsertSnippet("if x {\n\n  y\n}");
  // The cursor line's four spaces go before "  y" and "}", but the blank line stays empty.
  EXPECT_EQ(view->Buffer().Text(), "    caif x {\n\n      y\n    }ll()");
  EXPECT_EQ(view->Buffer().Cursor(), (Position{3, 5}));
  EXPECT_THAT(rec.events, ElementsAre("change", "move"));

  // A selection is replaced; tabs count as indentation too.
  view = ViewOf("\t old", {0, 0, 30, 5});
  view->HandleKey(Press(Key::End, ModShift));
  view->InsertSnippet("a\nb\n");
  // The indentation "\t " comes from the line as it was before the selection covering it was
  // replaced.
  EXPECT_EQ(view->Buffer().Text(), "a\n\t b\n");
}

TEST(ViewCommands, WordBeforeCursorAndItsReplacement) {
  struct Case {
    std::string line;
    // Counts runes, not bytes: "größe" ends at column 7 although the line is 9 bytes long.
    int col;
    std::string word;
  } cases[] = {
      {"call foo_bar1", 13, "foo_bar1"}, {"call foo_bar1", 8, "foo"}, {"call ", 5, ""},
      {"x.größe", 7, "größe"},           {"", 0, ""},
  };
  for (const Case& c : cases) {
    auto view = ViewOf(c.line, {0, 0, 30, 5});
    view->Buffer().SetCursor({0, c.col});
    EXPECT_EQ(view->WordBeforeCursor(), c.word) << c.line << " @" << c.col;
  }

  auto view = ViewOf("  obj.pri rest", {0, 0, 30, 5});
  Recorder rec(*view);
  view->Buffer().SetCursor({0, 9});
  view->ReplaceWordBeforeCursor("println");
  EXPECT_EQ(view->Buffer().Text(), "  obj.println rest");
  // "pri" began at column 6, and the 7 runes of "println" end at 13.
  EXPECT_EQ(view->Buffer().Cursor(), (Position{0, 13}));
  EXPECT_THAT(rec.events, ElementsAre("change", "move"));
  view->Undo();
  EXPECT_EQ(view->Buffer().Text(), "  obj.pri rest");
}

TEST(ViewCommands, UnindentRewritesAsOneStepEvenWhenNothingChanged) {
  auto view = ViewOf("x", {0, 0, 30, 5});
  std::uint64_t before = view->Buffer().Revision();
  view->Unindent();
  EXPECT_EQ(view->Buffer().Text(), "x");
  EXPECT_NE(view->Buffer().Revision(), before);
  // One step undoes the rewrite; the next one the text the buffer was given.
  EXPECT_TRUE(view->Undo());
  EXPECT_EQ(view->Buffer().Text(), "x");
  EXPECT_TRUE(view->Undo());
  EXPECT_EQ(view->Buffer().Text(), "");
}

}  // namespace
}  // namespace zg::editor
