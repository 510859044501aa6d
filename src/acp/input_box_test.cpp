#include "acp/input_box.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acp/view_test_support.hpp"
#include "platform/unicode.hpp"
#include "platform/screen.hpp"
#include "ui/painter.hpp"

namespace zg::acp {
namespace {

using testing::KeyAt;
using testing::Trimmed;

// The rows as the texts they show.
std::vector<std::string> rowTexts(const InputBox& box, int width) {
  std::vector<std::string> out;
  for (const InputRow& r : box.Rows(width)) {
    out.push_back(unicode::Encode(box.Lines()[r.Line].substr(r.Start, r.End - r.Start)));
  }
  return out;
}

InputBox with(std::string_view text) {
  InputBox box;
  box.SetInput(text);
  return box;
}

TEST(InputBox, WrapsLinesIntoRowsAfterTheLastSpaceThatFits) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> rows;
  } cases[] = {
      {"", 5, {""}},
      {"short", 5, {"short"}},
      // The space stays at the end of its row, even when it is the character at the width.
      {"hello world", 5, {"hello ", "world"}},
      {"ab cd ef gh", 6, {"ab cd ", "ef gh"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"one\n\ntwo three", 4, {"one", "", "two ", "thre", "e"}},
      {"xyz", 0, {"x", "y", "z"}},
      {"日本語 abc", 5, {"日本", "語 ", "abc"}},  // in cells
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rowTexts(with(c.text), c.width), c.rows) << c.text << " at " << c.width;
  }
}

TEST(InputBox, UpAndDownKeepTheColumnWithinTheRow) {
  // Rows of width 6: "alpha " "beta " "gamma" (one line), then "zz".
  InputBox box = with("alpha beta gamma\nzz");
  EXPECT_FALSE(box.MoveRows(1, 6)) << "no row below the last";
  ASSERT_TRUE(box.MoveRows(-1, 6));
  EXPECT_EQ(box.Cursor(), 0);
  EXPECT_EQ(box.Column(), 11 + 2) << "two characters into \"gamma\"";
  box.End();
  ASSERT_TRUE(box.MoveRows(-1, 6));
  EXPECT_EQ(box.Column(), 6 + 4) << "\"beta \" wraps: the point stops before its space";
  ASSERT_TRUE(box.MoveRows(-1, 6));
  EXPECT_EQ(box.Column(), 4);
  EXPECT_FALSE(box.MoveRows(-1, 6)) << "no row above the first";

  // Rows of width 5: "日本" "語 " "abc"; the column is kept in cells.
  InputBox wide = with("日本語 abc");
  ASSERT_TRUE(wide.MoveRows(-1, 5));
  EXPECT_EQ(wide.Column(), 3) << "cell 3 is past 語";
  ASSERT_TRUE(wide.MoveRows(-1, 5));
  EXPECT_EQ(wide.Column(), 1) << "cell 2 is 本, the last column of a row that wraps";
}

TEST(InputBox, EditingKeysJoinSplitAndStopAtTheEnds) {
  InputBox box = with("ab\ncd");
  box.Home();
  box.DeleteBackward();  // joins with the line above
  EXPECT_EQ(box.Text(), "abcd");
  EXPECT_EQ(box.Column(), 2);
  box.End();
  box.DeleteForward();  // nothing at the end of the last line
  EXPECT_EQ(box.Text(), "abcd");
  box.SetInput("ab\ncd");
  box.Home();
  box.Left();  // to the end of the line above
  EXPECT_EQ(box.Cursor(), 0);
  EXPECT_EQ(box.Column(), 2);
  box.DeleteForward();  // lines are not joined forwards
  EXPECT_EQ(box.Text(), "ab\ncd");
  box.Right();
  EXPECT_EQ(box.Cursor(), 1);
  EXPECT_EQ(box.Column(), 0);
  box.Right();
  box.NewLine();
  EXPECT_EQ(box.Text(), "ab\nc\nd");
  EXPECT_EQ(box.Cursor(), 2);
  EXPECT_EQ(box.Column(), 0);
  // No key moves off either end.
  box.SetInput("x");
  box.Right();
  EXPECT_EQ(box.Column(), 1);
  box.Home();
  box.Left();
  box.DeleteBackward();
  EXPECT_EQ(box.Text(), "x");
  EXPECT_EQ(box.Column(), 0);
}

