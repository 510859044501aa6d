#include <random>
#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor/test_support.hpp"
#include "gololang/colourer.hpp"
#include "syntax/registry.hpp"

namespace zg::editor {
namespace {

using namespace testing;
using buffer::Position;
using ::testing::StartsWith;

constexpr std::string_view goloPath = "/nonexistent-dir/t.golo";

std::string Lines(int n, std::string_view prefix = "l") {
  std::string text;
  for (int i = 1; i <= n; ++i) text += fmt::format("{}{}{}", i > 1 ? "\n" : "", prefix, i);
  return text;
}

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The first cell where two screens differ, or "".
std::string FirstDifference(const MemoryScreen& a, const MemoryScreen& b) {
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.GetCell(x, y) == b.GetCell(x, y)) continue;
      return fmt::format("({}, {}): '{}' {} vs '{}' {}", x, y, a.RowText(y, x, 1), ColoursAt(a, x, y),
                         b.RowText(y, x, 1), ColoursAt(b, x, y));
    }
  }
  return "";
}

class ViewDrawTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gololang::Register(); }
  MemoryScreen screen{40, 14};
};

TEST_F(ViewDrawTest, GutterFitsTheLineCountAndNumbersAreRightAligned) {
  auto view = ViewOf(Lines(9), {2, 1, 20, 6});
  DrawOn(screen, *view);
  EXPECT_EQ(view->GutterWidth(), 2);
  EXPECT_EQ(screen.RowText(1, 2, 5), "1 l1 ");
  EXPECT_EQ(screen.RowText(5, 2, 5), "5 l5 ");
  EXPECT_EQ(KeyAt(screen, 2, 1), "editor.linenumber");

  // The tenth line widens the gutter by one and shifts the text right.
  view->HandleKey(Press(Key::End, ModCtrl));
  view->HandleKey(Press(Key::Enter));
  view->HandleKey(Type(U'x'));
  DrawOn(screen, *view);
  EXPECT_EQ(view->GutterWidth(), 3);
  EXPECT_EQ(view->Top(), 5);
  EXPECT_EQ(screen.RowText(1, 2, 6), " 6 l6 ");
  EXPECT_EQ(screen.RowText(5, 2, 6), "10 x  ");
}

TEST_F(ViewDrawTest, MarksShowBesideTheirLinesOnly) {
  auto view = ViewOf(Lines(5), {0, 0, 20, 10});
  view->SetFocused(false);
  view->SetMarks({{0, MarkError}, {1, MarkWarning}, {2, MarkInformation}, {3, MarkHint},
                  {4, MarkNone}, {5, MarkError}, {8, MarkWarning}});
  DrawOn(screen, *view);
  struct Case {
    int row;
    std::string text, key;
  } cases[] = {
      {0, "1×l1", "diagnostic.error"}, {1, "2!l2", "diagnostic.warning"}, {2, "3il3", "diagnostic.info"},
      {3, "4·l4", "diagnostic.info"},  {4, "5 l5", "editor.text"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screen.RowText(c.row, 0, 4), c.text) << c.row;
    EXPECT_EQ(KeyAt(screen, 1, c.row), c.key) << c.row;
  }
  // Rows past the end are blank, marks or not.
  for (int row = 5; row < 9; ++row) {
    EXPECT_EQ(screen.RowText(row, 0, 19), std::string(19, ' ')) << row;
    EXPECT_EQ(KeyAt(screen, 1, row), "editor.text") << row;
  }

  view->SetLineNumbers(false);
  DrawOn(screen, *view);
  EXPECT_EQ(view->GutterWidth(), 0);
  EXPECT_EQ(screen.RowText(0, 0, 4), "l1  ");
  EXPECT_EQ(screen.RowText(1, 0, 4), "l2  ");
  EXPECT_EQ(KeyAt(screen, 0, 1), "editor.text");
}

