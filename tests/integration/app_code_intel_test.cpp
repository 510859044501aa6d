// Rename, formatting (also on save), quick fixes and the server's own edits, signature help,
// highlights and the way back, in the application against the scripted server peer: what
// the user sees, refusals, empty answers, edits for versions that are out of date, file
// operations, and a server that never answers.
#include <chrono>
#include <filesystem>
#include <list>
#include <optional>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "editor_with_server_test.hpp"
#include "platform/test_support.hpp"
#include "platform/unicode.hpp"
#include "ui/input_line.hpp"
#include "ui/list_box.hpp"

namespace zg::app {
namespace {

using namespace std::chrono_literals;
using buffer::Position;

const std::string source =
    "type Shape\n"
    "  field width\n"
    "func area\n"
    "  var result\n"
    "  println(width) bad\n";

class CodeIntel : public testing::EditorWithServerTest {
 protected:
  CodeIntel() : EditorWithServerTest(source) {}
  // Starts the editor on shapes.golo with the server, the environment the server is to see
  // and the project's settings file, and waits until the server is ready.
  void start(std::vector<std::pair<const char*, const char*>> env = {}, const std::string& settings = "") {
    for (auto [name, value] : env) env_.emplace_back(name, value);
    if (!settings.empty()) {
      ASSERT_TRUE(MakeDirs(peer_->Project() + "/.zarvo-golo"));
      ASSERT_TRUE(WriteFileAtomic(peer_->Project() + "/.zarvo-golo/settings.toml", settings));
    }
    StartEditor();
    ASSERT_TRUE(editor_->Ready()) << app_->language().Session().Status();
  }
  std::string modalTitle() { return app_->topModal() ? app_->topModal()->Title() : ""; }
  bool waitForModal(const std::string& prefix) {
    return turnUntil([&] { return modalTitle().starts_with(prefix); });
  }
  // The lines of the list in the dialog on top.
  std::vector<std::string> listed() {
    for (const auto& c : app_->topModal()->Controls()) {
      if (auto list = std::dynamic_pointer_cast<ui::ListBox>(c)) return list->Items();
    }
    return {};
  }
  ui::InputLine* input() {
    for (const auto& c : app_->topModal()->Controls()) {
      if (auto in = std::dynamic_pointer_cast<ui::InputLine>(c)) return in.get();
    }
    return nullptr;
  }
  bool messageIs(const std::string& text) {
    return turnUntil([&] { return app_->status().Message() == text; });
  }
  // Opens a second file, so that edits reach more than one document.
  std::string openSecond(const std::string& text) {
    std::string second = peer_->Project() + "/more.golo";
    EXPECT_TRUE(WriteFileAtomic(second, text));
    app_->Open(second);
    return second;
  }
  // The rename of the word at the cursor to name, up to its preview.
  void renameTo(const std::u32string& name) {
    key(Key::F6, ModShift);
    ASSERT_TRUE(waitForModal("Rename symbol"));
    input()->SetText("");
    type(name);
    key(Key::Enter);
  }
  std::string line(int i) { return view().Buffer().Line(i); }

