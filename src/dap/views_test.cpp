// The debugger's views, headless, over a debugger whose session talks to the scripted adapter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dap/breakpoints_view.hpp"
#include "dap/call_stack_view.hpp"
#include "dap/console_view.hpp"
#include "dap/debugger.hpp"
#include "dap/test_support.hpp"
#include "dap/variables_view.hpp"
#include "platform/screen.hpp"
#include "platform/test_support.hpp"
#include "theme/test_support.hpp"

namespace zg::dap {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each key the tests expect from keyAt is in this list.
constexpr std::string_view styleKeys[] = {
    "default", "tree.text", "tree.selected", "tree.unfocused", "scrollbar", "scrollbar.thumb", "input",
    "input.focused", "debug.breakpoint", "debug.breakpoint.unverified", "debug.breakpoint.disabled",
    "debug.stopped", "debug.variable.name", "debug.variable.value", "debug.variable.changed",
    "debug.console.error", "debug.console.info", "debug.console.input"};
// Built on the first call and shared by all tests.
const theme::testing::KeyedTheme& keyed() {
  static const theme::testing::KeyedTheme theme(styleKeys);
  return theme;
}

KeyEvent press(Key k) { return KeyEvent::Of(k); }

// Gives each test its own directory, loop, screen and debugger. The debugger is declared last and
// so destroyed first, while the loop it posts to and the directory it was given still exist.
class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Names the log that received() reads back, and is set before a debugger exists that could
    // start a session.
    log_ = std::make_unique<zg::testing::ScopedEnv>("SCRIPTED_LOG", tmp_.Join("log").c_str());
    DebuggerOptions o;
    o.Post = loop_.Post();
    o.ProjectDir = tmp_.Path();
    o.Profile.Slug = "zarvo-golo";
    debugger_ = std::make_unique<Debugger>(std::move(o));
  }

  // Stops on entry unless the caller passes other arguments. A failed ASSERT leaves only this
  // helper, so the tests go on to check stoppedAt themselves.
  void start(Json arguments = {{"stopOnEntry", true}}) {
    arguments["program"] = program_;
    ASSERT_TRUE(debugger_->Start(testing::Scripted("normal", arguments)));
  }

  // Needs a started session. The stop alone is not enough: the frame and the variables are waited
  // for too, so that the views have rows to draw. Lines count from 0 here, and the views show them
  // one higher.
  bool stoppedAt(int line) {
    return loop_.RunUntil([&] {
      Session* s = debugger_->Session();
      return s->State() == State::Stopped && s->CurrentFrame() && s->CurrentFrame()->Line == line &&
             s->Variables().RowCount() > 0;
    });
  }

  // The widget's rows as text, without the last column and trailing blanks, after the loop
  // has run what drawing asked for.
  std::vector<std::string> shown(ui::Widget& w) {
    // The first draw makes the view ask for the rows it lacks, and the second shows the answers
    // that have been posted by then. An answer that takes longer needs showsRow, which repeats
    // this until the text appears.
    w.Draw(ui::Painter(screen_), keyed().Get());
    loop_.RunPosted();
    w.Draw(ui::Painter(screen_), keyed().Get());
    std::vector<std::string> out;
    ui::Rect b = w.Bounds();
    for (int y = 0; y < b.H; ++y) {
      std::string text = screen_.RowText(b.Y + y, b.X, b.W - 1);
      // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
      // erased.
      text.erase(text.find_last_not_of(' ') + 1);
      out.push_back(text);
    }
    return out;
  }

  // Shows the widget until a row holds the text.
  bool showsRow(ui::Widget& w, const std::string& text) {
    return loop_.RunUntil([&] {
      auto rows = shown(w);
      return std::ranges::find(rows, text) != rows.end();
    });
  }

  // Reads the screen as it was last drawn, so it belongs after a call of shown.
  std::string keyAt(int x, int y) { return keyed().KeyAt(screen_, x, y); }

  std::vector<std::string> received() { return testing::LoggedLines(tmp_.Join("log")); }

  zg::testing::TempDir tmp_{"dapviews"};
  std::unique_ptr<zg::testing::ScopedEnv> log_;
  testing::Loop loop_;
  MemoryScreen screen_{60, 20};
  std::string program_ = "/src/prog.txt";
  std::unique_ptr<Debugger> debugger_;
};

