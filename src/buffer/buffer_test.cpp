/*
 * Checks a Buffer's text, cursor, selection, undo and change tracking against expected values
 * written out by hand. Most moves and edits are rows of OpCase tables: runCases builds a buffer
 * from marked text, applies one operation and compares the marked text read back, where | is the
 * cursor and ^ the anchor at the other end of the selection. What marks can't show, such as
 * revisions, line ends and changed line ranges, has tests of its own. Tables whose rows change a
 * buffer build a fresh one for each row, so rows can't affect each other.
 */
#include "buffer/buffer.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "buffer/marked_text.hpp"

namespace zg::buffer {
namespace {

using test::Marked;
using test::Marks;

// Even an empty buffer has one line, so the cursor's {0, 0} is a valid position. Undo answers
// false when there is nothing to take back.
TEST(Buffer, NewIsOneEmptyLine) {
  Buffer buf;
  EXPECT_EQ(buf.LineCount(), 1);
  EXPECT_EQ(buf.Text(), "");
  EXPECT_EQ(buf.Revision(), 0u);
  EXPECT_FALSE(buf.Modified());
  EXPECT_FALSE(buf.CRLF());
  EXPECT_FALSE(buf.FinalNewline());
  EXPECT_EQ(buf.TabWidth(), 8);
  EXPECT_EQ(buf.Cursor(), (Position{0, 0}));
  EXPECT_FALSE(buf.Selection());
  EXPECT_FALSE(buf.Undo());
}

// One "\r\n" anywhere makes the whole buffer CRLF, so mixed text does not come back byte for byte:
// "a\nb\r\nc" is written as "a\r\nb\r\nc". Only the single "\r" right before a "\n" belongs to the
// line end; in "\r\r\n" the first one stays in the line, as does a "\r" at the end of the text.
TEST(Buffer, SetTextSplitsLinesAndKeepsLineEnds) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
    bool crlf, finalNewline;
    std::string out;  // Text() afterwards
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}, true, true, "a\r\nb\r\n"},
      {"a\nb\r\nc", {"a", "b", "c"}, true, false, "a\r\nb\r\nc"},
      {"x\n\n", {"x", ""}, false, true, "x\n\n"},
      {"", {""}, false, false, ""},
      {"\n", {""}, false, true, "\n"},
      {"a\rb", {"a\rb"}, false, false, "a\rb"},
      {"a\r\nb\r", {"a", "b\r"}, true, false, "a\r\nb\r"},
      {"\r\r\n", {"\r"}, true, true, "\r\r\n"},
  };
  for (const auto& c : cases) {
    Buffer buf;
    buf.SetCursor({0, 0});
    buf.SetText(c.text);
    std::vector<std::string> lines;
    for (int i = 0; i < buf.LineCount(); ++i) lines.push_back(buf.Line(i));
    EXPECT_EQ(lines, c.lines) << ::testing::PrintToString(c.text);
    EXPECT_EQ(buf.CRLF(), c.crlf) << ::testing::PrintToString(c.text);
    EXPECT_EQ(buf.FinalNewline(), c.finalNewline) << ::testing::PrintToString(c.text);
    EXPECT_EQ(buf.Text(), c.out) << ::testing::PrintToString(c.text);
  }
}

// The whole replacement is a single undo step: one Undo brings back both old lines. The cursor
// goes to the start rather than keeping its old place.
TEST(Buffer, SetTextIsOneUndoableChange) {
  Buffer buf = Marked("old\ntext|");
  auto rev = buf.Revision();
  buf.SetText("new");
  EXPECT_EQ(buf.Cursor(), (Position{0, 0}));
  EXPECT_TRUE(buf.Modified());
  EXPECT_GT(buf.Revision(), rev);
  ASSERT_TRUE(buf.Undo());
  EXPECT_EQ(buf.Text(), "old\ntext");
}

