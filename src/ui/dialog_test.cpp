/*
 * Tests how a dialog shares keys, clicks and focus among its controls, and how it draws them. The
 * fixture builds one dialog with controls of several kinds, and its two buttons append their names
 * to pressed, so a test reads there what was pressed and in which order. Key and mouse events go
 * straight into the dialog; drawing goes to a MemoryScreen, where text and theme keys are checked.
 * Two tests make dialogs of their own.
 */
#include "ui/dialog.hpp"

#include <gtest/gtest.h>

#include "ui/button.hpp"
#include "ui/check_box.hpp"
#include "ui/input_line.hpp"
#include "ui/label.hpp"
#include "ui/list_box.hpp"
#include "ui/test_support.hpp"

namespace zg::ui {
namespace {

using namespace testing;

// The frame characters take several bytes in UTF-8, so the string constructor that repeats one
// char will not do.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A dialog at (5, 3), 40 × 10: label, input, check box, list, OK (default) and Cancel.
class DialogTest : public ::testing::Test {
 protected:
  DialogTest() {
    // Layout comes first because AddAt counts from the box's corner. The order of adding gives the
    // indices the tests use: 0 label, 1 input, 2 check box, 3 list, 4 OK, 5 Cancel.
    dialog->Layout(5, 3, 40, 10);
    label = dialog->AddAt(Label::NewLabel("Name:"), 2, 1, 20);
    input = dialog->AddAt(InputLine::NewInputLine("abc"), 2, 2, 20);
    check = dialog->AddAt(CheckBox::NewCheckBox("~C~ase", false), 2, 4, 20);
    list = dialog->AddAt(ListBox::NewListBox({"a", "b", "c", "d"}), 2, 5, 20, 3);
    ok = dialog->AddAt(Button::NewButton("~O~K", note("ok")), 2, 8, 6);
    ok->Default = true;
    cancel = dialog->AddAt(Button::NewButton("~C~ancel", note("cancel")), 12, 8, 10);
  }
  std::function<void()> note(std::string name) {
    return [this, name] { pressed.push_back(name); };
  }
  int focusIndex() const { return dialog->FocusIndex(); }