TEST_F(ViewsTest, CallStackShowsThreadsAndFramesAndChoosingAFrameMovesThere) {
  CallStackView view(*debugger_);
  view.SetBounds({0, 0, 40, 6});
  view.SetFocused(true);
  EXPECT_EQ(shown(view)[0], " No debug session");
  debugger_->Breakpoints().Toggle(program_, 10);  // in the helper, called from line 3
  start(Json::object());
  ASSERT_TRUE(stoppedAt(10));
  std::vector<Frame> chosen;
  view.OnFrame = [&](const Frame& f) { chosen.push_back(f); };
  EXPECT_THAT(shown(view), ElementsAre("▼ MainThread (stopped: breakpoint)", "  ► helper  prog.txt:11",
                                       "    main  prog.txt:4", "", "", ""));
  EXPECT_EQ(keyAt(2, 1), "debug.stopped");
  EXPECT_EQ(keyAt(12, 1), "debug.variable.value");
  // End goes to the last row, the frame of main, and Enter chooses it. The callback, the session's
  // frame index and the marker in the next drawing must all agree on it.
  view.HandleKey(press(Key::End));
  view.HandleKey(press(Key::Enter));
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].Line, 3);
  EXPECT_EQ(debugger_->Session()->FrameIndex(), 1);
  EXPECT_EQ(shown(view)[2], "  ► main  prog.txt:4");
}

TEST_F(ViewsTest, VariablesOpenScrollThroughAPagedArrayAndEditAValue) {
  VariablesView view(*debugger_, VariablesView::Variables);
  view.SetBounds({0, 0, 40, 8});
  view.SetFocused(true);
  start();
  ASSERT_TRUE(stoppedAt(0));
  ASSERT_TRUE(showsRow(view, "    x = 1"));
  EXPECT_THAT(shown(view), ElementsAre("▼ Locals", "    x = 1", "  ▶ arr = array(100000)", "  ▶ obj = {...}",
                                       "▶ Globals", "", "", ""));
  // x is at depth 1, so its name starts at column 1 * 2 + 2 = 4; the name takes one column and " =
  // " three, which puts the value at 8.
  EXPECT_EQ(keyAt(4, 1), "debug.variable.name");
  EXPECT_EQ(keyAt(8, 1), "debug.variable.value");
  view.HandleKey(press(Key::Down));
  view.HandleKey(press(Key::Down));
  view.HandleKey(press(Key::Right));
  ASSERT_TRUE(showsRow(view, "      [0] = 0"));
  view.HandleKey(press(Key::End));
  ASSERT_TRUE(showsRow(view, "▶ Globals"));
  // Globals can be drawn before the elements above it have come, so the last element is waited for
  // separately.
  ASSERT_TRUE(showsRow(view, "      [99999] = 199998"));
  view.HandleKey(press(Key::PgUp));
  view.HandleKey(press(Key::PgUp));
  // Two page steps of seven rows lead from Globals up to this element: twelve rows from it to
  // [99999], then obj, then Globals. It still lies in the last page of 100, so scrolling here asks
  // for nothing new.
  EXPECT_EQ(shown(view)[0], "      [99987] = 199974");
  int pages = 0;
  // The comparison adds 1 for each request for elements of the array; the request for its named
  // children does not match.
  for (const std::string& line : received()) pages += line.starts_with("variables 300 indexed");
  EXPECT_EQ(pages, 2) << "the first page and the last, nothing between";

  // Back at x: F2 edits its value in place.
  view.HandleKey(press(Key::Home));
  view.HandleKey(press(Key::Down));
  view.HandleKey(press(Key::F2));
  ASSERT_TRUE(view.Editing());
  view.HandleKey(KeyEvent::Of(Key::CtrlU));
  for (char32_t c : std::u32string(U"42")) view.HandleKey(KeyEvent::Char(c));
  view.HandleKey(press(Key::Enter));
  EXPECT_FALSE(view.Editing());
  // The editor closes at once, but the new value has to come back through the session, hence the
  // wait.
  EXPECT_TRUE(showsRow(view, "    x = 42"));
}

TEST_F(ViewsTest, WatchesAreAddedEvaluatedEditedAndRemoved) {
  VariablesView view(*debugger_, VariablesView::Watches);
  view.SetBounds({0, 0, 40, 5});
  view.SetFocused(true);
  EXPECT_EQ(shown(view)[0], " Ins adds a watch");
  view.HandleKey(press(Key::Insert));
  for (char32_t c : std::u32string(U"x*2")) view.HandleKey(KeyEvent::Char(c));
  view.HandleKey(press(Key::Enter));
  EXPECT_EQ(debugger_->Watches(), std::vector<std::string>{"x*2"});
  // With no session the row is the bare expression, without a value.
  EXPECT_EQ(shown(view)[0], "  x*2");
  start();
  ASSERT_TRUE(stoppedAt(0));
  ASSERT_TRUE(showsRow(view, "  x*2 = 2"));
  // The result has no children, so Enter edits the watch and does not open it.
  view.HandleKey(press(Key::Enter));  // edits the expression
  ASSERT_TRUE(view.Editing());
  view.HandleKey(press(Key::End));  // the expression starts selected; End keeps it
  // The two presses take away "*2" and leave x, whose value is 1.
  view.HandleKey(press(Key::Backspace));
  view.HandleKey(press(Key::Backspace));
  view.HandleKey(press(Key::Enter));
  ASSERT_TRUE(showsRow(view, "  x = 1"));
  view.HandleKey(press(Key::Delete));
  EXPECT_TRUE(debugger_->Watches().empty());
  EXPECT_EQ(shown(view)[0], " Ins adds a watch");
}

