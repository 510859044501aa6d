// The debugger in the application, against the scripted adapter: breakpoints from the editor
// and where the program stopped, steps, breakpoints that move with their lines, the dialog of
// conditions, the windows, the console, values on F1, programs run in a terminal, broken
// adapters, and ending.

#include <gmock/gmock.h>

#include "app/debug_test_support.hpp"
#include "dap/test_support.hpp"
#include "ui/list_box.hpp"

namespace zg::app {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;
using testing::DebugConfig;

// The scripted adapter's program: main is lines 1 to 8 and calls helper, lines 10 to 12, from
// line 3. Lines here count from 0, so the adapter's line n is line n - 1.
std::string programText() {
  std::string text;
  for (int i = 1; i <= 12; ++i) text += "step" + std::to_string(i) + " x\n";
  return text;
}

class Debug : public testing::DebugFixture {
 protected:
  Debug() {
    write("prog.golo", programText());
    program_ = CanonicalPath(path("prog.golo"));
  }

  DebugConfig scripted(const std::string& mode = "normal", Json more = Json::object()) {
    Json arguments = {{"program", program_}};
    arguments.update(more);
    // The project's folder on the adapter's command line tells its process from others'.
    return {"scripted " + mode,
            {dap::testing::Python(), std::string(ZG_DAP_TESTDATA) + "/scripted_adapter.py", mode, dir_}, arguments};
  }
  // Opens the program at the line, from 0.
  void openAt(int line) {
    app_->Open(program_);
    view()->GoToLine(line + 1);
  }
  std::vector<int> breakpointLines() {
    std::vector<int> lines;
    for (const auto& b : debugging().Debugger().Breakpoints().In(program_)) lines.push_back(b.Line);
    return lines;
  }
  std::vector<std::string> logged() { return dap::testing::LoggedLines(log_); }
  bool logHas(const std::string& line) {
    return turnUntil([&] {
      auto lines = logged();
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    });
  }