TEST(Buffer, LineAccessOutsideTheBufferIsEmpty) {
  Buffer buf = Marked("ab\n\xe2\x82\xac\xc3\xa9");  // "€é": a line wider than one byte per rune
  EXPECT_EQ(buf.LineLen(1), 2);
  EXPECT_EQ(buf.RuneAt(1, 0), U'€');
  EXPECT_EQ(buf.RuneAt(1, 1), U'é');
  EXPECT_EQ(buf.LineRunes(1), U"€é");
  EXPECT_EQ(buf.Line(1), "€é");
  EXPECT_EQ(buf.RuneAt(1, 2), 0u);
  EXPECT_EQ(buf.RuneAt(-1, 0), 0u);
  EXPECT_EQ(buf.RuneAt(0, -1), 0u);
  EXPECT_EQ(buf.LineLen(2), 0);
  EXPECT_EQ(buf.Line(-1), "");
  // This overload replaces what the string held, so a line outside the buffer must leave it empty,
  // not stale.
  std::u32string reused = U"stale";
  buf.LineRunes(5, reused);
  EXPECT_EQ(reused, U"");
  // A range of a line is appended, limited to the line.
  std::u32string some = U">";
  // The four calls append "é" (the end 9 is cut to 2), "a" (the start -3 is raised to 0), nothing
  // for a missing line, and nothing for a range whose end comes before its start.
  buf.AppendLineRunes(1, 1, 9, some);
  buf.AppendLineRunes(0, -3, 1, some);
  buf.AppendLineRunes(7, 0, 2, some);
  buf.AppendLineRunes(0, 2, 1, some);
  EXPECT_EQ(some, U">éa");
}