TEST_F(ViewsTest, ConsoleFollowsTheOutputWrapsAndEvaluatesWhatIsTyped) {
  ConsoleView view(*debugger_);
  view.SetBounds({0, 0, 21, 6});
  view.SetFocused(true);
  start();
  ASSERT_TRUE(stoppedAt(0));
  Console& c = debugger_->Session()->Console();
  for (int i = 0; i < 50; ++i) c.AppendLine(Category::Output, "out " + std::to_string(i));
  c.AppendLine(Category::Error, "a line too long for the view");
  auto rows = shown(view);
  // Of the six rows the last is the input. The long line wraps within 20 columns into two rows,
  // which leaves three for output, 47 to 49.
  EXPECT_THAT(rows, ElementsAre("out 47", "out 48", "out 49", "a line too long for", "the view", ""));
  EXPECT_EQ(keyAt(0, 3), "debug.console.error");

  for (char32_t ch : std::u32string(U"x*2")) view.HandleKey(KeyEvent::Char(ch));
  view.HandleKey(press(Key::Enter));
  ASSERT_TRUE(showsRow(view, "2"));
  EXPECT_EQ(shown(view)[3], "> x*2");
  EXPECT_EQ(keyAt(0, 3), "debug.console.input");
  view.HandleKey(press(Key::Up));
  EXPECT_EQ(view.Input().Text(), "x*2");

  // A page is the rows shown less one: the top row of the page before is the last of this one.
  std::string top = shown(view)[0];
  view.HandleKey(press(Key::PgUp));
  EXPECT_FALSE(view.Following());
  rows = shown(view);
  EXPECT_EQ(rows[4], top);
  c.AppendLine(Category::Output, "more");
  EXPECT_EQ(shown(view)[4], top) << "a view scrolled up stays where it is";
  view.HandleKey(press(Key::PgDn));
  // One page down is not enough: the view was 4 rows up and "more" added a fifth, so a step of 4
  // leaves one to go.
  view.HandleKey(press(Key::PgDn));
  EXPECT_TRUE(view.Following());
  EXPECT_EQ(shown(view)[4], "more");
}

TEST_F(ViewsTest, BreakpointsListTogglesAndRemovesAndTheSessionHears) {
  BreakpointsView view(*debugger_);
  view.SetBounds({0, 0, 60, 6});
  view.SetFocused(true);
  debugger_->Breakpoints().Toggle(program_, 4);
  debugger_->Breakpoints().Set(program_, {.Line = 40, .Condition = "x == 1"});
  start();
  ASSERT_TRUE(stoppedAt(0));
  // The program has code on the first line but not on the second, so the adapter turns that one
  // down and its reason follows the condition.
  EXPECT_THAT(shown(view), ElementsAre("[ ] Raised Exceptions", "[×] Uncaught Exceptions", "[×] ● prog.txt:5",
                                       "[×] ○ prog.txt:41 if x == 1 — no code on this line", "", ""));
  EXPECT_EQ(keyAt(4, 2), "debug.breakpoint");
  EXPECT_EQ(keyAt(4, 3), "debug.breakpoint.unverified");

  view.HandleKey(press(Key::Down));
  view.HandleKey(press(Key::Down));
  view.HandleKey(KeyEvent::Char(U' '));
  EXPECT_FALSE(debugger_->Breakpoints().At(program_, 4)->Enabled);
  view.HandleKey(press(Key::Down));
  EXPECT_EQ(shown(view)[2], "[ ] ○ prog.txt:5");
  EXPECT_EQ(keyAt(4, 2), "debug.breakpoint.disabled");
  view.HandleKey(press(Key::Delete));
  EXPECT_EQ(debugger_->Breakpoints().In(program_).size(), 1u);
  view.HandleKey(press(Key::Home));
  view.HandleKey(KeyEvent::Char(U' '));
  EXPECT_TRUE(debugger_->Breakpoints().Filters()[0].Enabled);
  // The filter change is the last thing sent, so once it is in the log the earlier requests are
  // there as well.
  ASSERT_TRUE(loop_.RunUntil([&] { return received().back() == "filters raised,uncaught"; }));
  auto got = received();
  EXPECT_THAT(got, Contains("breakpoints 5,41"));
  EXPECT_THAT(got, Contains("breakpoints 41"));
  EXPECT_THAT(got, Contains("breakpoints "));
}

}  // namespace
}  // namespace zg::dap