TEST_F(ViewDrawTest, DebugMarksTakeAColumnOfTheirOwnAndTheStoppedLineItsStyle) {
  auto view = ViewOf("let a = 1\nlet b = 2\nlet c = 3\nlet d = 4", {0, 0, 20, 6}, goloPath);
  view->SetFocused(false);
  view->SetMarks({{1, MarkError}});
  view->SetDebugMarks({{{0, {BreakpointState::Set, false}},
                        {1, {BreakpointState::Unverified, true}},
                        {2, {BreakpointState::Disabled, false}},
                        {3, {BreakpointState::Set, false}}},
                       3});
  DrawOn(screen, *view);
  EXPECT_EQ(view->GutterWidth(), 3);
  struct Case {
    int row;
    std::string text, markKey;
  } cases[] = {
      {0, "●1 let", "debug.breakpoint"},
      {1, "◆2×let", "debug.breakpoint.unverified"},
      {2, "○3 let", "debug.breakpoint.disabled"},
      {3, "►4 let", "debug.stopped"},  // the stopped line's mark hides its breakpoint's
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screen.RowText(c.row, 0, 6), c.text) << c.row;
    EXPECT_EQ(KeyAt(screen, 0, c.row), c.markKey) << c.row;
  }
  EXPECT_EQ(KeyAt(screen, 2, 1), "diagnostic.error");
  // The stopped line is plain text in its style, to the text area's edge; the others keep
  // their colours.
  EXPECT_EQ(KeyAt(screen, 3, 3), "debug.stopped");
  EXPECT_EQ(KeyAt(screen, 18, 3), "debug.stopped");
  EXPECT_EQ(ColoursAt(screen, 3, 2), "syntax.keyword/editor.text");
  EXPECT_EQ(KeyAt(screen, 18, 2), "editor.text");

  // Without line numbers the debugger's column stays; without marks it goes.
  view->SetLineNumbers(false);
  DrawOn(screen, *view);
  EXPECT_EQ(view->GutterWidth(), 1);
  EXPECT_EQ(screen.RowText(1, 0, 4), "◆let");
  view->SetDebugMarks({});
  DrawOn(screen, *view);
  EXPECT_EQ(view->GutterWidth(), 0);
  EXPECT_EQ(screen.RowText(1, 0, 3), "let");
}

TEST_F(ViewDrawTest, TabsExpandAndScrollPartly) {
  // Two lines: gutter 2, text area 11 wide.
  auto view = ViewOf("\tx\n" + std::string(14, 'a'), {0, 0, 14, 5});
  view->SetFocused(false);
  DrawOn(screen, *view);
  EXPECT_EQ(screen.RowText(0, 0, 11), "1         x");

  // Line 0 selected, cursor at (1, 13): the view scrolls to left 3, which leaves five cells of
  // the tab, then the x, then the selected line break.
  view->Buffer().Extend([](buffer::Buffer& b) { b.SetCursor({1, 13}); });
  DrawOn(screen, *view);
  EXPECT_EQ(view->Left(), 3);
  EXPECT_EQ(screen.RowText(0, 0, 10), "1      x  ");
  for (int x = 2; x <= 8; ++x) EXPECT_EQ(KeyAt(screen, x, 0), "editor.selection") << x;
  EXPECT_EQ(KeyAt(screen, 9, 0), "editor.text");
  EXPECT_EQ(screen.RowText(1, 2, 11), std::string(11, 'a'));

  // Back to column 0 scrolls back to the start.
  view->HandleKey(Press(Key::Home));
  DrawOn(screen, *view);
  EXPECT_EQ(view->Left(), 0);
  EXPECT_EQ(screen.RowText(0, 0, 11), "1         x");
}