// A line out of range decides the result alone and the column is ignored: {-1, 5} becomes the
// start of the text, and {2, 0} the end of the last line, {1, 2}. Only on an existing line is the
// column limited by itself.
TEST(Buffer, ClampKeepsPositionsValid) {
  Buffer buf = Marked("abc\nde");
  struct Case {
    Position in, want;
  } cases[] = {
      {{-1, 5}, {0, 0}}, {{2, 0}, {1, 2}}, {{0, 9}, {0, 3}}, {{1, -3}, {1, 0}}, {{1, 2}, {1, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(buf.Clamp(c.in), c.want) << c.in.Line << ":" << c.in.Col;
}

using Op = std::function<void(Buffer&)>;

struct OpCase {
  std::string before;
  Op op;
  std::string after;
};

// Comparing marks checks text, cursor and anchor in one go, so a row also fails when an operation
// gets the text right but leaves a selection behind.
void runCases(const std::vector<OpCase>& cases) {
  for (const auto& c : cases) {
    Buffer buf = Marked(c.before);
    c.op(buf);
    EXPECT_EQ(Marks(buf), c.after) << "from " << ::testing::PrintToString(c.before);
  }
}

// At the edges, MoveUp on the first line goes to its start, while MoveRight at the end of the text
// stays put. A word move stops at a line break instead of running on into the next line's word.
TEST(Buffer, Movement) {
  runCases({
      {"ab|c", &Buffer::MoveLeft, "a|bc"},
      {"ab\n|c", &Buffer::MoveLeft, "ab|\nc"},
      {"|ab", &Buffer::MoveLeft, "|ab"},
      {"a|b", &Buffer::MoveRight, "ab|"},
      {"ab|\nc", &Buffer::MoveRight, "ab\n|c"},
      {"a\nb|", &Buffer::MoveRight, "a\nb|"},
      {"abc\nde|f", &Buffer::MoveUp, "ab|c\ndef"},
      {"a\nabc|", &Buffer::MoveUp, "a|\nabc"},
      {"ab|c", &Buffer::MoveUp, "|abc"},
      {"ab|c\nd", &Buffer::MoveDown, "abc\nd|"},
      {"a\nb|cd", &Buffer::MoveDown, "a\nbcd|"},
      {"x\nab|c", &Buffer::MoveLineStart, "x\n|abc"},
      {"x\na|bc", &Buffer::MoveLineEnd, "x\nabc|"},
      {"x\na|bc", &Buffer::MoveBufferStart, "|x\nabc"},
      {"x|\nabc", &Buffer::MoveBufferEnd, "x\nabc|"},
      {"foo_b|ar  baz", &Buffer::MoveWordRight, "foo_bar  |baz"},
      {"foo_bar  |baz", &Buffer::MoveWordRight, "foo_bar  baz|"},
      {"ab|\ncd", &Buffer::MoveWordRight, "ab\n|cd"},
      {"foo_bar  baz|", &Buffer::MoveWordLeft, "foo_bar  |baz"},
      {"foo_bar  |baz", &Buffer::MoveWordLeft, "|foo_bar  baz"},
      {"x = caf\xc3\xa9|;", &Buffer::MoveWordLeft, "x = |caf\xc3\xa9;"},
      {"ab\n|cd", &Buffer::MoveWordLeft, "ab|\ncd"},
      {"a1 \xd9\xa3\xd9\xa4|", &Buffer::MoveWordLeft, "a1 |\xd9\xa3\xd9\xa4"},  // Arabic-Indic digits
      {"ab|", [](Buffer& b) { b.SetCursor({7, 1}); }, "ab|"},
      {"ab\ncd|", [](Buffer& b) { b.SetCursor({-2, 1}); }, "|ab\ncd"},
  });
}

// The cursor starts at column 5, is cut to 2 on "ab", and stays at 2 on the first line although
// that line has room for 5.
TEST(Buffer, VerticalMovesRememberNoColumn) {
  Buffer buf = Marked("abcdef\nab\nabcde|f");
  buf.MoveUp();
  buf.MoveUp();
  EXPECT_EQ(buf.Cursor(), (Position{0, 2}));
}

// SelectWord on a column that holds no word rune, such as a space or the line's end, only moves
// the cursor there, even when a word ends right before it.
TEST(Buffer, Selection) {
  runCases({
      // Moving drops the selection, except a MoveLeft at the very start, which does nothing.
      {"|ab^", &Buffer::MoveLeft, "|ab^"},
      {"a|b^", &Buffer::MoveLeft, "|ab"},
      {"ab^|", &Buffer::MoveRight, "ab^|"},
      {"a|bcd",
       [](Buffer& b) {
         // The second Extend must keep the anchor the first one set: it stays at column 1 while
         // the cursor goes from 1 to 3.
         for (int i = 0; i < 2; ++i) b.Extend(&Buffer::MoveRight);
       },
       "a^bc|d"},
      {"a|bc\nd", [](Buffer& b) { b.Extend(&Buffer::MoveDown); }, "a^bc\nd|"},
      {"ab|c", [](Buffer& b) { b.Extend([&] { b.SetCursor({0, 0}); }); }, "|ab^c"},
      {"ab|c\nde", &Buffer::SelectAll, "^abc\nde|"},
      {"a^b|c", &Buffer::ClearSelection, "ab|c"},
      {"a|bc", [](Buffer& b) { b.SelectWord({0, 5}); }, "abc|"},
      {"|one two", [](Buffer& b) { b.SelectWord({0, 3}); }, "one| two"},
      {"|x na\xc3\xafve_1.", [](Buffer& b) { b.SelectWord({0, 4}); }, "x ^na\xc3\xafve_1|."},
      {"|ab\ncd", [](Buffer& b) { b.SelectWord({1, 2}); }, "ab\ncd|"},
      {"a^b\nc|d", [](Buffer& b) { b.SetCursorKeepingSelection({0, 0}); }, "|a^b\ncd"},
  });
}

// Selected text is joined with "\n" even though this buffer's line ends are CRLF.
TEST(Buffer, SelectedTextJoinsLinesWithLineFeeds) {
  Buffer buf;
  buf.SetText("one\r\ntwo\r\nthree\r\n");
  buf.SetCursor({0, 1});
  buf.Extend([&] { buf.SetCursor({2, 2}); });
  EXPECT_EQ(buf.SelectedText(), "ne\ntwo\nth");
  EXPECT_EQ(buf.Selection(), (Range{{0, 1}, {2, 2}}));
  buf.SetCursorKeepingSelection({0, 1});  // anchor and cursor meet: no selection
  EXPECT_FALSE(buf.Selection());
  EXPECT_EQ(buf.SelectedText(), "");
  EXPECT_FALSE(buf.DeleteSelection());
  EXPECT_FALSE(buf.Anchor());
}

// A new line's indent is copied only from the blanks before the cursor, so Enter after two of four
// spaces indents by two. DeleteLine keeps the column where the next line allows it, moves up from
// the last line, and leaves one empty line when it deletes the only one. ReplaceRange takes its
// ends in either order and clamps them, so {-4, 0} to {9, 9} covers everything.
TEST(Buffer, Editing) {
  runCases({
      {"ab^c|d", [](Buffer& b) { EXPECT_TRUE(b.DeleteSelection()); }, "ab|d"},
      {"a|b", [](Buffer& b) { b.Insert("x\ny\n"); }, "ax\ny\n|b"},
      {"a^bc|d", [](Buffer& b) { b.Insert("Z"); }, "aZ|d"},
      {"a|b", [](Buffer& b) { b.InsertRune(U'€'); }, "a€|b"},
      {"a|b", [](Buffer& b) { b.InsertRune('\n'); }, "a\n|b"},
      {"|ab^", [](Buffer& b) { b.InsertRune('x'); }, "x|"},
      {"  \tab|c", &Buffer::InsertNewlineAndIndent, "  \tab\n  \t|c"},
      {"  |  x", &Buffer::InsertNewlineAndIndent, "  \n  |  x"},
      {"ab|", &Buffer::InsertNewlineAndIndent, "ab\n|"},
      {"a^bc|", &Buffer::InsertNewlineAndIndent, "a\n|"},
      {"l1\nl2\nl3\nl4\nabc\n|de", &Buffer::Backspace, "l1\nl2\nl3\nl4\nabc|de"},
      {"ab|c", &Buffer::Backspace, "a|c"},
      {"|ab", &Buffer::Backspace, "|ab"},
      {"a^bc|d", &Buffer::Backspace, "a|d"},
      {"a|bc", &Buffer::Delete, "a|c"},
      {"ab|\ncd", &Buffer::Delete, "ab|cd"},
      {"a\nb|", &Buffer::Delete, "a\nb|"},
      {"|ab^c", &Buffer::Delete, "|c"},
      {"ab\nc|d", &Buffer::InsertLineAbove, "ab\n\nc|d"},
      {"a^b|", &Buffer::InsertLineAbove, "\nab|"},
      {"a|bc", &Buffer::DeleteLine, "|"},
      {"a\nb\nc|c", &Buffer::DeleteLine, "a\nb|"},
      {"a\nbb|b\nc", &Buffer::DeleteLine, "a\nc|"},
      {"a|b\ncde", &Buffer::DeleteLine, "c|de"},
      {"abc\nd|ef", [](Buffer& b) { b.ReplaceRange({1, 1}, {0, 1}, "X"); }, "aX|ef"},
      {"ab|c", [](Buffer& b) { b.ReplaceRange({0, 1}, {0, 1}, ""); }, "a|bc"},
      {"abc", [](Buffer& b) { b.ReplaceRange({-4, 0}, {9, 9}, "\n"); }, "\n|"},
  });
}

// The returned position is the end of the inserted text: three lines ending in "333" put in at the
// start give {2, 3}. Each call adds exactly one revision, even when it both deletes and inserts.
TEST(Buffer, ReplaceRangeReturnsTheEndAndMarksAChange) {
  Buffer buf = Marked("abc\ndef");
  auto rev = buf.Revision();
  EXPECT_EQ(buf.ReplaceRange({0, 1}, {1, 1}, "xy"), (Position{0, 3}));
  EXPECT_EQ(buf.ReplaceRange({0, 0}, {0, 0}, "1\n22\n333"), (Position{2, 3}));
  EXPECT_EQ(buf.Text(), "1\n22\n333axyef");
  EXPECT_EQ(buf.Revision(), rev + 2);
  EXPECT_TRUE(buf.Modified());
}

TEST(Buffer, ChangedLinesSinceDescribesTheTouchedLines) {
  Buffer buf = Marked("0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
  struct Case {
    std::string name;
    Op op;
    LineChange want;
  } cases[] = {
      {"typing", [](Buffer& b) { b.SetCursor({5, 1}); b.InsertRune('x'); }, {5, 6, 0}},
      {"enter", [](Buffer& b) { b.SetCursor({5, 1}); b.InsertNewlineAndIndent(); }, {5, 7, 1}},
      {"join", [](Buffer& b) { b.SetCursor({5, 0}); b.Backspace(); }, {4, 5, -1}},
      {"two edits apart", [](Buffer& b) {
         b.SetCursor({2, 0});
         b.InsertRune('x');
         b.SetCursor({8, 0});
         b.InsertNewlineAndIndent();
       }, {2, 10, 1}},
      {"edit then undo", [](Buffer& b) { b.SetCursor({3, 0}); b.Insert("a\nb\n"); b.Undo(); }, {3, 4, 0}},
  };
  for (const auto& c : cases) {
    Buffer copy = Marked(buf.Text());
    auto since = copy.Revision();
    c.op(copy);
    EXPECT_EQ(copy.ChangedLinesSince(since), c.want) << c.name;
    EXPECT_EQ(copy.ChangedLinesSince(copy.Revision()), LineChange{}) << c.name;
  }
  // A revision the buffer has not reached yet gets no answer, which differs from the empty
  // LineChange that means nothing changed.
  EXPECT_FALSE(buf.ChangedLinesSince(buf.Revision() + 1));
  auto start = buf.Revision();
  // Exactly kDepth changes still reach back to start. The one after them pushes out the oldest
  // entry, and the log then begins one revision past start.
  for (std::size_t i = 0; i < ChangeLog::kDepth; ++i) buf.Insert("x");
  EXPECT_TRUE(buf.ChangedLinesSince(start));
  buf.Insert("x");
  EXPECT_FALSE(buf.ChangedLinesSince(start));  // forgotten: the caller must redo everything
}

}  // namespace
}  // namespace zg::buffer

namespace zg::buffer {
namespace {

// The long line has an emoji at every 1000th rune, the first at column 999, so column 999 is still
// 999 units in, 1000 is 1001, and 150000 has 150 emoji before it, giving 150150. A column past the
// end counts the whole line, but a line past the end gives 0.
TEST(Buffer, UTF16ColumnsCountTwoUnitsForRunesAboveTheBasicPlane) {
  std::string longLine;
  for (int i = 0; i < 200000; ++i) longLine += i % 1000 == 999 ? "😀" : "é";  // long enough to be held in pieces
  Buffer b;
  b.SetText("plain ascii\nsmile 😀 é 😀!\n" + longLine);
  struct Case {
    Position at;
    int want;
  } cases[] = {
      {{0, 5}, 5}, {{0, 99}, 11}, {{1, 6}, 6}, {{1, 7}, 8}, {{1, 11}, 13}, {{1, 12}, 14}, {{2, 999}, 999}, {{2, 1000}, 1001},
      {{2, 150000}, 150150}, {{2, 200000}, 200200}, {{7, 1}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(b.UTF16Column(c.at), c.want) << c.at.Line << ":" << c.at.Col;
}

}  // namespace
}  // namespace zg::buffer
