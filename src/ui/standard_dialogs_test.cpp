/*
 * Checks the ready-made dialogs, and the find and parameter dialogs beside them, by building them
 * for a given screen rectangle and examining the result. Sizes and places are compared with
 * worked-out rectangles, keys and clicks go straight to a dialog whose result or field values are
 * read back, and drawing goes to an in-memory screen whose cells are inspected. layoutOf and
 * shownLines turn a dialog's controls into text, so that a failed comparison prints what the
 * dialog holds. The tests share no changing state.
 */
#include "ui/standard_dialogs.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "ui/check_box.hpp"
#include "ui/file_dialog.hpp"
#include "ui/find_dialog.hpp"
#include "ui/label.hpp"
#include "ui/parameters_dialog.hpp"
#include "ui/test_support.hpp"

namespace zg::ui {
namespace {

using namespace testing;

// Expected rectangles follow from this size: a 48 × 9 dialog is centred at ((80 - 48) / 2, (25 -
// 9) / 2) = (16, 8), and for 48 × 8 the odd row left over rounds down to 8 again.
const Rect screen80{0, 0, 80, 25};

// Every control as "kind column,row width×height text", positions relative to the dialog.
std::vector<std::string> layoutOf(const Dialog& d) {
  std::vector<std::string> out;
  // Subtracting the dialog's corner keeps the expected strings the same wherever the dialog is
  // centred; the corner itself is checked separately through Bounds().
  Rect b = d.Bounds();
  for (const auto& c : d.Controls()) {
    Rect r = c->Bounds();
    // Stays empty for a control of none of the kinds below, which still gets a line with its place
    // and size.
    std::string what;
    if (auto l = std::dynamic_pointer_cast<Label>(c)) {
      what = "label " + l->Text();
    } else if (auto btn = std::dynamic_pointer_cast<Button>(c)) {
      what = std::string(btn->Default ? "default " : "button ") + btn->Label();
    } else if (auto in = std::dynamic_pointer_cast<InputLine>(c)) {
      // The number after the bar is the cursor: "12|2" has it past the last character, "|0" in an
      // empty field.
      what = fmt::format("input {}|{}", in->Text(), in->Cursor());
    } else if (auto cb = std::dynamic_pointer_cast<CheckBox>(c)) {
      what = std::string(cb->Checked() ? "[x] " : "[ ] ") + cb->Label();
    } else if (auto lb = std::dynamic_pointer_cast<ListBox>(c)) {
      what = fmt::format("list {} items, selected {}", lb->Items().size(), lb->Selected());
    }
    out.push_back(fmt::format("{},{} {}x{} {}", r.X - b.X, r.Y - b.Y, r.W, r.H, what));
  }
  return out;
}

// Rows follow from the content. Three message lines give a height of 3 + 6 = 9 with OK on row 3 +
// 3 = 6, at column (48 - 6) / 2 = 21. A choice among none still makes a dialog of 0 + 6 rows, and
// its list reports -1 although 0 was asked for. The output dialog takes the screen less its
// margins, 72 × 19, and its list six less each way, 66 × 13.
TEST(StandardDialogs, SizesAndLayouts) {
  struct Case {
    const char* name;
    std::shared_ptr<Dialog> dialog;
    Rect bounds;
    std::string title;
    std::vector<std::string> controls;
  } cases[] = {
      {"message of three lines", NewMessageDialog("Note", "one\ntwo\r\nthree", screen80),
       {16, 8, 48, 9}, "Note",
       {"3,2 42x1 label one", "3,3 42x1 label two", "3,4 42x1 label three",
        "21,6 6x1 default ~O~K"}},
      {"confirm", NewConfirmDialog("Save?", "Save changes?", screen80), {16, 8, 48, 8}, "Save?",
       {"3,2 42x1 label Save changes?", "6,5 7x1 default ~Y~es", "18,5 6x1 button ~N~o",
        "29,5 10x1 button ~C~ancel"}},
      {"prompt", NewPromptDialog("Go to", "Line:", "12", screen80).dialog, {16, 8, 48, 8}, "Go to",
       {"3,2 42x1 label Line:", "3,3 42x1 input 12|2", "22,5 6x1 default ~O~K",
        "32,5 10x1 button ~C~ancel"}},
      {"find", NewFindDialog("needle", {.MatchCase = true}, screen80), {16, 6, 48, 12}, "Find",
       {"3,2 42x1 label Text to find:", "3,3 42x1 input needle|6", "3,5 42x1 [x] ~C~ase sensitive",
        "3,6 42x1 [ ] ~W~hole words", "3,7 42x1 [ ] Regular e~x~pression", "22,9 6x1 default ~O~K",
        "32,9 10x1 button Ca~n~cel"}},
      {"choice", NewChoiceDialog("Pick", {"a", "b", "c"}, 1, screen80).dialog, {18, 8, 44, 9}, "Pick",
       {"3,2 38x3 list 3 items, selected 1", "18,6 6x1 default ~O~K", "28,6 10x1 button ~C~ancel"}},
      {"choice among none", NewChoiceDialog("Pick", {}, 0, screen80).dialog, {18, 9, 44, 6}, "Pick",
       {"3,2 38x0 list 0 items, selected -1", "18,3 6x1 default ~O~K",
        "28,3 10x1 button ~C~ancel"}},
      {"parameters", NewParametersDialog("Run", {"Name", "Mode"}, {{"Mode", "fast"}, {"Other", "x"}}, screen80),
       {16, 7, 48, 10}, "Run",
       {"3,2 42x1 label Name:", "3,3 42x1 input |0", "3,4 42x1 label Mode:", "3,5 42x1 input fast|4",
        "22,7 6x1 default ~O~K", "32,7 10x1 button ~C~ancel"}},
      {"output", NewOutputDialog("make", {"line 1", "line 2"}, screen80).dialog, {4, 3, 72, 19}, "make",
       {"3,2 66x13 list 2 items, selected 0", "31,16 9x1 default ~C~lose"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.dialog->Bounds(), c.bounds) << c.name;
    EXPECT_EQ(c.dialog->Title(), c.title) << c.name;
    EXPECT_EQ(layoutOf(*c.dialog), c.controls) << c.name;
    EXPECT_EQ(c.dialog->Result(), ResultNone) << c.name;
  }
}

// The lines a message dialog shows: its labels' texts, or the items of its list.
std::vector<std::string> shownLines(const Dialog& d) {
  std::vector<std::string> out;
  for (const auto& c : d.Controls()) {
    if (auto l = std::dynamic_pointer_cast<Label>(c)) out.push_back(l->Text());
    // Returning here drops the labels gathered so far, so a scrolling message is described by its
    // list items alone.
    if (auto lb = std::dynamic_pointer_cast<ListBox>(c)) return lb->Items();
  }
  return out;
}

// The smallest dialog is 48 wide with 42 columns of text, so a wider text needs its own width plus
// 6. On 24 rows a dialog may be 24 - 6 = 18 high, which leaves 18 - 6 = 12 lines for a message.
// The cases fix the order in which space is used for wrapped text: height first, then width, and
// scrolling last.
TEST(StandardDialogs, LongMessagesWrapAndTheDialogGrows) {
  const Rect small{0, 0, 80, 24}, large{0, 0, 120, 40};
  // 84 characters, so with the colon after it the path takes 85 columns and a 91-column dialog.
  // The 80-column screen allows 72 - 6 = 66 columns of text, so there the path loses its start and
  // keeps its end.
  const std::string deep = "/home/user/projects/zarvo-golo/examples/a/rather/deep/tree/of/folders/inside/it/adir";
  const std::string notes = "/home/user/projects/zarvo-golo/examples/a/rather/deep/tree/of/folders/notes.txt";
  const std::string isDir = "buffer: open " + deep + ": read " + deep + ": is a directory";
  const std::string unsaved = notes + " * has unsaved changes. Save them?";
  std::string manyLines, manyWords;
  // The newline goes between lines and not after the last, so the text has exactly twenty lines
  // and matches the vector below.
  for (int i = 1; i <= 20; ++i) manyLines += fmt::format("{}line {}", i > 1 ? "\n" : "", i);
  for (int i = 0; i < 120; ++i) manyWords += i > 0 ? " word" : "word";
  std::vector<std::string> twenty;
  for (int i = 1; i <= 20; ++i) twenty.push_back(fmt::format("line {}", i));
  // Gives n lines in total, n - 1 copies of line and then last, so n must be at least 1: at 0 the
  // cast would turn -1 into a huge count.
  auto lines = [](int n, const std::string& line, const std::string& last) {
    std::vector<std::string> out(static_cast<std::size_t>(n - 1), line);
    out.push_back(last);
    return out;
  };
  // 72 characters, which behind the eight of "Server: " make 80 columns and an 86-wide dialog on
  // the large screen. On the small one the label keeps its eight of 66 columns, leaving 58 for the
  // end of the path.
  const std::string golo = "/home/user/.local/share/golo/toolchains/golo-1.4.2-linux-x86_64/bin/golo";
  const std::string report = "LSP: ready\nServer: " + golo + "\nRoot:   /home/user/projects/zarvo-golo";
  // Ten words take 49 columns, so 120 words make 12 lines in a dialog of 49 + 6 = 55, just what 24
  // screen rows can hold. Eight take 39 and a ninth would need 44, more than the 42 of the
  // smallest dialog, so there the same text makes 15 lines.
  const std::string tenWords = "word word word word word word word word word word";
  const std::string eightWords = "word word word word word word word word";

  struct Case {
    const char* name;
    // Chooses the maker. A confirm dialog has one row more around its text, so two lines give 2 +
    // 7 = 9 rows with the buttons on row 2 + 4 = 6. Its default is Yes, at column 6, or at 6 + (72
    // - 48) / 2 = 18 in a 72-column dialog.
    bool question;
    std::string text;
    Rect screen;
    int width, height;
    std::vector<std::string> shown;
    bool scrolls;
    int buttonRow;  // the default button's row and column offset in the dialog
    int buttonColumn;
  } cases[] = {
      {"a failed save says why", false,
       "buffer: save /home/user/notes/f.txt: write /home/user/notes/.f.txt.nip2wzpu: no space left on device",
       small, 48, 9,
       {"buffer: save /home/user/notes/f.txt: write", "/home/user/notes/.f.txt.nip2wzpu: no space",
        "left on device"},
       false, 6, 21},
      {"a path wider than the screen allows is shortened from the left", false, isDir, small, 72, 10,
       {"buffer: open", "…/examples/a/rather/deep/tree/of/folders/inside/it/adir: read",
        "…/examples/a/rather/deep/tree/of/folders/inside/it/adir: is a", "directory"},
       false, 7, 33},
      {"a wider screen shows the whole path", false, isDir, large, 91, 11,
       {"buffer: open", deep + ":", "read", deep + ":", "is a directory"}, false, 8, 42},
      {"the exit question", true, "notes.txt * has unsaved changes. Save them?", small, 48, 9,
       {"notes.txt * has unsaved changes. Save", "them?"}, false, 6, 6},
      {"a question with a long path moves its buttons to the middle", true, unsaved, small, 72, 9,
       {"…/zarvo-golo/examples/a/rather/deep/tree/of/folders/notes.txt *", "has unsaved changes. Save them?"},
       false, 6, 18},
      {"a tall message grows in height where it can", false, manyLines, large, 48, 26, twenty, false, 23, 21},
      {"and scrolls where it cannot", false, manyLines, small, 49, 18, twenty, true, 15, 21},
      {"a message too tall for the screen grows wider first", false, manyWords, small, 55, 18,
       lines(12, tenWords, tenWords), false, 15, 24},
      {"while a taller screen keeps it narrow", false, manyWords, large, 48, 21,
       lines(15, eightWords, eightWords), false, 18, 21},
      {"a report keeps each label with its value", false, report, large, 86, 9,
       {"LSP: ready", "Server: " + golo, "Root:   /home/user/projects/zarvo-golo"}, false, 6, 40},
      {"and on a narrower screen shows the path's end beside its label", false, report, small, 72, 9,
       {"LSP: ready", "Server: …/share/golo/toolchains/golo-1.4.2-linux-x86_64/bin/golo",
        "Root:   /home/user/projects/zarvo-golo"},
       false, 6, 33},
  };
  for (const Case& c : cases) {
    auto d = c.question ? NewConfirmDialog("t", c.text, c.screen) : NewMessageDialog("t", c.text, c.screen);
    Rect b = d->Bounds();
    EXPECT_EQ(b.W, c.width) << c.name;
    EXPECT_EQ(b.H, c.height) << c.name;
    // A rectangle left unchanged by the intersection lies wholly on the screen.
    EXPECT_EQ(b, b.Intersect(c.screen)) << c.name;
    EXPECT_EQ(shownLines(*d), c.shown) << c.name;
    // A message that fits is made of labels, so a list box among the controls is the sign that it
    // scrolls.
    bool scrolls = std::ranges::any_of(d->Controls(), [](const auto& control) {
      return std::dynamic_pointer_cast<ListBox>(control) != nullptr;
    });
    EXPECT_EQ(scrolls, c.scrolls) << c.name;
    for (const auto& control : d->Controls()) {
      auto button = std::dynamic_pointer_cast<Button>(control);
      if (!button || !button->Default) continue;
      EXPECT_EQ(button->Bounds().Y - b.Y, c.buttonRow) << c.name;
      EXPECT_EQ(button->Bounds().X - b.X, c.buttonColumn) << c.name;
    }
  }
}

TEST(StandardDialogs, ButtonsAndKeysGiveTheirResults) {
  using Maker = std::function<std::shared_ptr<Dialog>()>;
  // Makers rather than finished dialogs, so that each case starts with a fresh one whose focus and
  // result no earlier case has touched.
  Maker message = [] { return NewMessageDialog("t", "m", screen80); };
  Maker confirm = [] { return NewConfirmDialog("t", "m", screen80); };
  Maker prompt = [] { return NewPromptDialog("t", "l", "x", screen80).dialog; };
  Maker find = [] { return NewFindDialog("x", {}, screen80); };
  Maker choice = [] { return NewChoiceDialog("t", {"a", "b"}, 0, screen80).dialog; };
  Maker output = [] { return NewOutputDialog("t", {"a"}, screen80).dialog; };
  Maker params = [] { return NewParametersDialog("t", {"A"}, {}, screen80); };
  // Alt with the letter marked by ~ presses a button whatever the letter's case: 'C' and 'c' both
  // cancel. In the find dialog C is marked on the case check box, so Cancel is marked at n and
  // Alt-C leaves ResultNone. Left from Yes goes round to Cancel, the last of the three buttons.
  struct Case {
    const char* name;
    Maker make;
    std::vector<KeyEvent> keys;
    ui::Result want;
  } cases[] = {
      {"message enter", message, {Press(Key::Enter)}, ResultOK},
      {"confirm enter", confirm, {Press(Key::Enter)}, ResultOK},
      {"confirm no", confirm, {Type(U'n', ModAlt)}, ResultNo},
      {"confirm cancel", confirm, {Type(U'C', ModAlt)}, ResultCancel},
      {"confirm esc", confirm, {Press(Key::Esc)}, ResultCancel},
      {"confirm tab to no", confirm, {Press(Key::Tab), Press(Key::Enter)}, ResultNo},
      {"confirm right to no", confirm, {Press(Key::Right), Press(Key::Enter)}, ResultNo},
      {"confirm left round to cancel", confirm, {Press(Key::Left), Press(Key::Enter)}, ResultCancel},
      {"confirm right, left back to yes", confirm, {Press(Key::Right), Press(Key::Left), Press(Key::Enter)},
       ResultOK},
      {"prompt enter in the input", prompt, {Type(U'y'), Press(Key::Enter)}, ResultOK},
      {"prompt cancel", prompt, {Type(U'c', ModAlt)}, ResultCancel},
      {"find cancel is n", find, {Type(U'n', ModAlt)}, ResultCancel},
      {"find alt-c presses nothing", find, {Type(U'c', ModAlt)}, ResultNone},
      {"choice enter in the list", choice, {Press(Key::Down), Press(Key::Enter)}, ResultOK},
      {"choice cancel", choice, {Type(U'c', ModAlt)}, ResultCancel},
      {"output enter", output, {Press(Key::Enter)}, ResultOK},
      {"output close", output, {Type(U'c', ModAlt)}, ResultOK},
      {"parameters enter", params, {Press(Key::Enter)}, ResultOK},
      {"parameters cancel", params, {Type(U'c', ModAlt)}, ResultCancel},
  };
  for (const Case& c : cases) {
    auto d = c.make();
    // A key must be reported as taken even when it closes nothing, as with Alt-C in the find
    // dialog or Down in the choice list.
    for (const KeyEvent& k : c.keys) EXPECT_TRUE(d->HandleKey(k)) << c.name;
    EXPECT_EQ(d->Result(), c.want) << c.name;
  }
}

TEST(StandardDialogs, ClickingAButtonClosesWithItsResult) {
  auto d = NewConfirmDialog("t", "m", screen80);
  // A one-line message is a single label at index 0, with Yes, No and Cancel added after it, so
  // index 2 is No. A message that wrapped would move it.
  Rect no = d->Controls()[2]->Bounds();
  d->HandleMouse(Click(no.X + 1, no.Y));
  EXPECT_EQ(d->Result(), ResultNo);
}

TEST(StandardDialogs, FindReadsItsFields) {
  auto d = NewFindDialog("ab", {}, screen80);
  d->HandleKey(Press(Key::End));  // the prefilled text starts selected; End keeps it
  d->HandleKey(Type(U'c'));
  // Tab leaves the text field for the case check box, where a space ticks it; typed before Tab,
  // the space would go to the needle instead.
  d->HandleKey(Press(Key::Tab));
  d->HandleKey(Type(U' '));
  EXPECT_EQ(d->Needle(), "abc");
  EXPECT_TRUE(d->MatchCase());
}

// Each dialog's prefilled input starts selected, so that typing replaces the text.
TEST(StandardDialogs, TypingReplacesAPrefilledText) {
  auto prompt = NewPromptDialog("Go to line", "Line number:", "12", screen80);
  auto find = NewFindDialog("helper", {}, screen80);
  auto params = NewParametersDialog("Run", {"Name", "Mode"}, {{"Name", "a"}, {"Mode", "fast"}}, screen80);
  // One loop types into all three through plain dialog pointers; the fields are then read through
  // the original handles, which share the same objects.
  for (const auto& d : std::vector<std::shared_ptr<Dialog>>{prompt.dialog, find, params}) {
    for (char32_t c : std::u32string_view(U"34")) d->HandleKey(Type(c));
  }
  EXPECT_EQ(prompt.input->Text(), "34");
  EXPECT_EQ(find->Needle(), "34");
  // A field reached by Tab is selected as well, so the single s replaces "fast" whole.
  params->HandleKey(Press(Key::Tab));
  params->HandleKey(Type(U's'));
  EXPECT_EQ(params->Values(), (std::map<std::string, std::string>{{"Name", "34"}, {"Mode", "s"}}));
}

TEST(StandardDialogs, ParametersValues) {
  // The list of names decides the fields and the map just prefills them: Name has no entry, so it
  // starts empty, yet it appears in the values read back.
  auto d = NewParametersDialog("Run", {"Name", "Mode"}, {{"Mode", "fast"}}, screen80);
  d->HandleKey(Type(U'x'));
  d->HandleKey(Press(Key::Tab));
  // End drops the selection, so Backspace takes just the last letter and "fast" becomes "fas".
  d->HandleKey(Press(Key::End));
  d->HandleKey(Press(Key::Backspace));
  EXPECT_EQ(d->Values(), (std::map<std::string, std::string>{{"Name", "x"}, {"Mode", "fas"}}));

  // The counts fit two rows a field and six around them: 25 rows give (25 - 6) / 2 = 9 fields and
  // 10 give 2. From 8 rows down the answer stays at 1, even for a screen of no rows.
  struct Case {
    int height, fields;
  } cases[] = {{25, 9}, {24, 9}, {10, 2}, {8, 1}, {7, 1}, {6, 1}, {3, 1}, {0, 1}};
  for (const Case& c : cases) EXPECT_EQ(MaxParameterFields(c.height), c.fields) << c.height;
  // The most fields a screen allows fit on it.
  auto full = NewParametersDialog("Run", std::vector<std::string>(9, "p"), {}, screen80);
  EXPECT_LE(full->Bounds().H, 25);
}

TEST(StandardDialogs, OutputDialogSize) {
  // At 30 × 10 the minimum is ten columns wider than the screen, so centring puts the left edge at
  // (30 - 40) / 2 = -5. At 48 × 14 the screen less its margins of 8 and 6 is exactly the 40 × 8
  // minimum.
  struct Case {
    int w, h;
    Rect bounds;
  } cases[] = {
      {30, 10, {-5, 1, 40, 8}},      // the minimum wins over the screen
      {200, 60, {50, 18, 100, 24}},  // at most 100 × 24
      {48, 14, {4, 3, 40, 8}},
  };
  for (const Case& c : cases) {
    auto [dialog, list] = NewOutputDialog("t", {}, {0, 0, c.w, c.h});
    EXPECT_EQ(dialog->Bounds(), c.bounds) << c.w << "x" << c.h;
    EXPECT_EQ(list->Bounds().W, c.bounds.W - 6);
    EXPECT_EQ(list->Bounds().H, c.bounds.H - 6);
  }
}

TEST(StandardDialogs, ChoiceOfManyShowsTwelveRowsAndScrolls) {
  std::vector<std::string> items;
  for (int i = 0; i < 30; ++i) items.push_back(fmt::format("choice {}", i));
  // The screen leaves 24 - 6 - 6 = 12 rows for the list, the same as the floor for a long list, so
  // the dialog is 12 + 6 = 18 high.
  auto [dialog, list] = NewChoiceDialog("Pick", items, 20, {0, 0, 80, 24});
  EXPECT_EQ(dialog->Bounds().H, 18);
  EXPECT_EQ(list->Bounds().H, 12);
  MemoryScreen screen(80, 25);
  dialog->Draw(Painter(screen), KeyedTheme());
  Rect r = list->Bounds();
  // The list scrolls just far enough to show the selection: item 20 sits on the last of twelve
  // rows, so the first shows item 20 - 11 = 9.
  EXPECT_EQ(screen.RowText(r.Y + 11, r.X, 9), "choice 20");
  EXPECT_EQ(KeyAt(screen, r.X, r.Y + 11), "list.selected");
  EXPECT_EQ(screen.RowText(r.Y, r.X, 8), "choice 9");
}

// A list grows with what it shows up to the screen less a margin, so that a message or a path
// shows whole where it fits; its buttons move to the middle.
TEST(StandardDialogs, ChoiceListsGrowWithTheScreen) {
  // 88 characters, so the dialog is 88 + 1 for the scroll bar + 6 = 95 wide, and OK moves from
  // column 18 to 18 + (95 - 44) / 2 = 43.
  const std::string problem =
      "error  main.golo:12  undeclared name: helperFunctionWithALongName (did you mean helper?)";
  std::vector<std::string> many(40, problem);
  // Forty screen rows give a long list 40 - 6 - 6 = 28 rows in a dialog 34 high. At 40 × 10 the
  // floors of 44 columns and twelve rows win over the screen, so the corner falls at (40 - 44) / 2
  // = -2 and (10 - 18) / 2 = -4.
  struct Case {
    const char* name;
    std::vector<std::string> items;
    Rect screen;
    Rect bounds;
    int okColumn;
  } cases[] = {
      {"short items keep the smallest width", {"a", "b"}, {0, 0, 120, 40}, {38, 16, 44, 8}, 18},
      {"a long item widens it to fit", {problem, "x"}, {0, 0, 120, 40}, {12, 16, 95, 8}, 43},
      {"up to the screen less a margin", {problem}, {0, 0, 80, 24}, {4, 8, 72, 7}, 32},
      {"a tall list takes the screen's rows", many, {0, 0, 120, 40}, {12, 3, 95, 34}, 43},
      {"a small screen keeps twelve rows", many, {0, 0, 40, 10}, {-2, -4, 44, 18}, 18},
  };
  for (const Case& c : cases) {
    auto [dialog, list] = NewChoiceDialog("Problems", c.items, 0, c.screen);
    EXPECT_EQ(dialog->Bounds(), c.bounds) << c.name;
    EXPECT_EQ(list->Bounds().W, c.bounds.W - 6) << c.name;
    EXPECT_EQ(list->Bounds().H, c.bounds.H - 6) << c.name;
    // The list is added first, so OK is control 1.
    EXPECT_EQ(dialog->Controls()[1]->Bounds().X - c.bounds.X, c.okColumn) << c.name;
  }
  MemoryScreen screen(120, 40);
  auto [dialog, list] = NewChoiceDialog("Problems", {problem}, 0, {0, 0, 120, 40});
  dialog->Draw(Painter(screen), KeyedTheme());
  Rect r = list->Bounds();
  EXPECT_EQ(screen.RowText(r.Y, r.X, static_cast<int>(problem.size())), problem) << "the message shows whole";
}

TEST(StandardDialogs, HostileTextOnAScreenSmallerThanTheDialog) {
  // Each dialog is centred in a 20 × 6 "screen" in the corner of a larger one and drawn
  // through a painter clipped to it; nothing may land outside, and control characters are
  // shown, never sent.
  const Rect small{0, 0, 20, 6};
  // Terminal control sequences, a run far wider than the screen, and a byte 0x9b that is not valid
  // UTF-8 on its own. The last literal is split because a \x escape takes in as many hex digits as
  // follow it and would swallow the 31.
  std::string hostile = "\x1b]0;title\a\x1b[2J" + std::string(500, 'z') + "\x9b" + "31m";
  std::vector<std::shared_ptr<Dialog>> dialogs = {
      NewMessageDialog(hostile, hostile + "\n" + hostile + "\n\n", small),
      NewConfirmDialog(hostile, hostile, small),
      NewPromptDialog(hostile, hostile, hostile, small).dialog,
      NewFindDialog(hostile, {.MatchCase = true}, small),
      NewChoiceDialog(hostile, std::vector<std::string>(40, hostile), 39, small).dialog,
      NewOutputDialog(hostile, std::vector<std::string>(40, hostile), small).dialog,
      NewParametersDialog(hostile, {hostile, ""}, {{hostile, hostile}}, small),
  };
  for (std::size_t i = 0; i < dialogs.size(); ++i) {
    // A new screen for each dialog, larger than the area drawn in, so that a stray write lands in
    // a cell that can be examined and is not mistaken for an earlier dialog's.
    MemoryScreen screen(40, 15);
    dialogs[i]->Draw(Painter(screen).Sub(small), KeyedTheme());
    for (int y = 0; y < screen.Height(); ++y) {
      for (int x = 0; x < screen.Width(); ++x) {
        Cell c = screen.GetCell(x, y);
        if (small.Contains(x, y)) {
          // The ranges shut out control characters: those below 0x20, DEL at 0x7f, and the second
          // block from 0x80 to 0x9f.
          EXPECT_TRUE(c.rune >= 0x20 && c.rune != 0x7f && !(c.rune >= 0x80 && c.rune < 0xa0))
              << "dialog " << i << " at " << x << "," << y;
        } else {
          // This assertion ends the test at the first stray cell, as there are 40 × 15 - 20 × 6 =
          // 480 cells outside that could each report a failure.
          ASSERT_EQ(c, Cell{}) << "dialog " << i << " drew outside at " << x << "," << y;
        }
      }
    }
    // The cursor is not a cell, so the loop above says nothing of it.
    if (screen.CursorVisible()) {
      EXPECT_TRUE(small.Contains(screen.CursorX(), screen.CursorY())) << "dialog " << i;
    }
  }
}

}  // namespace
}  // namespace zg::ui