  std::string program_;
  std::string log_ = path("adapter.log");
  zg::testing::ScopedEnv logEnv_{"SCRIPTED_LOG", log_.c_str()};
};

TEST_F(Debug, ABreakpointHitShowsTheStoppedLineAndTheStepsMoveIt) {
  debugFile({scripted()});
  openAt(0);
  // A click in the gutter beside a line sets a breakpoint there, a second one removes it.
  // The window's interior starts at (1, 2).
  auto click = [&](int line) {
    screen_->InjectMouse(1, 2 + line, ButtonPrimary);
    screen_->InjectMouse(1, 2 + line, ButtonNone);
    run();
  };
  click(5);
  click(2);
  EXPECT_EQ(breakpointLines(), (std::vector<int>{2, 5}));
  EXPECT_THAT(rowWith("step3 x"), HasSubstr("●"));
  click(5);
  view()->GoToLine(8);
  key(Key::F9, ModCtrl);
  key(Key::F9, ModCtrl);
  run();
  EXPECT_EQ(breakpointLines(), std::vector<int>{2});
  EXPECT_EQ(view()->Cursor().Line, 7) << "the clicks left the cursor where it was";
  key(Key::F5);
  ASSERT_TRUE(stoppedAt(2));
  EXPECT_EQ(view()->Cursor().Line, 2);
  EXPECT_THAT(rowWith("step3 x"), HasSubstr("►"));
  // While the session runs the status bar has its keys and its state.
  EXPECT_THAT(screen_->RowText(screen_->Height() - 1), HasSubstr("F11 Over  Ctrl-F11 Into"));
  EXPECT_THAT(screen_->RowText(screen_->Height() - 1), HasSubstr("Stopped: breakpoint"));

  struct Step {
    Key key;
    std::uint8_t mods;
    int line;
  } steps[] = {
      {Key::F11, ModCtrl, 9},    // into helper
      {Key::F11, ModNone, 10},   // over
      {Key::F11, ModShift, 3},   // out, back in main after the call
      {Key::F11, ModNone, 4},
  };
  for (const Step& s : steps) {
    key(s.key, s.mods);
    ASSERT_TRUE(stoppedAt(s.line)) << s.line;
  }
  key(Key::F5);
  ASSERT_TRUE(ended());
  run();
  EXPECT_EQ(app_->status().Message(), "The debug session ended; the program exited with 0");
  EXPECT_EQ(view()->CurrentDebugMarks().Stopped, -1);
  EXPECT_EQ(app_->status().Items()[0].Label, "Describe") << "the usual keys again";
}

TEST_F(Debug, BreakpointsMoveWithTheirLinesAndAreSentAgainOnSave) {
  // Each edit on a file with a breakpoint on line 4, and the line it is on after.
  struct Case {
    const char* what;
    buffer::Position from, to;
    const char* text;
    std::vector<int> after;
  } cases[] = {
      {"a line break at the start of its line", {4, 0}, {4, 0}, "\n", {5}},
      {"a line break at the end of the line above", {3, 7}, {3, 7}, "\n", {5}},
      {"a line break at its end", {4, 7}, {4, 7}, "\n", {4}},
      {"typing on its line", {4, 2}, {4, 2}, "abc", {4}},
      {"the line above deleted", {3, 0}, {4, 0}, "", {3}},
      {"joined to the line above", {3, 7}, {4, 0}, "", {3}},
      {"its line deleted", {4, 0}, {5, 0}, "", {}},
      {"lines pasted above", {1, 0}, {1, 0}, "a\nb\nc\n", {7}},
  };
  app_->Open(program_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view()->Buffer().SetText(programText());
    debugging().Debugger().Breakpoints().Remove(program_, breakpointLines().empty() ? 0 : breakpointLines()[0]);
    debugging().Debugger().Breakpoints().Toggle(program_, 4);
    view()->Buffer().ReplaceRange(c.from, c.to, c.text);
    EXPECT_EQ(breakpointLines(), c.after);
  }

  // The moved breakpoint is the one the adapter gets; an edit while the session runs is sent
  // when the file is saved.
  view()->Buffer().SetText(programText());
  debugging().Debugger().Breakpoints().Remove(program_, breakpointLines()[0]);
  view()->GoToLine(5);
  key(Key::F9, ModCtrl);
  run();
  view()->Buffer().ReplaceRange({0, 0}, {0, 0}, "new line\n");
  key(Key::F2);
  run();
  EXPECT_EQ(breakpointLines(), std::vector<int>{5});
  debugFile({scripted()});
  key(Key::F5);
  ASSERT_TRUE(stoppedAt(5));
  EXPECT_TRUE(logHas("breakpoints 6"));
  view()->Buffer().ReplaceRange({0, 0}, {0, 0}, "another\n");
  run();
  EXPECT_EQ(breakpointLines(), std::vector<int>{6});
  // The adapter answers in order: once an evaluation is answered, whatever was sent before it
  // has been logged.
  bool answered = false;
  session()->Evaluate("x", "repl", [&](Result<Json>) { answered = true; });
  ASSERT_TRUE(turnUntil([&] { return answered; }));
  EXPECT_THAT(logged(), ::testing::Not(Contains("breakpoints 7"))) << "not before the save";
  key(Key::F2);
  EXPECT_TRUE(logHas("breakpoints 7"));

  // Saved under another name, the file keeps its breakpoints.
  app_->SaveFileAs();
  saveAs(path("renamed.golo"));
  EXPECT_TRUE(debugging().Debugger().Breakpoints().In(program_).empty());
  ASSERT_EQ(debugging().Debugger().Breakpoints().In(CanonicalPath(path("renamed.golo"))).size(), 1u);
  EXPECT_EQ(debugging().Debugger().Breakpoints().In(CanonicalPath(path("renamed.golo")))[0].Line, 6);
}

TEST_F(Debug, TheDialogGivesConditionsAndLogMessages) {
  debugFile({scripted()});
  auto options = [&](int line, const std::vector<std::string>& fields) {
    openAt(line);
    altKey(U'r');
    type(U"t");
    run();
    ASSERT_EQ(modalTitle(), "Breakpoint on line " + std::to_string(line + 1));
    const auto& controls = app_->topModal()->Controls();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      auto input = std::dynamic_pointer_cast<ui::InputLine>(controls[2 * i + 1]);
      ASSERT_TRUE(input);
      input->SetText(fields[i]);
    }
    key(Key::Enter);
    run();
  };
  options(1, {"x == 99"});     // never true: the program runs past
  options(2, {"", "", "passing {x}"});
  options(4, {"x == 5"});      // x is the line's number there
  EXPECT_EQ(breakpointLines(), (std::vector<int>{1, 2, 4}));
  EXPECT_THAT(rowWith("step2 x"), HasSubstr("◆"));
  key(Key::F5);
  ASSERT_TRUE(stoppedAt(4));
  EXPECT_THAT(console(), HasSubstr("passing {x}"));
  // The dialog shows what the breakpoint has; emptied, it is a plain breakpoint again.
  options(4, {"", "", ""});
  const auto* b = debugging().Debugger().Breakpoints().At(program_, 4);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Condition, "");
  EXPECT_FALSE(view()->CurrentDebugMarks().Breakpoints.at(4).Special);
}

