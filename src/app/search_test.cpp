// Find with options, replace, find and replace in files, and stepping through results and the
// places a tool's output names.

#include "app/test_support.hpp"
#include "ui/files_dialog.hpp"
#include "ui/find_dialog.hpp"
#include "ui/replace_dialog.hpp"

namespace zg::app {
namespace {

using buffer::Position;
using buffer::Range;
using testing::AppFixture;

// Drives the whole application through its dialogs and keys. An ASSERT in a helper returns from
// that helper alone, so after one fails the test goes on and its later checks may fail as well.
class Search : public AppFixture {
 protected:
  // Answers the find dialog: the text, and the options' boxes as given.
  void find(const std::string& needle, ui::FindOptions o = {}) {
    app_->Find();
    auto d = std::dynamic_pointer_cast<ui::FindDialog>(app_->topModal());
    ASSERT_TRUE(d);
    d->NeedleInput()->SetText(needle);
    // The option boxes are controls 2 to 4 here and 4 to 6 in the replace dialog, followed there
    // by the prompt's box at 7.
    setBoxes(*d, o, 2);
    key(Key::Enter);
    run();
  }
  void replace(const std::string& needle, const std::string& with, ui::FindOptions o, bool prompt) {
    key(Key::CtrlBackslash);
    run();
    auto d = std::dynamic_pointer_cast<ui::ReplaceDialog>(app_->topModal());
    ASSERT_TRUE(d);
    d->NeedleInput()->SetText(needle);
    d->ReplacementInput()->SetText(with);
    setBoxes(*d, o, 4);
    auto promptBox = std::dynamic_pointer_cast<ui::CheckBox>(d->Controls()[7]);
    promptBox->SetChecked(prompt);
    d->SetFocus(1);
    key(Key::Enter);
    run();
  }
  // Giving with, even as an empty text, asks for the replacing dialog. Results reach the pane
  // through the loop, so the loop is turned until the search has ended.
  void inFiles(const std::string& needle, const std::string& files = "", std::optional<std::string> with = {}) {
    app_->results().FindInFiles(with.has_value());
    auto d = std::dynamic_pointer_cast<ui::FilesDialog>(app_->topModal());
    ASSERT_TRUE(d);
    d->NeedleInput()->SetText(needle);
    d->ReplacementInput()->SetText(with.value_or(""));
    d->FilesInput()->SetText(files);
    key(Key::Enter);
    ASSERT_TRUE(turnUntil([&] {
      auto pane = app_->results().Pane();
      return pane && !pane->Searching();
    }));
  }
  // The three boxes must follow one another from first, in the order case, whole words, regular
  // expression.
  static void setBoxes(ui::Dialog& d, const ui::FindOptions& o, std::size_t first) {
    const bool want[] = {o.MatchCase, o.WholeWords, o.Regex};
    for (std::size_t i = 0; i < 3; ++i) std::dynamic_pointer_cast<ui::CheckBox>(d.Controls()[first + i])->SetChecked(want[i]);
  }
  std::optional<Range> selection() { return view()->Buffer().Selection(); }
  std::string message() { return app_->status().Message(); }
  // The style key of a cell, among those the editor draws text with.
  std::string styleAt(int x, int y) {
    Cell c = screen_->GetCell(x, y);
    for (const char* k : {"editor.match", "editor.selection", "editor.currentline", "editor.text"}) {
      if (app_->theme().Style(k) == c.style) return k;
    }
    return "other";
  }
  void answer(ui::ReplacePrompt::Answer a) {
    const std::pair<ui::ReplacePrompt::Answer, char32_t> keys[] = {
        {ui::ReplacePrompt::Answer::Yes, U'y'}, {ui::ReplacePrompt::Answer::No, U'n'},
        {ui::ReplacePrompt::Answer::All, U'a'}, {ui::ReplacePrompt::Answer::Cancel, U'c'}};
    ASSERT_TRUE(std::dynamic_pointer_cast<ui::ReplacePrompt>(app_->topModal())) << modalTitle();
    for (auto [given, c] : keys) {
      if (given == a) altKey(c);
    }
    run();
  }
};

TEST_F(Search, WholeWordsAndRegularExpressions) {
  write("f.golo", "let idx = id\nid2 = x_id + id\n");
  app_->Open(path("f.golo"));
  find("id", {.MatchCase = true, .WholeWords = true});
  // idx at column 4 starts with id but goes on, so the first whole word is at 10.
  EXPECT_EQ(selection(), (Range{{0, 10}, {0, 12}}));
  key(Key::F7);
  run();
  // id2 and x_id are passed over as well: digits and underscores belong to words.
  EXPECT_EQ(selection(), (Range{{1, 13}, {1, 15}}));
  find("x_\\w+|i(d)x", {.Regex = true});
  // x_id on the second line lies before the cursor, so the search goes round to idx at columns 4
  // to 7, the pattern's second branch.
  EXPECT_EQ(selection(), (Range{{0, 4}, {0, 7}})) << "wrapped round to the first";
  find("(unclosed", {.Regex = true});
  EXPECT_EQ(message(), "Not a regular expression: missing ): (unclosed");
  EXPECT_EQ(selection(), (Range{{0, 4}, {0, 7}})) << "nothing else happens";
}

TEST_F(Search, FindPreviousFromASelectedMatchMovesToThePreviousOne) {
  write("p.golo", "ab ab\nab\n");
  app_->Open(path("p.golo"));
  view()->Buffer().SetCursor({1, 2});
  find("ab");
  EXPECT_EQ(selection(), (Range{{0, 0}, {0, 2}}));
  key(Key::F7);
  run();
  EXPECT_EQ(selection(), (Range{{0, 3}, {0, 5}}));
  // From the selected match at (0, 3): back to the first, round to the last line, and back again.
  // Searching back from the selection's end would find the selected match itself.
  const Range back[] = {{{0, 0}, {0, 2}}, {{1, 0}, {1, 2}}, {{0, 3}, {0, 5}}};
  for (const Range& want : back) {
    key(Key::F7, ModShift);
    run();
    EXPECT_EQ(selection(), want);
  }
}

TEST_F(Search, MatchesAreMarkedUntilEsc) {
  write("m.golo", "one two one\nthree one\n");
  app_->Open(path("m.golo"));
  find("one");  // from the cursor at the start: the match there is passed over
  run();
  const int text = view()->GutterWidth() + 1;  // the window's frame is one cell
  const int row = app_->desktop().Active()->Bounds().Y + 1;
  // On the first line, column 8 is the selected second "one", column 1 lies in the other match,
  // and column 4 in "two", which does not match and so shows the current line's style.
  EXPECT_EQ(styleAt(text + 8, row), "editor.selection");
  EXPECT_EQ(styleAt(text + 1, row), "editor.match");
  EXPECT_EQ(styleAt(text + 6, row + 1), "editor.match");
  EXPECT_EQ(styleAt(text + 4, row), "editor.currentline");
  key(Key::Esc);
  run();
  // Looked at on the second line because the cursor's line would show its own style instead.
  EXPECT_EQ(styleAt(text + 6, row + 1), "editor.text");
}

TEST_F(Search, ReplaceAllIsOneUndoStep) {
  write("r.golo", "a=1 b=2\nc=3\n");
  app_->Open(path("r.golo"));
  // Both ways of naming a group are used: for a=1, \2 gives 1 and $1 gives a, so the text becomes
  // 1:a.
  replace("(\\w)=(\\d)", "\\2:$1", {.Regex = true}, false);
  EXPECT_EQ(view()->Buffer().Text(), "1:a 2:b\n3:c\n");
  EXPECT_EQ(message(), "Replaced 3 matches");
  key(Key::CtrlZ);
  run();
  EXPECT_EQ(view()->Buffer().Text(), "a=1 b=2\nc=3\n");
  replace("zzz", "y", {}, false);
  EXPECT_EQ(message(), "\"zzz\" not found");
}

// The matches are asked about in the order x2, x3, x4, x1; Yes to all but x3 makes three
// replacements.
TEST_F(Search, ReplaceWithPromptsGoesRoundFromTheCursorOnce) {
  write("q.golo", "x1 x2\nx3 x4\n");
  app_->Open(path("q.golo"));
  view()->Buffer().SetCursor({0, 3});
  replace("x", "y", {}, true);
  EXPECT_EQ(selection(), (Range{{0, 3}, {0, 4}})) << "the first match after the cursor is shown";
  answer(ui::ReplacePrompt::Answer::Yes);
  EXPECT_EQ(selection(), (Range{{1, 0}, {1, 1}}));
  answer(ui::ReplacePrompt::Answer::No);
  answer(ui::ReplacePrompt::Answer::Yes);  // x4
  EXPECT_EQ(selection(), (Range{{0, 0}, {0, 1}})) << "round to the start";
  answer(ui::ReplacePrompt::Answer::Yes);
  EXPECT_EQ(app_->modalCount(), 0u) << "the round ends where it began";
  EXPECT_EQ(view()->Buffer().Text(), "y1 y2\nx3 y4\n");
  EXPECT_EQ(message(), "Replaced 3 matches");
  key(Key::CtrlZ);
  run();
  EXPECT_EQ(view()->Buffer().Text(), "x1 x2\nx3 x4\n");

  // No keeps x1, then All takes the x from the other three without asking, the replacement being
  // empty.
  view()->Buffer().SetCursor({0, 0});
  replace("x", "", {}, true);
  answer(ui::ReplacePrompt::Answer::No);
  answer(ui::ReplacePrompt::Answer::All);
  EXPECT_EQ(app_->modalCount(), 0u);
  EXPECT_EQ(view()->Buffer().Text(), "x1 2\n3 4\n");
  view()->Buffer().SetCursor({0, 0});
  replace("x", "z", {}, true);
  answer(ui::ReplacePrompt::Answer::Cancel);
  EXPECT_EQ(app_->modalCount(), 0u);
  EXPECT_EQ(message(), "Replaced 0 matches");
  EXPECT_EQ(view()->Buffer().Text(), "x1 2\n3 4\n");
}

// The saved b.md has two matches and its unsaved text one, so a total of 2 in 2 files shows that
// the edited text was searched; c.txt falls outside the file patterns.
TEST_F(Search, FindInFilesListsMatchesOfUnsavedTextAndOpensThem) {
  write("a.golo", "let target = 1\n");
  write("b.md", "no\n\ntarget here, target\n");
  write("c.txt", "target\n");
  app_->Open(path("b.md"));
  view()->Buffer().SetText("edited: target\n");  // unsaved: searched instead of the file
  inFiles("target", "*.golo;*.md");
  auto pane = app_->results().Pane();
  EXPECT_EQ(title(), "Search \"target\": 2 matches in 2 files");
  // Two file rows and a match row under each; without replacing there is no apply row.
  ASSERT_EQ(pane->View().RowCount(), 4);
  EXPECT_EQ(pane->View().RowText(0), "a.golo (1)");
  EXPECT_EQ(pane->View().RowText(1), "  a.golo:1:5: ");
  EXPECT_EQ(pane->View().RowText(3), "  b.md:1:9: ");
  EXPECT_TRUE(screenHas("a.golo:1:5: let target = 1"));
  key(Key::Down);
  key(Key::Enter);
  run();
  EXPECT_EQ(title(), "a.golo");
  EXPECT_EQ(selection(), (Range{{0, 4}, {0, 10}}));
  EXPECT_TRUE(pane->Window()) << "the results window stays";
  // Steps from the selected row, past b.md's own row, to its match; the comma below goes back.
  altKey(U'.');
  run();
  EXPECT_EQ(title(), "b.md *");
  EXPECT_EQ(selection(), (Range{{0, 8}, {0, 14}}));
  altKey(U',');
  run();
  EXPECT_EQ(title(), "a.golo");
}

TEST_F(Search, ReplaceInFilesAppliesTheCheckedAndSkipsFilesChangedSince) {
  write("a.txt", "one x x\n");
  write("b.txt", "x\n");
  write("c.txt", "x two\n");
  app_->Open(path("c.txt"));
  inFiles("x", "", "y");
  auto pane = app_->results().Pane();
  EXPECT_EQ(title(), "Replace \"x\": 4 matches in 3 files");
  auto& v = pane->View();
  // Row 0 applies; a.txt is row 1 with its matches at 2 and 3, hence the three steps down below.
  EXPECT_EQ(v.RowText(0), "▶ Apply the checked replacements");
  EXPECT_TRUE(screenHas("a.txt:1:5: one x→y x"));
  // Uncheck a.txt's second match.
  key(Key::Down);
  key(Key::Down);
  key(Key::Down);
  type(U" ");
  run();
  EXPECT_EQ(v.RowText(1), "[-] a.txt (2)");
  // Changes the file on disk after the search, so its stamp no longer matches and it is skipped
  // though still checked.
  write("b.txt", "x changed\n");
  key(Key::Home);
  key(Key::Enter);
  run();
  EXPECT_EQ(modalTitle(), "Replace in files");
  key(Key::Enter);  // yes
  run();
  EXPECT_EQ(read("a.txt"), "one y x\n");
  EXPECT_EQ(read("b.txt"), "x changed\n");
  EXPECT_EQ(read("c.txt"), "x two\n") << "the open document changes in memory";
  // One match in a.txt and one in c.txt: the unchecked one and b.txt's do not count.
  EXPECT_TRUE(screenHas("Replaced 2 matches in 2 files."));
  EXPECT_TRUE(screenHas("Changed since the search, left alone:"));
  EXPECT_TRUE(screenHas("b.txt"));
  key(Key::Enter);
  run();
  app_->desktop().Focus(app_->windowFor(path("c.txt")));
  EXPECT_EQ(view()->Buffer().Text(), "y two\n");
  key(Key::CtrlZ);
  run();
  EXPECT_EQ(view()->Buffer().Text(), "x two\n");
}

TEST_F(Search, ToolOutputPlacesAreGoneToAndSteppedThrough) {
  write("src/m.golo", "one\ntwo\nthree\n");
  tools::Tool t{"~B~uild", "echo 'src/m.golo:3:2: error: no'; echo noise; echo \"$PWD/src/m.golo:2: warning\"", "", "Golo"};
  app_->tools().Run(t);
  ASSERT_TRUE(turnUntil([&] { return modalTitle().ends_with("— ok"); }));
  key(Key::Home);
  key(Key::Enter);  // on the first line: a place
  run();
  EXPECT_EQ(app_->modalCount(), 0u);
  EXPECT_EQ(title(), "m.golo");
  // Places count from 1 and the cursor from 0: 3:2 becomes (2, 1).
  EXPECT_EQ(view()->Cursor(), (Position{2, 1}));
  altKey(U'.');
  run();
  // Going to the place from the dialog did not move the stepping on, so the first step lands on
  // the same place.
  EXPECT_EQ(view()->Cursor(), (Position{2, 1}));
  altKey(U'.');
  run();
  EXPECT_EQ(view()->Cursor(), (Position{1, 0}));
  altKey(U'.');
  run();
  EXPECT_EQ(view()->Cursor(), (Position{2, 1})) << "round to the first";

  // Output opened in an editor: Enter on a line that names a place goes there.
  app_->tools().Run({"~E~d", "echo 'src/m.golo:2:3: here'", "editor", "Golo"});
  ASSERT_TRUE(turnUntil([&] { return modalTitle().ends_with("— ok"); }));
  key(Key::Tab);  // to Close
  key(Key::Enter);
  run();
  // The output's document is titled with the command; its first line names 2:3, which is (1, 2).
  ASSERT_EQ(title(), "echo 'src/m.golo:2:3: here'");
  key(Key::Enter);
  run();
  EXPECT_EQ(title(), "m.golo");
  EXPECT_EQ(view()->Cursor(), (Position{1, 2}));
}

}  // namespace
}  // namespace zg::app
