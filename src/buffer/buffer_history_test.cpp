/*
 * Exercises undo and redo through a buffer's public calls: which edits merge into one step, how
 * many steps are kept, and when the modified mark clears. Marked builds a buffer from a string in
 * which | is the cursor and ^ the anchor, and Marks writes one back, so one comparison covers text
 * and cursor. Marked sets its text with SetText, which is itself a step at the bottom of the
 * history. Typing goes rune by rune through InsertRune, since that and Backspace are the edits
 * that may merge.
 */
#include <gtest/gtest.h>

#include "buffer/buffer.hpp"
#include "buffer/marked_text.hpp"
#include "platform/test_support.hpp"

namespace zg::buffer {
namespace {

using test::Marked;
using test::Marks;

void type(Buffer& buf, std::u32string_view runes) {
  for (char32_t r : runes) buf.InsertRune(r);
}

TEST(History, TypedRunesAreOneStep) {
  Buffer buf = Marked("ab|c");
  type(buf, U"hello");
  EXPECT_EQ(Marks(buf), "abhello|c");
  ASSERT_TRUE(buf.Undo());
  EXPECT_EQ(Marks(buf), "ab|c");
  ASSERT_TRUE(buf.Redo());
  EXPECT_EQ(Marks(buf), "abhello|c");
  EXPECT_FALSE(buf.Redo());
}

TEST(History, WhatBreaksAStep) {
  // Each case ends with the text after the steps it makes, undone one by one.
  struct Case {
    std::string name;
    std::string start;
    std::function<void(Buffer&)> edit;
    std::vector<std::string> undone;  // after each Undo until the SetText step
  } cases[] = {
      {"moving between typed runes", "|", [](Buffer& b) {
         type(b, U"abc");
         // The cursor comes back to where typing stopped, so the position test in record would
         // still match; only a cleared coalesce flag keeps "de" out of the step of "abc".
         b.MoveLeft();
         b.MoveRight();
         type(b, U"de");
       }, {"abc|", "|"}},
      {"three backspaces", "abcdef|", [](Buffer& b) {
         b.Backspace();
         b.Backspace();
         b.Backspace();
       }, {"abcdef|"}},
      {"typing after backspacing", "ab|", [](Buffer& b) {
         b.Backspace();
         type(b, U"xy");
         b.Backspace();
       }, {"axy|", "a|", "ab|"}},
      {"a line break", "|", [](Buffer& b) { type(b, U"ab\ncd"); }, {"ab\n|", "ab|", "|"}},
      {"typing over a selection", "a^bc|d", [](Buffer& b) { type(b, U"xy"); }, {"a|d", "a^bc|d"}},
      {"a backspace joining lines", "ab\n|c", [](Buffer& b) {
         // This record's old text spans two lines, the break between them, so the next backspace
         // fails the one-line test and starts a new step.
         b.Backspace();
         b.Backspace();
       }, {"ab|c", "ab\n|c"}},
      {"delete", "a|bc", [](Buffer& b) {
         b.Delete();
         b.Delete();
       }, {"a|c", "a|bc"}},
      {"a paste right after typing", "|", [](Buffer& b) {
         type(b, U"ab");
         // The paste starts exactly at the typed step's cursorAfter and would pass for typing, but
         // Insert does not set the coalesce flag.
         b.Insert("xy");
       }, {"ab|", "|"}},
      {"deleting the line right after a backspace", "abc|", [](Buffer& b) {
         b.Backspace();
         b.DeleteLine();
       }, {"ab|", "abc|"}},
  };
  for (const auto& c : cases) {
    Buffer buf = Marked(c.start);
    c.edit(buf);
    for (const auto& want : c.undone) {
      ASSERT_TRUE(buf.Undo()) << c.name;
      // The anchor is gone after an undo; compare the text and the cursor.
      std::string wantNoAnchor = want;
      std::erase(wantNoAnchor, '^');
      EXPECT_EQ(Marks(buf), wantNoAnchor) << c.name;
    }
    // An edit that made more steps than its case lists would leave text here, since this undo must
    // reach the empty buffer.
    ASSERT_TRUE(buf.Undo()) << c.name;  // the SetText that made the buffer
    EXPECT_EQ(buf.Text(), "") << c.name;
  }
}

TEST(History, KeepsTheNewestThousandSteps) {
  Buffer buf;
  // Inserts do not coalesce, so these are 1001 steps, and pushing the last one drops the oldest.
  for (int i = 0; i < 1001; ++i) buf.Insert("x");
  for (std::size_t i = 0; i < maxUndoDepth; ++i) ASSERT_TRUE(buf.Undo()) << i;
  EXPECT_EQ(buf.Text(), "x");  // the state after the first edit
  EXPECT_FALSE(buf.Undo());
  for (std::size_t i = 0; i < maxUndoDepth; ++i) ASSERT_TRUE(buf.Redo()) << i;
  EXPECT_EQ(buf.Text(), std::string(1001, 'x'));
}

// The modified mark follows the text: undo and redo back to the text that was loaded or last
// saved clear it, and a step changed or discarded after that never brings it back.
TEST(History, ModifiedFollowsTheTextThroughUndoAndRedo) {
  zg::testing::TempDir tmp("history");
  std::string path = tmp.Path() + "/f.txt";
  tmp.Write("f.txt", "abc\n");
  auto opened = Buffer::Open(path);
  ASSERT_TRUE(opened);
  Buffer& buf = *opened;
  buf.SetCursor({0, 3});
  type(buf, U"de");
  EXPECT_TRUE(buf.Modified());
  ASSERT_TRUE(buf.Undo());
  EXPECT_FALSE(buf.Modified()) << "back at the loaded text";
  ASSERT_TRUE(buf.Redo());
  EXPECT_TRUE(buf.Modified());

  ASSERT_TRUE(buf.SaveAs(path));
  EXPECT_FALSE(buf.Modified());
  // Merged into the record of "de", this rune would leave no stop at the saved text: one undo
  // would go from "abcdef" straight to "abc".
  type(buf, U"f");  // a new step, though typing went on
  ASSERT_TRUE(buf.Undo());
  EXPECT_FALSE(buf.Modified()) << "back at the saved text";
  EXPECT_EQ(buf.Text(), "abcde\n");
  ASSERT_TRUE(buf.Undo());
  EXPECT_TRUE(buf.Modified()) << "the loaded text is not the file's any more";
  ASSERT_TRUE(buf.Redo());
  EXPECT_FALSE(buf.Modified()) << "redo back to the saved text";

  ASSERT_TRUE(buf.Undo());
  buf.Insert("x");  // the saved text was in the redo steps this drops
  ASSERT_TRUE(buf.Undo());
  EXPECT_TRUE(buf.Modified());
  ASSERT_TRUE(buf.Redo());
  EXPECT_TRUE(buf.Modified());
}

TEST(History, TheTextBeforeTheOldestStepKeptIsNotTheLoadedOne) {
  Buffer buf;
  EXPECT_FALSE(buf.Modified());
  buf.Insert("x");
  ASSERT_TRUE(buf.Undo());
  EXPECT_FALSE(buf.Modified()) << "a new buffer undone to empty is as it was made";
  // One insert beyond the limit drops the oldest record and moves baseState_ on to that record's
  // state, so emptying the stack no longer leads back to the state the buffer was made with.
  for (std::size_t i = 0; i <= maxUndoDepth; ++i) buf.Insert("x");
  while (buf.Undo()) {
  }
  EXPECT_EQ(buf.Text(), "x");
  EXPECT_TRUE(buf.Modified());
}

TEST(History, ANewEditEmptiesRedo) {
  Buffer buf = Marked("|");
  buf.Insert("a");
  buf.Insert("b");
  ASSERT_TRUE(buf.Undo());
  buf.Insert("c");
  EXPECT_FALSE(buf.Redo());
  EXPECT_EQ(buf.Text(), "ac");
}

TEST(History, UndoAndRedoBumpTheRevisionAndClearTheSelection) {
  Buffer buf = Marked("one\ntwo|");
  buf.Insert("\nthree");
  buf.SetCursor({0, 0});
  buf.Extend(&Buffer::MoveLineEnd);
  auto rev = buf.Revision();
  ASSERT_TRUE(buf.Undo());
  EXPECT_EQ(buf.Revision(), rev + 1);
  EXPECT_FALSE(buf.Anchor());
  // The cursor comes from the record's cursorBefore, {1, 3}, not from the first line where the
  // selection left it.
  EXPECT_EQ(Marks(buf), "one\ntwo|");
  ASSERT_TRUE(buf.Redo());
  EXPECT_EQ(buf.Revision(), rev + 2);
  EXPECT_EQ(Marks(buf), "one\ntwo\nthree|");
  EXPECT_TRUE(buf.Modified());
}

TEST(History, UndoingSetTextRestoresTheLineEnds) {
  Buffer buf;
  buf.SetText("a\r\nb\r\n");
  buf.SetText("x\ny");
  // The lines alone would not bring back CR LF or the final newline; both flags come from the
  // record's endsBefore.
  ASSERT_TRUE(buf.Undo());
  EXPECT_EQ(buf.Text(), "a\r\nb\r\n");
  EXPECT_TRUE(buf.CRLF());
  EXPECT_TRUE(buf.FinalNewline());
  ASSERT_TRUE(buf.Redo());
  EXPECT_EQ(buf.Text(), "x\ny");
  ASSERT_TRUE(buf.Undo());
  ASSERT_TRUE(buf.Undo());
  EXPECT_EQ(buf.Text(), "");
  EXPECT_FALSE(buf.CRLF());
}

TEST(History, UndoRestoresRunesOfEveryWidth) {
  Buffer buf = Marked("ascii caf\xc3\xa9 \xe2\x82\xac|");
  buf.SelectAll();
  // Unlike a rune typed over a selection, which leaves the deletion as a step of its own, this is
  // undone at once: columns 0 to 5 give way to the old 12 runes.
  buf.Insert("plain");
  ASSERT_TRUE(buf.Undo());  // the insertion over the selection, in one step
  EXPECT_EQ(buf.Text(), "ascii caf\xc3\xa9 \xe2\x82\xac");
  EXPECT_EQ(buf.LineRunes(0), U"ascii café €");
}

}  // namespace
}  // namespace zg::buffer