TEST_F(Debug, TheWindowsShowTheStackVariablesWatchesConsoleAndBreakpoints) {
  debugFile({scripted()});
  openAt(10);
  key(Key::F9, ModCtrl);
  key(Key::F5);
  ASSERT_TRUE(stoppedAt(10));

  debugWindow(U'c');
  EXPECT_EQ(title(), "Call stack");
  ASSERT_TRUE(turnUntil([&] { return screenHas("helper") && screenHas("main"); }));
  // Choosing the caller's frame shows its line (where the scripted adapter returns to).
  key(Key::Down);
  key(Key::Down);
  key(Key::Enter);
  run();
  EXPECT_EQ(title(), "Call stack") << "the call stack keeps the focus";
  ASSERT_TRUE(turnUntil([&] { return session()->FrameIndex() == 1; }));
  auto* shown = dynamic_cast<EditorPane*>(app_->paneOf(*app_->windowFor(program_)))->Editor();
  EXPECT_EQ(shown->CurrentDebugMarks().Stopped, 3);

  debugWindow(U'v');
  EXPECT_EQ(title(), "Variables");
  EXPECT_TRUE(turnUntil([&] { return screenHas("x = 11"); }));

  debugWindow(U'w');
  EXPECT_EQ(title(), "Watches");
  key(Key::Insert);
  type(U"x*2");
  key(Key::Enter);
  EXPECT_TRUE(turnUntil([&] { return screenHas("x*2 = 22"); }));

  debugWindow(U'o');
  EXPECT_EQ(title(), "Debug console");
  EXPECT_TRUE(screenHas("line 3"));  // the program's output
  type(U"x");
  key(Key::Enter);
  ASSERT_TRUE(turnUntil([&] { return console().ends_with("x\n11\n"); })) << console();
  EXPECT_TRUE(screenHas("11"));

  debugWindow(U'b');
  EXPECT_EQ(title(), "Breakpoints");
  EXPECT_TRUE(screenHas("prog.golo:11"));
  // Each window once: choosing it again brings it to the front.
  int windows = app_->desktop().Count();
  debugWindow(U'c');
  EXPECT_EQ(title(), "Call stack");
  EXPECT_EQ(app_->desktop().Count(), windows);
  // They are ordinary windows: tiled, all are in sight; closed, they go.
  app_->desktop().Tile();
  run();
  for (const char* t : {"Call stack", "Variables", "Watches", "Debug console", "Breakpoints", "prog.golo"}) {
    EXPECT_TRUE(screenHas(t)) << t;
  }
  key(Key::CtrlW);
  run();
  EXPECT_EQ(app_->desktop().Count(), windows - 1);
}

