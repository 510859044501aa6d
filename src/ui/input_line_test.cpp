/*
 * Feeds key and mouse events to an InputLine, then checks its text, cursor, selection and change
 * reports, and the cells it draws on an in-memory screen. KeyAt names the theme entry a cell was
 * drawn with, which tells focused, unfocused and selected cells apart. Lines with bounds start at
 * column 2 of row 1, and clicks use screen columns, so column 4 is cell 2 of the field. The tests
 * that click draw the line first, so the click meets a view already scrolled to the cursor.
 */
#include "ui/input_line.hpp"

#include <gtest/gtest.h>

#include "ui/test_support.hpp"

namespace zg::ui {
namespace {

using namespace testing;

// A focused line whose text is no longer selected, its cursor at the end.
std::shared_ptr<InputLine> focusedLine(std::string_view text, int width) {
  auto line = InputLine::NewInputLine(text);
  line->SetBounds({2, 1, width, 1});
  line->SetFocused(true);
  // Gaining the focus selects a prefilled text. End drops that selection; without it the first
  // typed rune would replace the whole text.
  line->HandleKey(Press(Key::End));
  return line;
}

TEST(InputLine, ViewFollowsTheCursor) {
  MemoryScreen screen(20, 3);
  auto line = focusedLine("abcdefghijklmnopqrstuvwxy", 10);
  line->Draw(Painter(screen), KeyedTheme());
  // The cursor after the last of 25 letters needs a cell of its own, leaving nine for text:
  // letters 16 to 24, with the cursor at column 2 + 9 = 11.
  EXPECT_EQ(screen.RowText(1, 2, 10), "qrstuvwxy ");
  EXPECT_EQ(screen.CursorX(), 11);
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(KeyAt(screen, 2, 1), "input.focused");
  // The field covers columns 2 to 11, so 12 is the first column it must leave alone.
  EXPECT_EQ(KeyAt(screen, 12, 1), "?") << "nothing past its width";

  line->HandleKey(Press(Key::Home));
  line->Draw(Painter(screen), KeyedTheme());
  EXPECT_EQ(screen.RowText(1, 2, 10), "abcdefghij");
  EXPECT_EQ(screen.CursorX(), 2);

  line->SetFocused(false);
  // The earlier focused draw left the cursor on. Hiding it by hand lets the check below prove that
  // an unfocused draw does not show it again.
  screen.HideCursor();
  line->Draw(Painter(screen), KeyedTheme());
  EXPECT_EQ(KeyAt(screen, 2, 1), "input");
  EXPECT_FALSE(screen.CursorVisible());
}

// Each case starts on a focused line: "ab" with the cursor at its end, or "tools.toml" as the
// focus leaves a prefilled text, selected, so that typing replaces it, Backspace and Del
// remove it, and movements keep it and move from its end.
TEST(InputLine, Editing) {
  struct Case {
    const char* name;
    bool selected;
    std::vector<KeyEvent> keys;
    std::string text;
    // Counted in characters, not bytes: after é goes in at 1 the cursor is 2, though é takes two
    // bytes in UTF-8.
    int cursor;
    // Calls to OnChange. A key that leaves the text as it was adds none, so two Backspaces on a
    // selection count once: the second finds an empty line.
    int changes;
  } cases[] = {
      {"type", false, {Type(U'c'), Type(U'D', ModShift)}, "abcD", 4, 2},
      {"insert in the middle", false, {Press(Key::Left), Type(U'é')}, "aéb", 2, 1},
      {"backspace at the start", false, {Press(Key::Home), Press(Key::Backspace)}, "ab", 0, 0},
      {"backspace", false, {Press(Key::Backspace)}, "a", 1, 1},
      {"backspace 127", false, {Press(Key::Left), Press(Key::Backspace2)}, "b", 0, 1},
      {"delete", false, {Press(Key::Home), Press(Key::Delete)}, "b", 0, 1},
      {"delete at the end", false, {Press(Key::Delete)}, "ab", 2, 0},
      {"ctrl-u", false, {Press(Key::CtrlU)}, "", 0, 1},
      {"ends", false, {Press(Key::Right), Press(Key::Home), Press(Key::Left), Press(Key::End)}, "ab", 2, 0},
      {"typing replaces the selection", true, {Type(U'x'), Type(U'y')}, "xy", 2, 2},
      {"backspace removes it", true, {Press(Key::Backspace), Press(Key::Backspace)}, "", 0, 1},
      {"del removes it", true, {Press(Key::Delete)}, "", 0, 1},
      {"right keeps it", true, {Press(Key::Right), Type(U'x')}, "tools.tomlx", 11, 1},
      {"end keeps it", true, {Press(Key::End), Press(Key::Backspace)}, "tools.tom", 9, 1},
      {"home keeps it", true, {Press(Key::Home), Type(U'x')}, "xtools.toml", 1, 1},
      {"left keeps it", true, {Press(Key::Left), Press(Key::Delete)}, "tools.tom", 9, 1},
  };
  for (const Case& c : cases) {
    auto line = c.selected ? InputLine::NewInputLine("tools.toml") : focusedLine("ab", 10);
    EXPECT_FALSE(line->Selected()) << c.name;
    if (c.selected) line->SetFocused(true);
    EXPECT_EQ(line->Selected(), c.selected) << c.name;
    int changes = 0;
    std::string reported;
    // Hooked up only after the focus is set, so the counter sees nothing but the case's own keys.
    line->OnChange = [&](const std::string& t) {
      ++changes;
      reported = t;
    };
    // Editing keys are taken even when they have no effect, such as Delete at the end.
    for (const KeyEvent& k : c.keys) EXPECT_TRUE(line->HandleKey(k)) << c.name;
    EXPECT_EQ(line->Text(), c.text) << c.name;
    EXPECT_EQ(line->Cursor(), c.cursor) << c.name;
    EXPECT_EQ(changes, c.changes) << c.name;
    if (changes > 0) {
      EXPECT_EQ(reported, c.text) << c.name;
    }
    EXPECT_FALSE(line->Selected()) << c.name;
  }
}

TEST(InputLine, TheSelectionShowsWhileFocusedAndAClickEndsIt) {
  MemoryScreen screen(20, 3);
  auto line = InputLine::NewInputLine("abc");
  line->SetBounds({2, 1, 10, 1});
  line->SetFocused(true);
  line->Draw(Painter(screen), KeyedTheme());
  EXPECT_EQ(KeyAt(screen, 2, 1), "input.selection");
  EXPECT_EQ(KeyAt(screen, 5, 1), "input.focused") << "only the text is marked";
  // Selecting puts the cursor at the text's end: column 2 + 3.
  EXPECT_EQ(screen.CursorX(), 5);

  EXPECT_TRUE(line->HandleMouse(Click(3, 1)));
  EXPECT_FALSE(line->Selected());
  EXPECT_EQ(line->Cursor(), 1);
  line->Draw(Painter(screen), KeyedTheme());
  EXPECT_EQ(KeyAt(screen, 2, 1), "input.focused");

  line->SetFocused(false);
  EXPECT_FALSE(line->Selected());
  line->SetFocused(true);
  EXPECT_TRUE(line->Selected()) << "coming back selects it again";
  line->SetText("");
  // The line is focused already; focusing it again must not mark an empty text as selected.
  line->SetFocused(true);
  EXPECT_FALSE(line->Selected()) << "an empty line has nothing to select";
}

TEST(InputLine, LeavesOtherKeysToTheDialog) {
  auto line = focusedLine("ab", 10);
  // A false return leaves the key to the caller. Letters with Ctrl or Alt are refused too, while
  // Shift still types, as the "type" case shows.
  for (KeyEvent k : {Press(Key::Enter), Press(Key::Tab), Press(Key::Esc), Press(Key::Up),
                     Type(U'a', ModCtrl), Type(U'x', ModAlt), Press(Key::F2)}) {
    EXPECT_FALSE(line->HandleKey(k));
  }
  line->SetFocused(false);
  EXPECT_FALSE(line->HandleKey(Type(U'z')));
  EXPECT_EQ(line->Text(), "ab");
}

TEST(InputLine, WideCharactersScrollAndTakeClicksByCells) {
  MemoryScreen screen(20, 3);
  auto line = focusedLine("日本語テキスト", 6);
  line->Draw(Painter(screen), KeyedTheme());
  // Seven characters of two cells each. With one cell kept for the cursor, five remain, which hold
  // two whole characters, so the view starts at character 5.
  EXPECT_EQ(screen.RowText(1, 2, 6), "スト  ");
  EXPECT_EQ(screen.CursorX(), 2 + 4);
  EXPECT_TRUE(line->HandleMouse(Click(2 + 1, 1)));
  EXPECT_EQ(line->Cursor(), 5) << "the right half of ス lands before it";
  // Cell 2 is the left half of ト, character 6.
  EXPECT_TRUE(line->HandleMouse(Click(2 + 2, 1)));
  EXPECT_EQ(line->Cursor(), 6);
  line->HandleKey(Press(Key::Home));
  line->Draw(Painter(screen), KeyedTheme());
  EXPECT_EQ(screen.RowText(1, 2, 6), "日本語");
  EXPECT_EQ(screen.CursorX(), 2);
}

TEST(InputLine, ClickPlacesTheCursor) {
  MemoryScreen screen(20, 3);
  auto line = focusedLine("abcdefghijklmnopqrstuvwxy", 10);
  line->Draw(Painter(screen), KeyedTheme());  // offset 16
  // Cell 4 - 2 = 2 plus the offset 16 gives 18.
  EXPECT_TRUE(line->HandleMouse(Click(4, 1)));
  EXPECT_EQ(line->Cursor(), 18);
  EXPECT_TRUE(line->HandleMouse(Click(11, 1)));
  EXPECT_EQ(line->Cursor(), 25) << "at most the text's length";
  // The wheel event is taken but is no click: at column 3 a click would have moved the cursor to
  // 17.
  EXPECT_TRUE(line->HandleMouse({3, 1, WheelDown, ModNone}));
  EXPECT_EQ(line->Cursor(), 25);
  EXPECT_FALSE(line->HandleMouse(Click(12, 1)));
}

TEST(InputLine, SetTextAndBytesThatAreNotUTF8) {
  auto line = focusedLine("x", 10);
  int changes = 0;
  line->OnChange = [&](const std::string&) { ++changes; };
  // The literal is split because b is a hex digit and would otherwise become part of the \xff
  // escape.
  line->SetText("a\xff" "b");
  EXPECT_EQ(changes, 1);
  // The invalid byte counts as one character, and SetText leaves the cursor at the end.
  EXPECT_EQ(line->Cursor(), 3);
  line->HandleKey(Type(U'c'));
  EXPECT_EQ(line->Text(), "a\xff" "bc") << "the stray byte survives editing";

  MemoryScreen screen(20, 3);
  line->Draw(Painter(screen), KeyedTheme());
  EXPECT_EQ(screen.RowText(1, 2, 4), "a\uFFFDbc");
}

}  // namespace
}  // namespace zg::ui