  std::list<zg::testing::ScopedEnv> env_;
};

TEST_F(CodeIntel, RenameShowsThePreviewAndAppliesItAsOneUndoStepPerDocument) {
  start();
  std::string second = openSecond("func twice\n  area(width, width)\n");
  app_->desktop().Next();  // back to shapes.golo
  ASSERT_EQ(app_->activeDocument()->Path(), file_);
  view().Buffer().SetCursor({1, 9});
  key(Key::F6, ModShift);
  // The server's placeholder fills the prompt.
  ASSERT_TRUE(waitForModal("Rename symbol"));
  EXPECT_EQ(input()->Text(), "width");
  input()->SetText("breadth");
  key(Key::Enter);
  ASSERT_TRUE(waitForModal("Rename to breadth"));
  EXPECT_EQ(modalTitle(), "Rename to breadth: 4 changes in 2 files");
  EXPECT_EQ(listed(), (std::vector<std::string>{"shapes.golo:2  field width → field breadth",
                                                "shapes.golo:5  println(width) bad → println(breadth) bad",
                                                "more.golo:2  area(width, width) → area(breadth, breadth)"}));
  EXPECT_EQ(line(1), "  field width");  // nothing before OK
  key(Key::Enter);
  ASSERT_TRUE(messageIs("Renamed to breadth: 4 changes in 2 files"));
  EXPECT_EQ(line(1), "  field breadth");
  EXPECT_EQ(line(4), "  println(breadth) bad");
  EXPECT_EQ(app_->documents().Find(second)->Buffer().Line(1), "  area(breadth, breadth)");
  // Open documents change in memory, as one step each.
  EXPECT_TRUE(app_->activeDocument()->Modified());
  EXPECT_EQ(ReadFile(file_).value_or(""), source);
  key(Key::CtrlZ);
  ASSERT_TRUE(app_->Run());
  EXPECT_EQ(view().Buffer().Text(), source);

  // Refused by the server: its words; nothing there: said so; Cancel in the preview: nothing.
  view().Buffer().SetCursor({0, 1});
  key(Key::F6, ModShift);
  ASSERT_TRUE(messageIs("Cannot rename here: cannot rename the keyword type"));
  view().Buffer().SetCursor({4, 0});
  key(Key::F6, ModShift);
  ASSERT_TRUE(messageIs("Nothing to rename here"));
  view().Buffer().SetCursor({2, 6});
  renameTo(U"size");
  ASSERT_TRUE(waitForModal("Rename to size"));
  key(Key::Esc);
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 0; }));
  EXPECT_EQ(line(2), "func area");
}

TEST_F(CodeIntel, AnEditForAnOutOfDateVersionIsRefusedWhole) {
  start({{"GOLO_LSP_STALE", "1"}});
  std::string second = openSecond("  area(width)\n");
  app_->desktop().Next();
  view().Buffer().SetCursor({1, 9});
  renameTo(U"breadth");
  // A message box, not the preview: the first versioned edit failed its check.
  ASSERT_TRUE(turnUntil([&] { return modalTitle() == "Rename"; })) << modalTitle();
  ASSERT_TRUE(listed().empty());
  key(Key::Enter);
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 0; }));
  EXPECT_EQ(view().Buffer().Text(), source);
  EXPECT_EQ(app_->documents().Find(second)->Buffer().Line(0), "  area(width)");

  // The same for an edit the server asks for itself: it hears that it was not applied.
  view().Buffer().SetCursor({0, 0});
  key(Key::CtrlQ, ModAlt);
  ASSERT_TRUE(waitForModal("Quick fix (1)"));
  key(Key::Enter);
  ASSERT_TRUE(turnUntil([&] { return app_->status().Message().starts_with("The language server's edit was not applied: "); }))
      << app_->status().Message();
  EXPECT_EQ(line(0), "type Shape");
}

TEST_F(CodeIntel, ARenameThatRenamesTheFileToo) {
  start({{"GOLO_LSP_RENAME_FILE", "1"}});
  view().Buffer().SetCursor({0, 6});
  renameTo(U"Form");
  ASSERT_TRUE(waitForModal("Rename to Form"));
  EXPECT_EQ(listed(), (std::vector<std::string>{"shapes.golo:1  type Shape → type Form", "Rename shapes.golo → Form.golo"}));
  key(Key::Enter);
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 0; }));
  std::string moved = peer_->Project() + "/Form.golo";
  EXPECT_FALSE(Exists(file_));
  EXPECT_TRUE(Exists(moved));
  EXPECT_EQ(app_->activeDocument()->Path(), CanonicalPath(moved));
  EXPECT_EQ(app_->desktop().Active()->Title(), "Form.golo *");
  EXPECT_EQ(line(0), "type Form");
}