TEST_F(Debug, F1ShowsAValueWhileStoppedAndTheServersTextOtherwise) {
  EXPECT_EQ(HoverExpression(U"a.b.c + d", 2), "a.b");
  struct Case {
    std::u32string line;
    int col;
    std::string want;
  } cases[] = {
      {U"total = n * 2", 0, "total"}, {U"total = n * 2", 5, "total"}, {U"total = n * 2", 6, ""},
      {U"self.items[0]", 7, "self.items"}, {U"x = 3.25", 6, ""}, {U"f(a).b", 5, "b"}, {U"", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HoverExpression(c.line, c.col), c.want) << c.col;

  debugFile({scripted()});
  openAt(4);
  key(Key::F9, ModCtrl);
  key(Key::F5);
  ASSERT_TRUE(stoppedAt(4));
  view()->Buffer().SetCursor({4, 6});  // on the x of "step5 x"
  key(Key::F1);
  ASSERT_TRUE(turnUntil([&] { return modalTitle() == "x"; }));
  EXPECT_EQ(modalText(), "5");
  key(Key::Enter);
  // A name the program does not have: the language server is asked instead.
  view()->Buffer().SetCursor({4, 1});
  key(Key::F1);
  EXPECT_TRUE(turnUntil([&] { return app_->status().Message() == app_->language().Session().Status(); }));
  EXPECT_EQ(app_->modalCount(), 0u);
}

TEST_F(Debug, ASourceKnownByReferenceIsFetchedAndShownReadOnly) {
  debugFile({scripted("normal", {{"referenced", true}, {"stopOnEntry", true}})});
  key(Key::F5);
  ASSERT_TRUE(stoppedAt(0));
  EXPECT_EQ(title(), "generated (read-only)");
  EXPECT_EQ(view()->Buffer().Line(0), "generated 1");
  EXPECT_FALSE(app_->activeDocument()->Modified());
  key(Key::F11);
  ASSERT_TRUE(stoppedAt(1));
  EXPECT_EQ(app_->desktop().Count(), 1) << "fetched once, shown in the same window";
}

TEST_F(Debug, WithoutADebugFileF5SaysHowToMakeOneAndTheRunMenuMakesIt) {
  EXPECT_FALSE(debugging().HasDebugFile());
  key(Key::F5);
  run();
  EXPECT_EQ(modalTitle(), "Debug");
  EXPECT_THAT(modalText(), HasSubstr("Run ▸ Create debug file makes one."));
  key(Key::Enter);
  altKey(U'r');
  type(U"g");  // Create debug file
  run();
  EXPECT_EQ(app_->status().Message(), "Created .zarvo-golo/debug.toml");
  EXPECT_EQ(title(), "debug.toml");
  EXPECT_THAT(read(".zarvo-golo/debug.toml"), HasSubstr("# How to start the debugger"));
  EXPECT_TRUE(debugging().HasDebugFile());
  key(Key::CtrlW);
  altKey(U'r');
  type(U"n");  // Open debug file
  run();
  EXPECT_EQ(title(), "debug.toml");
}

TEST_F(Debug, SeveralConfigurationsArePickedFromAndABrokenFileIsSaid) {
  debugFile({scripted("normal", {{"stopOnEntry", true}}), scripted("crash")});
  key(Key::F5);
  run();
  ASSERT_EQ(modalTitle(), "Start debugging");
  key(Key::Enter);
  ASSERT_TRUE(turnUntil([&] { return state() == dap::State::Stopped; }));
  EXPECT_EQ(session()->Configuration().Name, "scripted normal");
  key(Key::F5, ModShift);
  ASSERT_TRUE(ended());

  write(".zarvo-golo/debug.toml", "[[configuration]]\nname = \"a\"\nadaptr = [\"x\"]\n");
  app_->reloadProjectFile(workspace::ProjectFile::Debug);
  EXPECT_THAT(app_->status().Message(), HasSubstr("Debug file not usable: reading "));
  key(Key::F5);
  run();
  EXPECT_EQ(modalTitle(), "Debug");
  EXPECT_THAT(modalText(), HasSubstr("configuration.adaptr is not a key this file has"));
}

TEST_F(Debug, AnAdapterThatCrashesOrNeverAnswersIsReported) {
  dap::Timeouts t;
  t.Request = 300ms;
  t.Exit = 200ms;
  debugging().Debugger().SetTimeouts(t);
  struct Case {
    const char* mode;
    const char* said;
  } cases[] = {
      {"crash", "The debug session failed: dap: the adapter ended the session"},
      {"silent", "The debug session failed: dap: initialize: dap: no answer from the adapter to initialize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    debugFile({scripted(c.mode)});
    key(Key::F5);
    ASSERT_TRUE(turnUntil([&] { return modalTitle() == "Debug"; }));
    EXPECT_THAT(modalText(), HasSubstr(c.said));
    EXPECT_FALSE(debugging().Active());
    key(Key::Enter);
    run();
  }
}

TEST_F(Debug, TheAdaptersProgramRunsInATerminalWindowThatReadsInput) {
  debugFile({scripted("normal", {{"console", "integratedTerminal"},
                                 {"terminalArgs", {"/bin/sh", "-c", "read v; echo got $v; sleep 30"}},
                                 {"terminalCwd", dir_},
                                 {"stopOnEntry", true}})});
  key(Key::F5);
  ASSERT_TRUE(stoppedAt(0));
  EXPECT_TRUE(logHas("response runInTerminal"));
  std::shared_ptr<ui::Window> terminal;
  for (const auto& w : app_->desktop().Windows()) {
    if (w->Title() == "prog") terminal = w;
  }
  ASSERT_TRUE(terminal) << "a terminal window titled as the adapter asked";
  app_->desktop().Focus(terminal);
  type(U"hello");
  key(Key::Enter);
  EXPECT_TRUE(turnUntil([&] { return screenHas("got hello"); }));
  // Stopping the session ends the program in the terminal too.
  key(Key::F5, ModShift);
  ASSERT_TRUE(ended());
  auto* pane = dynamic_cast<TerminalPane*>(app_->paneOf(*app_->desktop().Active()));
  ASSERT_TRUE(pane);
  EXPECT_TRUE(turnUntil([&] { return pane->View().Exited(); }));
}

TEST_F(Debug, ClosingTheEditorEndsEvenAStubbornAdapterWithinABound) {
  debugFile({scripted("stubborn", {{"stopOnEntry", true}})});
  key(Key::F5);
  ASSERT_TRUE(turnUntil([&] { return state() == dap::State::Stopped; }));
  ASSERT_EQ(testing::PgrepStatus(dir_), 0) << "the adapter runs";
  auto before = std::chrono::steady_clock::now();
  app_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_EQ(testing::PgrepStatus(dir_), 1) << "nothing of the session is left";
}

}  // namespace
}  // namespace zg::app