TEST_F(ViewDrawTest, CursorAtTheEndOfALongLineSitsOnTheLastTextColumn) {
  auto view = ViewOf("abcdefghijklmnopqrstuvwxyz\nshort", {3, 2, 14, 4});  // text area 11 wide
  view->HandleKey(Press(Key::End));
  DrawOn(screen, *view);
  EXPECT_EQ(view->Left(), 16);
  EXPECT_EQ(screen.RowText(2, 3, 14), "1 qrstuvwxyz ▲");
  // The cursor cell keeps its rune and takes the cursor's style; the terminal cursor is there.
  EXPECT_EQ(KeyAt(screen, 3 + 12, 2), "editor.cursor");
  EXPECT_EQ(KeyAt(screen, 3 + 11, 2), "editor.currentline");
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(std::pair(screen.CursorX(), screen.CursorY()), std::pair(3 + 12, 2));
  EXPECT_EQ(view->CursorScreenPosition(), std::pair(3 + 12, 2));
  // Line 1 is scrolled with it: "short" lies left of the window.
  EXPECT_EQ(screen.RowText(3, 3, 13), "2            ");
}

TEST_F(ViewDrawTest, CursorStatusCountsATabAsOneColumn) {
  auto view = ViewOf("\tfoo", {1, 1, 20, 5});
  view->HandleKey(Press(Key::Right));
  EXPECT_EQ(view->CursorStatus(), "1:2");
  DrawOn(screen, *view);
  EXPECT_EQ(view->CursorScreenPosition(), std::pair(1 + 2 + 8, 1));
  EXPECT_EQ(std::pair(screen.CursorX(), screen.CursorY()), std::pair(1 + 2 + 8, 1));
  EXPECT_EQ(screen.RowText(1, 1 + 10, 3), "foo");
  EXPECT_EQ(KeyAt(screen, 1 + 10, 1), "editor.cursor");
}

TEST_F(ViewDrawTest, SelectedLineBreaksShowAsOneExtraCell) {
  auto view = ViewOf("alpha\nbravo\ncharlie\ndelta\necho", {0, 0, 20, 7});
  view->SetFocused(false);
  view->Buffer().SetCursor({1, 2});
  view->Buffer().Extend([](buffer::Buffer& b) { b.SetCursor({3, 2}); });
  DrawOn(screen, *view);
  auto selected = [&](int row) {
    std::string marks;
    for (int x = 2; x < 12; ++x) marks += KeyAt(screen, x, row) == "editor.selection" ? 'S' : '.';
    return marks;
  };
  EXPECT_EQ(selected(0), "..........");
  EXPECT_EQ(selected(1), "..SSSS....");  // "avo" and the line break
  EXPECT_EQ(selected(2), "SSSSSSSS..");  // all of "charlie" and the line break
  EXPECT_EQ(selected(3), "SS........");  // "de" only
  EXPECT_EQ(KeyAt(screen, 4, 3), "editor.currentline");
  EXPECT_EQ(KeyAt(screen, 11, 3), "editor.currentline");
}

TEST_F(ViewDrawTest, MatchesAreMarkedOnTheLinesShownUntilAnEditOrEsc) {
  auto view = ViewOf(Lines(40, "ab"), {0, 0, 20, 7});
  view->SetFocused(false);
  std::vector<int> asked;
  // "b" after the first rune of every line.
  view->MarkMatches([&](int line, std::vector<std::pair<int, int>>& out) {
    asked.push_back(line);
    out.push_back({1, 2});
  });
  view->Buffer().SetCursor({0, 0});
  view->Buffer().Extend([](buffer::Buffer& b) { b.SetCursor({0, 2}); });
  DrawOn(screen, *view);
  const int text = view->GutterWidth();
  EXPECT_EQ(KeyAt(screen, text + 1, 0), "editor.selection");  // the selection wins
  EXPECT_EQ(KeyAt(screen, text + 1, 1), "editor.match");
  EXPECT_EQ(KeyAt(screen, text, 1), "editor.text");
  EXPECT_EQ(KeyAt(screen, text + 2, 1), "editor.text");
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // Another frame asks for nothing again; scrolling asks for the lines that came in only.
  DrawOn(screen, *view);
  view->ScrollTo(2);
  view->Buffer().SetCursor({3, 0});
  DrawOn(screen, *view);
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

  EXPECT_TRUE(view->HandleKey(Press(Key::Esc)));
  DrawOn(screen, *view);
  EXPECT_EQ(KeyAt(screen, text + 1, 2), "editor.text");
  EXPECT_FALSE(view->HandleKey(Press(Key::Esc)));

  view->MarkMatches([](int, std::vector<std::pair<int, int>>& out) { out.push_back({0, 1}); });
  view->HandleKey(Type(U'x'));
  DrawOn(screen, *view);
  EXPECT_FALSE(view->MarkingMatches());
  EXPECT_EQ(KeyAt(screen, text, 2), "editor.text");
}