TEST_F(CodeIntel, FormatTheDocumentTheSelectionAndOnSave) {
  start({}, "[editor]\nformat_on_save = true\n");
  view().Buffer().SetText("type Shape\n        field width   \n  func area  \n          var x\n");
  ASSERT_TRUE(app_->Run());
  // The cursor's line alone: the lines around it stay as they are.
  view().Buffer().SetCursor({2, 0});
  key(Key::CtrlK, ModAlt);
  ASSERT_TRUE(turnUntil([&] { return line(2) == "  func area"; })) << line(2);
  EXPECT_EQ(line(1), "        field width   ");
  // The document, with the editor's tab width of 8.
  key(Key::CtrlL, ModAlt);
  ASSERT_TRUE(messageIs("Formatted shapes.golo"));
  EXPECT_EQ(line(1), "\tfield width");
  EXPECT_EQ(line(3), "\t  var x");
  key(Key::CtrlL, ModAlt);
  ASSERT_TRUE(messageIs("shapes.golo is formatted already"));
  // One undo takes the whole formatting back.
  key(Key::CtrlZ);
  ASSERT_TRUE(app_->Run());
  EXPECT_EQ(line(1), "        field width   ");

  // Saving formats first, then writes.
  key(Key::F2);
  ASSERT_TRUE(messageIs("Saved shapes.golo"));
  EXPECT_EQ(ReadFile(file_).value_or(""), "type Shape\n\tfield width\n  func area\n\t  var x\n");
  EXPECT_FALSE(app_->activeDocument()->Modified());
}

TEST_F(CodeIntel, AServerThatNeverAnswersHoldsUpNoSaveAndNoKey) {
  start({{"GOLO_LSP_NEVER", "textDocument/formatting,textDocument/rename"}}, "[editor]\nformat_on_save = true\n");
  view().Buffer().SetText("type Shape\n        field width\n");
  ASSERT_TRUE(app_->Run());
  auto asked = std::chrono::steady_clock::now();
  key(Key::F2);
  ASSERT_TRUE(app_->Run());
  // The loop goes on while the save waits: typing shows at once.
  view().Buffer().SetCursor({0, 0});
  type(U"x");
  ASSERT_TRUE(app_->Run());
  EXPECT_EQ(line(0), "xtype Shape");
  ASSERT_TRUE(messageIs("Saved shapes.golo unformatted: the language server did not answer within 1000 ms"));
  EXPECT_GE(std::chrono::steady_clock::now() - asked, formatOnSaveBound);
  // What was typed meanwhile is saved with the rest, as it is.
  EXPECT_EQ(ReadFile(file_).value_or(""), "xtype Shape\n        field width\n");

  // A rename that is never answered: the status says so, and Esc gives up with nothing changed.
  view().Buffer().SetCursor({0, 6});
  renameTo(U"Form");
  ASSERT_TRUE(turnUntil([&] { return screen_->RowText(29).find("LSP: waiting…") != std::string::npos; }));
  key(Key::Esc);
  ASSERT_TRUE(messageIs("Gave up waiting for the language server"));
  EXPECT_EQ(app_->modalCount(), 0u);
  EXPECT_EQ(line(0), "xtype Shape");
}

TEST_F(CodeIntel, QuickFixesPreferredFirstWithTheirEditsAndCommands) {
  start();
  ASSERT_TRUE(turnUntil([&] { return !app_->activeDocument()->Diagnostics().empty(); }));
  view().Buffer().SetCursor({4, 3});
  key(Key::CtrlQ, ModAlt);
  ASSERT_TRUE(waitForModal("Quick fix (2)"));
  EXPECT_EQ(listed(), (std::vector<std::string>{"Replace bad with good", "Shout the first line"}));
  key(Key::Enter);
  ASSERT_TRUE(messageIs("Applied: Replace bad with good"));
  EXPECT_EQ(line(4), "  println(width) good");

  // A command whose edit the server asks the editor to apply while it runs.
  view().Buffer().SetCursor({0, 0});
  key(Key::CtrlQ, ModAlt);
  ASSERT_TRUE(waitForModal("Quick fix (1)"));
  key(Key::Enter);
  ASSERT_TRUE(messageIs("Applied: Shout the first line"));
  EXPECT_EQ(line(0), "TYPE SHAPE");
}