TEST(InputBox, ShortPastesAreTypedLongOnesFolded) {
  struct Case {
    std::string pasted;
    std::string text;
  } cases[] = {
      {std::string(200, 'a'), std::string(200, 'a')},
      {std::string(201, 'a'), "[Pasted #1 · 1 line · 201 chars]"},
      {"one\r\ntwo\rthree\n", "[Pasted #1 · 3 lines · 13 chars]"},
      {"a\n", "a"},  // one final newline goes, leaving one line
      {"\n\n", "[Pasted #1 · 2 lines · 1 char]"},  // one newline left: two empty lines
      {"\n", ""},
  };
  for (const Case& c : cases) {
    InputBox box;
    EXPECT_EQ(box.Paste(c.pasted), !c.text.empty()) << c.pasted;
    EXPECT_EQ(box.Text(), c.text) << c.pasted;
  }

  InputBox box;
  std::string text = "first line\nsecond line\nthird line, ending!";
  ASSERT_EQ(unicode::RuneCount(text), 42u);
  box.Type(U"see ");
  box.Paste(text);
  EXPECT_EQ(box.Text(), "see [Pasted #1 · 3 lines · 42 chars]");
  ASSERT_EQ(box.Pastes().size(), 1u);
  EXPECT_EQ(box.Pastes()[0].Token, "[Pasted #1 · 3 lines · 42 chars]");
  EXPECT_EQ(box.Pastes()[0].Text, text);
  // The numbering goes on after the box is emptied.
  box.Clear();
  EXPECT_TRUE(box.Pastes().empty());
  box.Paste("x\ny");
  EXPECT_EQ(box.Text(), "[Pasted #2 · 2 lines · 3 chars]");
}

TEST(InputBox, TokensMoveAndDeleteAsOneUnit) {
  const std::u32string token = U"[Pasted #1 · 2 lines · 3 chars]";
  const int n = static_cast<int>(token.size());
  InputBox box;
  box.Type(U"a");
  box.Paste("x\ny");
  box.Type(U"b");
  ASSERT_EQ(box.Lines()[0], U"a" + token + U"b");

  box.Left();
  EXPECT_EQ(box.Column(), 1 + n);
  box.Left();
  EXPECT_EQ(box.Column(), 1) << "Left at a token's end jumps to its start";
  box.Right();
  EXPECT_EQ(box.Column(), 1 + n) << "Right at its start jumps to its end";
  box.DeleteBackward();
  EXPECT_EQ(box.Text(), "ab");
  EXPECT_EQ(box.Column(), 1);

  box.SetInput("");
  box.Paste("x\ny");  // the same paste text: a new token, #2
  box.Home();
  box.DeleteForward();
  EXPECT_EQ(box.Text(), "");

  // Moving by rows into a token lands on its nearer end.
  box.SetInput("0123456789");
  box.Paste("x\ny");  // "[Pasted #3 · 2 lines · 3 chars]" after ten digits
  box.NewLine();
  box.Type(std::u32string(14, U'z'));
  ASSERT_TRUE(box.MoveRows(-1, 80));
  EXPECT_EQ(box.Cursor(), 0);
  EXPECT_EQ(box.Column(), 10) << "nearer the start";
}

TEST(InputBox, TheTypedWordRunsFromTheLastBlank) {
  InputBox box = with("say hi\tto @ma");
  int start = -1;
  EXPECT_EQ(box.TypedWord(&start), U"@ma");
  EXPECT_EQ(start, 10);
  box.ReplaceTypedWord(U"@main.golo ");
  EXPECT_EQ(box.Text(), "say hi\tto @main.golo ");
  EXPECT_EQ(box.Column(), 21);
  EXPECT_EQ(box.TypedWord(), U"");
  box.SetInput("a\n/b");
  EXPECT_EQ(box.TypedWord(&start), U"/b");
  EXPECT_EQ(start, 0);
}

TEST(InputBox, DrawsThreeRowsAroundTheCaretWithTheMarkAndTokens) {
  MemoryScreen screen(12, 3);
  InputBox box;
  box.Paste("x\ny");  // a 31-character token, wrapped at its spaces into rows of 9
  box.Type(U" tail");
  box.Draw(ui::Painter(screen), 0, testing::viewKeyed().Get(), true);
  // Five rows: "[Pasted " "#1 · 2 " "lines · 3 " "chars] " "tail"; the caret is on the last.
  EXPECT_EQ(Trimmed(screen, 0), "  lines · 3");
  EXPECT_EQ(Trimmed(screen, 1), "  chars]");
  EXPECT_EQ(Trimmed(screen, 2), "  tail");
  EXPECT_EQ(testing::ColoursAt(screen, 2, 0), "syntax.type/window.body");
  EXPECT_EQ(KeyAt(screen, 2, 2), "window.body");
  EXPECT_EQ(screen.GetCell(0, 0).rune, U' ') << "the mark shows only with the first row";
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(screen.CursorX(), 2 + 4);
  EXPECT_EQ(screen.CursorY(), 2);

  MemoryScreen small(12, 3);
  InputBox one = with("hi");
  one.Draw(ui::Painter(small), 0, testing::viewKeyed().Get(), false);
  EXPECT_EQ(Trimmed(small, 0), "> hi");
  EXPECT_EQ(testing::ColoursAt(small, 0, 0), "syntax.keyword/window.body");
  EXPECT_FALSE(small.CursorVisible());
}

}  // namespace
}  // namespace zg::acp