TEST_F(ViewDrawTest, SpanColoursKeepTheBackgroundOfTheirLine) {
  auto view = ViewOf("let a = 1\nlet b = 2", {0, 0, 24, 5}, goloPath);
  ASSERT_EQ(view->Language(), "golo");
  view->Buffer().SetCursor({1, 4});
  view->Buffer().Extend(&buffer::Buffer::MoveRight);  // selects "b"
  DrawOn(screen, *view);
  EXPECT_EQ(ColoursAt(screen, 2, 0), "syntax.keyword/editor.text");
  EXPECT_EQ(ColoursAt(screen, 10, 0), "syntax.number/editor.text");
  EXPECT_EQ(KeyAt(screen, 5, 0), "editor.text");
  // The cursor's line: colours on the current-line background, which fills the text area.
  EXPECT_EQ(ColoursAt(screen, 2, 1), "syntax.keyword/editor.currentline");
  EXPECT_EQ(KeyAt(screen, 6, 1), "editor.selection");
  EXPECT_EQ(KeyAt(screen, 5, 1), "editor.currentline");
  EXPECT_EQ(KeyAt(screen, 22, 1), "editor.currentline");
  EXPECT_EQ(KeyAt(screen, 0, 1), "editor.linenumber");
  EXPECT_EQ(KeyAt(screen, 1, 1), "editor.text");
}

// The places of the symbol under the cursor show on every line, the cursor's included, with
// the colours of the text kept, until the text changes.
TEST_F(ViewDrawTest, HighlightsShowUntilTheTextChanges) {
  auto view = ViewOf("let ab = ab + 1\nlet c = ab", {0, 0, 24, 5}, goloPath);
  view->Buffer().SetCursor({1, 8});
  view->SetHighlights({{{1, 8}, {1, 10}}, {{0, 4}, {0, 6}}, {{0, 9}, {0, 11}}});
  DrawOn(screen, *view);
  const int g = view->GutterWidth();
  EXPECT_EQ(ColoursAt(screen, g + 4, 0), "syntax.identifier/editor.highlight");
  EXPECT_EQ(ColoursAt(screen, g + 10, 0), "syntax.identifier/editor.highlight");
  EXPECT_EQ(ColoursAt(screen, g + 2, 0), "syntax.keyword/editor.text");
  EXPECT_EQ(KeyAt(screen, g + 6, 0), "editor.text");
  EXPECT_EQ(ColoursAt(screen, g + 9, 1), "syntax.identifier/editor.highlight");
  EXPECT_EQ(ColoursAt(screen, g + 4, 1), "syntax.identifier/editor.currentline");

  view->Buffer().SetCursor({0, 0});
  view->InsertText("x");
  EXPECT_TRUE(view->Highlights().empty());
  DrawOn(screen, *view);
  EXPECT_EQ(ColoursAt(screen, g + 5, 0), "syntax.identifier/editor.currentline");
}

// A first line that names an interpreter only counts once the application asks the view to
// pick its language again; then everything is coloured with the new one.
TEST_F(ViewDrawTest, RefreshSyntaxPicksTheLanguageFromTheFirstLineAgain) {
  auto view = ViewOf("plain\n# note", {0, 0, 24, 5});
  view->SetFocused(false);
  DrawOn(screen, *view);
  ASSERT_EQ(view->Language(), "");
  view->Buffer().ReplaceRange({0, 0}, {0, 5}, "#!/bin/sh");
  DrawOn(screen, *view);
  EXPECT_EQ(ColoursAt(screen, 2, 1), "editor.text/editor.text");

  view->RefreshSyntax();
  DrawOn(screen, *view);
  EXPECT_EQ(view->Language(), "bash");
  EXPECT_EQ(ColoursAt(screen, 2, 1), "syntax.comment/editor.text");
}