TEST_F(CodeIntel, SignatureHelpFollowsTheCallBeingTyped) {
  start();
  auto& box = app_->signatures().Box();
  auto shown = [&] { return box.Visible() ? unicode::Encode(box.Line().Text) : std::string(); };
  auto active = [&] {
    const auto& l = box.Line();
    return unicode::Encode(l.Text.substr(static_cast<std::size_t>(l.From), static_cast<std::size_t>(l.To - l.From)));
  };
  view().Buffer().SetCursor({3, 12});
  type(U" area(");
  ASSERT_TRUE(turnUntil([&] { return shown() == "area(p1)"; })) << shown();
  EXPECT_EQ(active(), "p1");
  // Above the cursor's line, where the screen shows it.
  auto [x, y] = view().CursorScreenPosition();
  EXPECT_EQ(box.Bounds().Y, y - 1);
  EXPECT_NE(screen_->RowText(y - 1).find("area(p1)"), std::string::npos);
  type(U"x, y");
  ASSERT_TRUE(turnUntil([&] { return shown() == "area(p1, p2)"; })) << shown();
  EXPECT_EQ(active(), "p2");
  type(U")");
  ASSERT_TRUE(app_->Run());
  EXPECT_FALSE(box.Visible());

  // Esc closes it; leaving the call's line does too.
  type(U" area(");
  ASSERT_TRUE(turnUntil([&] { return box.Visible(); }));
  key(Key::Esc);
  ASSERT_TRUE(app_->Run());
  EXPECT_FALSE(box.Visible());
  type(U",");
  ASSERT_TRUE(turnUntil([&] { return shown() == "area(p1, p2)"; }));
  key(Key::Up);
  ASSERT_TRUE(app_->Run());
  EXPECT_FALSE(box.Visible());
}

TEST_F(CodeIntel, TheSymbolUnderTheCursorIsHighlightedUntilTheNextEdit) {
  start();
  view().Buffer().SetCursor({1, 9});
  ASSERT_TRUE(turnUntil([&] { return view().Highlights().size() == 2; }));
  EXPECT_EQ(view().Highlights()[0], (buffer::Range{{1, 8}, {1, 13}}));
  EXPECT_EQ(view().Highlights()[1], (buffer::Range{{4, 10}, {4, 15}}));
  type(U"s");
  ASSERT_TRUE(app_->Run());
  EXPECT_TRUE(view().Highlights().empty());
  // Resting on nothing the server highlights takes the last highlights away ("wsidth" on line
  // 2 is another word now).
  view().Buffer().SetCursor({4, 12});
  ASSERT_TRUE(turnUntil([&] { return view().Highlights().size() == 1; }));
  view().Buffer().SetCursor({4, 0});
  ASSERT_TRUE(turnUntil([&] { return view().Highlights().empty(); }));
}

TEST_F(CodeIntel, BackReturnsFromADefinitionAndForwardGoesThereAgain) {
  start();
  view().Buffer().SetCursor({4, 12});
  key(Key::F12);
  ASSERT_TRUE(turnUntil([&] { return view().Cursor() == Position{1, 8}; }));
  key(Key::Left, ModAlt);
  ASSERT_TRUE(app_->Run());
  EXPECT_EQ(view().Cursor(), (Position{4, 12}));
  key(Key::Right, ModAlt);
  ASSERT_TRUE(app_->Run());
  EXPECT_EQ(view().Cursor(), (Position{1, 8}));
}

TEST(CodeIntelOff, WithoutAServerTheItemsAreDisabledAndTheKeysSaySo) {
  MemoryScreen screen(80, 24);
  profile::Profile p;
  p.ToolsMenu = "~G~olo";
  zg::testing::TempDir tmp("codeintel-off");
  tmp.Write("a.golo", "func area\n");
  App app(screen, "zarvo-classic", p, tmp.Path());
  app.Open(tmp.Join("a.golo"));
  EXPECT_FALSE(app.rename().Offered());
  EXPECT_FALSE(app.formatting().Offered());
  EXPECT_FALSE(app.formatting().RangeOffered());
  EXPECT_FALSE(app.codeActions().Offered());
  EXPECT_FALSE(app.signatures().Offered());
  for (KeyEvent k : {KeyEvent::Of(Key::F6, ModShift), KeyEvent::Of(Key::CtrlL, ModAlt), KeyEvent::Of(Key::CtrlQ, ModAlt),
                     KeyEvent::Of(Key::CtrlP, ModAlt)}) {
    app.status().SetMessage("");
    screen.InjectKey(k);
    ASSERT_TRUE(app.Run());
    EXPECT_EQ(app.status().Message(), "LSP: off");
  }
  // Saving with the server off saves at once.
  app.activeView()->InsertText("x");
  screen.InjectKey(KeyEvent::Of(Key::F2));
  ASSERT_TRUE(app.Run());
  EXPECT_EQ(tmp.Read("a.golo"), "xfunc area\n");
}

}  // namespace
}  // namespace zg::app
