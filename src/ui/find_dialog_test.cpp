// The replace and find-in-files dialogs and the question asked at each match.
#include <gtest/gtest.h>

#include "ui/files_dialog.hpp"
#include "ui/replace_dialog.hpp"
#include "ui/test_support.hpp"

namespace zg::ui {
namespace {

using namespace testing;

const Rect screen80{0, 0, 80, 25};

// Sends the characters to whichever control has the focus. In an input line that has just taken
// it, the first one replaces the selected text.
void typeInto(Dialog& d, std::u32string_view text) {
  for (char32_t c : text) d.HandleKey(Type(c));
}

TEST(SearchDialogs, ReplaceReadsItsFieldsAndOptions) {
  // Regex and the prompt start ticked, so one Space each turns them off, while Space turns case
  // sensitivity on; whole words is passed over and stays off.
  auto d = NewReplaceDialog("old", "", {.Regex = true}, true, screen80);
  EXPECT_EQ(d->Bounds(), (Rect{16, 5, 48, 15}));
  d->HandleKey(Press(Key::End));  // the prefilled text starts selected; End keeps it
  typeInto(*d, U"er");
  d->HandleKey(Press(Key::Tab));
  typeInto(*d, U"new");
  d->HandleKey(Press(Key::Tab));  // case sensitive
  d->HandleKey(Type(U' '));
  d->HandleKey(Press(Key::Tab));  // whole words
  d->HandleKey(Press(Key::Tab));  // regular expression
  d->HandleKey(Type(U' '));
  d->HandleKey(Press(Key::Tab));  // prompt on replace
  d->HandleKey(Type(U' '));
  EXPECT_EQ(d->Needle(), "older");
  EXPECT_EQ(d->Replacement(), "new");
  EXPECT_TRUE(d->Options().MatchCase);
  EXPECT_FALSE(d->Options().WholeWords);
  EXPECT_FALSE(d->Options().Regex);
  EXPECT_FALSE(d->Prompt());
  // The focus is still on the prompt box, so this ticks it again; Prompt() has to be checked
  // before.
  d->HandleKey(Press(Key::Enter));  // on a check box: toggles it, answers nothing
  EXPECT_EQ(d->Result(), ResultNone);
  d->HandleKey(Type(U'o', ModAlt));
  EXPECT_EQ(d->Result(), ResultOK);
}

// Find and Replace both answer ResultOK, so Replacing() is what tells them apart. Enter goes to
// the default button, which replaceDefault chooses, while the Alt letters work whichever is the
// default. The fields stay readable after the dialog has closed.
TEST(SearchDialogs, FilesDialogAnswersFindOrReplace) {
  struct Case {
    const char* name;
    bool replaceDefault;
    KeyEvent key;
    Result result;
    bool replacing;
  } cases[] = {
      {"Enter finds", false, Press(Key::Enter), ResultOK, false},
      {"Enter replaces from Replace in files", true, Press(Key::Enter), ResultOK, true},
      {"Alt-R replaces", false, Type(U'r', ModAlt), ResultOK, true},
      {"Alt-F finds", true, Type(U'f', ModAlt), ResultOK, false},
      {"Esc cancels", false, Press(Key::Esc), ResultCancel, false},
  };
  for (const auto& c : cases) {
    auto d = NewFilesDialog({"x", "y", "*.golo", {.WholeWords = true}}, c.replaceDefault, screen80);
    EXPECT_EQ(d->Title(), c.replaceDefault ? "Replace in files" : "Find in files") << c.name;
    d->HandleKey(c.key);
    EXPECT_EQ(d->Result(), c.result) << c.name;
    EXPECT_EQ(d->Replacing(), c.replacing) << c.name;
    EXPECT_EQ(d->Files(), "*.golo");
    EXPECT_TRUE(d->Options().WholeWords);
  }
}

TEST(SearchDialogs, PromptAnswersAndStaysClearOfTheMatch) {
  using A = ReplacePrompt::Answer;
  const std::pair<KeyEvent, A> answers[] = {{Press(Key::Enter), A::Yes},
                                            {Type(U'n', ModAlt), A::No},
                                            {Type(U'a', ModAlt), A::All},
                                            {Type(U'c', ModAlt), A::Cancel},
                                            {Press(Key::Esc), A::Cancel}};
  for (const auto& [key, want] : answers) {
    // The first answer finishes the prompt, so each key gets a new one.
    auto p = NewReplacePrompt(screen80, 3);
    p->HandleKey(key);
    EXPECT_TRUE(p->Done());
    EXPECT_EQ(p->Given(), want);
  }
  // The rows are spread from top to bottom, so the prompt has to find its place on either side of
  // the match. It must also stay within rows 1 to 23: Y + H is the row just below it.
  for (int row : {1, 5, 11, 12, 20, 24}) {
    Rect b = NewReplacePrompt(screen80, row)->Bounds();
    EXPECT_FALSE(b.Y <= row && row < b.Y + b.H) << "the prompt covers row " << row;
    EXPECT_GE(b.Y, 1);
    EXPECT_LE(b.Y + b.H, 24);
  }
}

}  // namespace
}  // namespace zg::ui