// Where a colourer's spans overlap the first one wins, a class the theme has no key for draws
// as an identifier, and a span reaching past the line's end stops there.
TEST_F(ViewDrawTest, OverlappingAndUnknownSpans) {
  auto scan = [](std::u32string_view, syntax::LineState carry, syntax::SpanList& spans) {
    spans.push_back({0, 4, syntax::ClassKeyword});
    spans.push_back({2, 6, syntax::ClassString});
    spans.push_back({6, 8, syntax::Class(200)});
    spans.push_back({9, 99, syntax::ClassNumber});
    return carry;
  };
  syntax::Register({"zz-editor-spans", {".zzspans"}, {}, {}, {}, {scan, {}}});
  auto view = ViewOf("abcdefghij", {0, 0, 24, 5}, "/nonexistent-dir/t.zzspans");
  ASSERT_EQ(view->Language(), "zz-editor-spans");
  view->SetFocused(false);
  DrawOn(screen, *view);
  const char* want[] = {"syntax.keyword",    "syntax.keyword",    "syntax.keyword", "syntax.keyword",
                        "syntax.string",     "syntax.string",     "syntax.identifier",
                        "syntax.identifier", "editor.currentline", "syntax.number"};
  for (int col = 0; col < 10; ++col) {
    EXPECT_EQ(ColoursAt(screen, 2 + col, 0), std::string(want[col]) + "/editor.currentline") << col;
  }
  EXPECT_EQ(KeyAt(screen, 12, 0), "editor.currentline");
}

TEST_F(ViewDrawTest, VerticalBarFollowsTheTopLine) {
  auto view = ViewOf(Lines(100), {0, 0, 20, 12});  // 11 text rows
  view->GoToLine(61);
  DrawOn(screen, *view);
  ASSERT_EQ(view->Top(), 50);
  // Thumb at 50 * (11 - 3) / (100 - 11) = 4 below the first track cell.
  std::u32string bar;
  for (int y = 0; y < 11; ++y) bar += screen.Row(y, 19, 1);
  EXPECT_EQ(bar, U"▲░░░░▓░░░░▼");
  EXPECT_EQ(KeyAt(screen, 19, 0), "scrollbar.thumb");
  EXPECT_EQ(KeyAt(screen, 19, 1), "scrollbar");
  EXPECT_EQ(KeyAt(screen, 19, 5), "scrollbar.thumb");
  EXPECT_EQ(screen.RowText(11, 0, 20), "◄▓" + Repeat("░", 17) + "►");
}

TEST_F(ViewDrawTest, HorizontalBarMeasuresOnlyTheLinesShown) {
  std::string text = std::string(40, 'a') + "\n" + Lines(30) + "\n" + std::string(400, 'b');
  auto view = ViewOf(text, {0, 0, 20, 6});  // gutter 3, text area 16 wide
  view->HandleKey(Press(Key::End));
  DrawOn(screen, *view);
  ASSERT_EQ(view->Left(), 25);
  // Total 40: the thumb goes to the end (25 * 17 / 24 clamps to 17); the 400-cell line below
  // the window would have put it at the start.
  EXPECT_EQ(screen.RowText(5, 0, 20), "◄" + Repeat("░", 17) + "▓►");
}