  std::shared_ptr<Dialog> dialog = Dialog::NewDialog("Title");
  std::shared_ptr<Label> label;
  std::shared_ptr<InputLine> input;
  std::shared_ptr<CheckBox> check;
  std::shared_ptr<ListBox> list;
  std::shared_ptr<Button> ok, cancel;
  std::vector<std::string> pressed;
};

TEST(DialogLabelsOnly, NothingTakesTheFocusAndEscCancels) {
  auto d = Dialog::NewDialog("Note");
  d->Layout(0, 0, 30, 6);
  d->AddAt(Label::NewLabel("one"), 2, 1, 20);
  d->AddAt(Label::NewLabel("two"), 2, 2, 20);
  EXPECT_EQ(d->Focused(), nullptr);
  // Labels cannot take the focus and there is no default button, so these keys are swallowed
  // without effect.
  for (Key k : {Key::Tab, Key::Backtab, Key::Enter, Key::Down}) {
    EXPECT_TRUE(d->HandleKey(KeyEvent::Of(k)));
    EXPECT_EQ(d->Focused(), nullptr);
    EXPECT_FALSE(d->Done());
  }
  EXPECT_TRUE(d->HandleKey(Press(Key::Esc)));
  EXPECT_EQ(d->Result(), ResultCancel);
}

TEST_F(DialogTest, FocusStartsOnTheFirstControlThatCanTakeIt) {
  EXPECT_EQ(dialog->Focused(), input);
  EXPECT_TRUE(input->Focused());
  EXPECT_FALSE(label->Focused());
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonUnlessTheFocusedControlTakesIt) {
  EXPECT_TRUE(dialog->HandleKey(Press(Key::Enter)));
  EXPECT_EQ(pressed, (std::vector<std::string>{"ok"}));
  EXPECT_EQ(dialog->Focused(), input) << "pressing the default does not move the focus";

  // On a button, Enter is that button's own, so Cancel is pressed and not the default OK.
  dialog->SetFocus(5);
  dialog->HandleKey(Press(Key::Enter));
  EXPECT_EQ(pressed.back(), "cancel");

  // The check box takes Enter to toggle itself, and the count of presses stays at two.
  dialog->SetFocus(2);
  dialog->HandleKey(Press(Key::Enter));
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(pressed.size(), 2u);
}

TEST_F(DialogTest, AltLettersPressButtonsOnly) {
  // The check box has the hot letter C as well and comes earlier, yet the search looks at buttons.
  EXPECT_TRUE(dialog->HandleKey(Type(U'C', ModAlt)));
  EXPECT_EQ(pressed, (std::vector<std::string>{"cancel"}));
  EXPECT_EQ(dialog->Focused(), cancel);
  EXPECT_FALSE(check->Checked()) << "check boxes are not searched";

  // No button has q: the key is still swallowed, and neither focus nor presses change.
  EXPECT_TRUE(dialog->HandleKey(Type(U'q', ModAlt)));
  EXPECT_EQ(pressed.size(), 1u);
  EXPECT_EQ(dialog->Focused(), cancel);
  EXPECT_FALSE(dialog->Done());
}

TEST_F(DialogTest, TabAndArrowsMoveTheFocusButAListKeepsItsArrows) {
  // From the input at 1, six Tabs pass 5 and wrap round, stepping over the label at 0.
  std::vector<int> order;
  for (int i = 0; i < 6; ++i) {
    dialog->HandleKey(Press(Key::Tab));
    order.push_back(focusIndex());
  }
  EXPECT_EQ(order, (std::vector<int>{2, 3, 4, 5, 1, 2})) << "the label is skipped";
  dialog->HandleKey(Press(Key::Backtab));
  EXPECT_EQ(focusIndex(), 1);
  dialog->HandleKey(Press(Key::Tab, ModShift));
  EXPECT_EQ(focusIndex(), 5);

  dialog->HandleKey(Press(Key::Up));
  EXPECT_EQ(focusIndex(), 4);
  dialog->HandleKey(Press(Key::Up));
  EXPECT_EQ(focusIndex(), 3);
  // Already at its first row, the list still takes the key instead of letting the focus leave.
  dialog->HandleKey(Press(Key::Up));
  EXPECT_EQ(focusIndex(), 3) << "the list keeps Up";
  dialog->HandleKey(Press(Key::Down));
  EXPECT_EQ(focusIndex(), 3);
  EXPECT_EQ(list->Selected(), 1);

  dialog->SetFocus(2);
  dialog->HandleKey(Press(Key::Up));
  EXPECT_EQ(focusIndex(), 1);
  dialog->HandleKey(Press(Key::Down));
  EXPECT_EQ(focusIndex(), 2);
  dialog->SetFocus(0);
  EXPECT_EQ(focusIndex(), 2) << "a label cannot be focused";
}

TEST_F(DialogTest, OnKeySeesEveryKeyFirst) {
  std::vector<KeyEvent> seen;
  dialog->OnKey = [&](const KeyEvent& k) {
    seen.push_back(k);
    // Taken here, Esc does not get to close the dialog; other keys go on.
    return k.Is(Key::Esc);
  };
  dialog->HandleKey(Press(Key::Esc));
  EXPECT_FALSE(dialog->Done());
  dialog->HandleKey(Type(U'x'));
  EXPECT_EQ(input->Text(), "x") << "the key went on to the input, replacing its selected text";
  EXPECT_EQ(seen.size(), 2u);
}

// The dialog starts at (5, 3), so its row 8 is screen row 11: OK covers columns 7 to 12 and Cancel
// 17 to 26.
TEST_F(DialogTest, Mouse) {
  dialog->HandleMouse(Click(8, 4));  // the label
  EXPECT_EQ(dialog->Focused(), input);
  EXPECT_TRUE(dialog->HandleMouse(Click(30, 6)));  // over no control
  EXPECT_EQ(dialog->Focused(), input);

  dialog->HandleMouse(Hover(8, 11));  // OK: no press, no focus
  EXPECT_EQ(dialog->Focused(), input);
  EXPECT_TRUE(pressed.empty());
  EXPECT_TRUE(dialog->HandleMouse(Click(18, 11)));  // Cancel
  EXPECT_EQ(dialog->Focused(), cancel);
  EXPECT_EQ(pressed, (std::vector<std::string>{"cancel"}));

  dialog->HandleMouse(Click(8, 7));  // the check box
  EXPECT_EQ(dialog->Focused(), check);
  EXPECT_TRUE(check->Checked());

  // A click whose pointer jitters by a cell acts once.
  dialog->HandleMouse(Drag(9, 7));
  EXPECT_TRUE(check->Checked());
  dialog->HandleMouse(Click(18, 11));
  dialog->HandleMouse(Drag(19, 11));
  EXPECT_EQ(pressed, (std::vector<std::string>{"cancel", "cancel"}));
}

TEST_F(DialogTest, MoveToAndCenterInCarryTheControls) {
  // A shift by -5 and -3, which takes the input from (7, 5) to (2, 2).
  dialog->MoveTo(0, 0);
  EXPECT_EQ(dialog->Bounds(), (Rect{0, 0, 40, 10}));
  EXPECT_EQ(input->Bounds(), (Rect{2, 2, 20, 1}));
  EXPECT_EQ(list->Bounds(), (Rect{2, 5, 20, 3}));
  dialog->CenterIn({0, 0, 80, 25});
  EXPECT_EQ(dialog->Bounds(), (Rect{20, 7, 40, 10}));
  EXPECT_EQ(cancel->Bounds(), (Rect{32, 15, 10, 1}));
  // Half of 30 - 40 is -5, and half of 5 - 10 is rounded towards zero to -2.
  dialog->CenterIn({0, 0, 30, 5});  // larger than the screen: the corner goes off it
  EXPECT_EQ(dialog->Bounds(), (Rect{-5, -2, 40, 10}));
  EXPECT_EQ(ok->Bounds(), (Rect{-3, 6, 6, 1}));
}

TEST_F(DialogTest, Draws) {
  MemoryScreen screen(60, 20);
  dialog->Draw(Painter(screen), KeyedTheme());
  // The title with its spaces is 7 wide and starts at (40 - 7) / 2 = 16, leaving 15 line cells on
  // its left and 16 on its right.
  EXPECT_EQ(screen.RowText(3, 5, 40), "╔" + repeat("═", 15) + " Title " + repeat("═", 16) + "╗");
  EXPECT_EQ(KeyAt(screen, 21, 3), "dialog.title");
  EXPECT_EQ(KeyAt(screen, 5, 3), "dialog.frame");
  EXPECT_EQ(screen.RowText(12, 5, 40), "╚" + repeat("═", 38) + "╝");
  EXPECT_EQ(KeyAt(screen, 6, 4), "dialog.body");
  EXPECT_EQ(screen.RowText(4, 7, 5), "Name:");
  EXPECT_EQ(KeyAt(screen, 7, 4), "dialog.label");
  EXPECT_EQ(screen.RowText(11, 7, 20), "► OK        Cancel  ");
  EXPECT_EQ(KeyAt(screen, 9, 11), "button.shortcut");
  EXPECT_EQ(KeyAt(screen, 17, 11), "button");
  EXPECT_EQ(screen.RowText(7, 7, 9), "[ ] Case ");
  // The box ends at column 44 and row 12, so these two cells lie just outside it. The shadow
  // starts a row below the top, which leaves (45, 3) untouched.
  EXPECT_EQ(KeyAt(screen, 45, 4), "shadow");
  EXPECT_EQ(KeyAt(screen, 7, 13), "shadow");
  EXPECT_EQ(KeyAt(screen, 45, 3), "?");
  EXPECT_TRUE(screen.CursorVisible());
  // The input starts at column 7 and the cursor stands behind the three letters of abc.
  EXPECT_EQ(screen.CursorX(), 10);
  EXPECT_EQ(screen.CursorY(), 5);
}

TEST_F(DialogTest, FocusedControlsDrawTheirFocusedLook) {
  MemoryScreen screen(60, 20);
  dialog->SetFocus(2);
  dialog->HandleKey(Type(U' '));
  dialog->Draw(Painter(screen), KeyedTheme());
  EXPECT_EQ(screen.RowText(7, 7, 9), "[×] Case ");
  EXPECT_EQ(KeyAt(screen, 7, 7), "checkbox.focused");
  EXPECT_EQ(KeyAt(screen, 11, 7), "checkbox.focused") << "no hot letter in a check box";
  EXPECT_EQ(KeyAt(screen, 7, 5), "input");
  EXPECT_FALSE(screen.CursorVisible()) << "only a focused input shows the cursor";

  dialog->SetFocus(5);
  dialog->Draw(Painter(screen), KeyedTheme());
  EXPECT_EQ(screen.RowText(11, 17, 10), "► Cancel  ");
  EXPECT_EQ(KeyAt(screen, 17, 11), "button.focused");
  EXPECT_EQ(KeyAt(screen, 19, 11), "button.shortcut");
  EXPECT_EQ(screen.RowText(11, 7, 1), " ") << "Enter presses Cancel now, so only Cancel is marked";

  dialog->SetFocus(2);
  dialog->Draw(Painter(screen), KeyedTheme());
  EXPECT_EQ(screen.RowText(11, 7, 20), "► OK        Cancel  ") << "off the buttons the default is marked again";
}

// Left and Right go from button to button, round the buttons only; in an input line they are
// the line's, and on other controls they do nothing.
TEST_F(DialogTest, LeftAndRightMoveBetweenButtons) {
  // The input takes Left for its cursor, which goes from 3 to 2.
  dialog->HandleKey(Press(Key::Left));
  EXPECT_EQ(dialog->Focused(), input);
  EXPECT_EQ(input->Cursor(), 2);
  // From OK, Right goes to Cancel and then wraps to OK; the four controls before them are passed
  // over.
  dialog->SetFocus(4);
  std::vector<int> order;
  for (Key k : {Key::Right, Key::Right, Key::Left, Key::Left}) {
    dialog->HandleKey(Press(k));
    order.push_back(focusIndex());
  }
  EXPECT_EQ(order, (std::vector<int>{5, 4, 5, 4}));
  dialog->HandleKey(Press(Key::Right));
  dialog->HandleKey(Press(Key::Enter));
  EXPECT_EQ(pressed, (std::vector<std::string>{"cancel"}));
  for (int i : {2, 3}) {
    dialog->SetFocus(i);
    dialog->HandleKey(Press(Key::Right));
    EXPECT_EQ(focusIndex(), i);
  }
}

TEST(DialogTitle, LongTitleIsNotShortenedButStaysInsideTheDialog) {
  MemoryScreen screen(40, 10);
  auto d = Dialog::NewDialog(std::string(30, 't') + "\x1b[1m");
  d->Layout(2, 1, 20, 5);
  d->AddAt(Label::NewLabel(std::string(100, 'l')), 2, 1, 60);  // wider than the dialog
  d->Draw(Painter(screen), KeyedTheme());
  // Too long to be centred, the title starts at column 1, right after the corner, and 18 letters
  // fit before the box's edge cuts it; the right corner is painted over.
  EXPECT_EQ(screen.RowText(1, 2, 20), "╔ " + std::string(18, 't'));
  EXPECT_EQ(screen.RowText(2, 4, 18), "llllllllllllllllll");
  for (int y = 0; y < 10; ++y) {
    for (int x = 22; x < 40; ++x) {
      // The shadow is meant to lie outside; other cells past the box must be unwritten.
      if (KeyAt(screen, x, y) == "shadow") continue;
      EXPECT_EQ(screen.GetCell(x, y), Cell{}) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace zg::ui