TEST_F(ViewDrawTest, ViewNarrowerThanItsGutterStillFillsAndDrawsBars) {
  MemoryScreen screen(10, 8);
  ui::Painter(screen).Fill({0, 0, 10, 8}, U'X', Style{});
  auto view = ViewOf(Lines(9), {1, 1, 3, 5});  // gutter 2, no text column
  view->Buffer().SetCursor({8, 1});
  view->ScrollTo(0);
  DrawOn(screen, *view);
  EXPECT_EQ(view->TextWidth(), 0);
  EXPECT_EQ(view->Top(), 0);  // the cursor is not brought into view
  EXPECT_EQ(screen.RowText(1, 1, 3), "1 ▲");
  EXPECT_EQ(screen.RowText(2, 1, 3), "2 ▓");
  EXPECT_EQ(screen.RowText(4, 1, 3), "4 ▼");
  EXPECT_EQ(screen.RowText(5, 1, 3), "◄▓►");
  EXPECT_EQ(screen.RowText(0, 0, 10), "XXXXXXXXXX");
  EXPECT_EQ(screen.RowText(1, 0, 5), "X1 ▲X");
  EXPECT_FALSE(screen.CursorVisible());
}

TEST_F(ViewDrawTest, UnfocusedViewShowsNoCursor) {
  auto view = ViewOf("abc", {0, 0, 20, 5});
  view->SetFocused(false);
  DrawOn(screen, *view);
  EXPECT_FALSE(screen.CursorVisible());
  EXPECT_EQ(KeyAt(screen, 2, 0), "editor.currentline");
}

TEST_F(ViewDrawTest, InvalidBytesShowAsReplacementCharacters) {
  auto view = ViewOf("a\xff" "b # c\xfe", {0, 0, 20, 5}, goloPath);
  view->SetFocused(false);
  DrawOn(screen, *view);
  EXPECT_EQ(screen.RowText(0, 2, 8), "a\uFFFDb # c\uFFFD");
  EXPECT_EQ(ColoursAt(screen, 9, 0), "syntax.comment/editor.currentline");
}

// Whatever the edits, wherever they fall and however many come between two frames, a view
// that has been drawing all along shows exactly what a new view of the same text shows.
TEST_F(ViewDrawTest, EditsOutsideTheWindowNeverLeaveStaleColours) {
  const std::string shapes[] = {
      "let x = 1 # note", "function f = |a| { return \"s\" + a }", "----", "doc text", "----",
      "let s = \"\"\"", "inside a long string", "\"\"\"", "var c = 'c'", "struct P = { x, y }",
  };
  std::mt19937 rng(11);
  std::string text;
  for (int i = 0; i < 300; ++i) text += shapes[rng() % std::size(shapes)] + "\n";
  const ui::Rect bounds{0, 0, 40, 14};
  auto view = ViewOf(text, bounds, goloPath);
  buffer::Buffer& buf = view->Buffer();

  const std::string inserts[] = {"----\n", "\"\"\"", "\n", "x", "# ", "'", "\"\"\"\n----\n"};
  MemoryScreen fresh(40, 14);
  for (int step = 0; step < 80; ++step) {
    int top = 150 + static_cast<int>(rng() % 100);
    int edits = step == 40 ? 1500 : 1 + static_cast<int>(rng() % 3);  // one burst past the change log
    for (int e = 0; e < edits; ++e) {
      int line = static_cast<int>(rng() % (rng() % 4 == 0 ? buf.LineCount() : top));
      switch (rng() % 5) {
        case 0:
        case 1: buf.ReplaceRange({line, 0}, {line, 0}, inserts[rng() % std::size(inserts)]); break;
        case 2: buf.ReplaceRange({line, 0}, {line + 1, 0}, ""); break;
        case 3: buf.Undo(); break;
        case 4: buf.Redo(); break;
      }
    }
    buf.SetCursor({top + 3, 0});
    view->ScrollTo(top);
    DrawOn(screen, *view);

    auto again = ViewOf(buf.Text(), bounds, goloPath);
    again->Buffer().SetCursor(buf.Cursor());
    again->ScrollTo(view->Top());
    DrawOn(fresh, *again);
    ASSERT_EQ(again->Top(), view->Top());
    ASSERT_EQ(FirstDifference(screen, fresh), "") << "step " << step << " top " << view->Top();
  }
}

}  // namespace
}  // namespace zg::editor
