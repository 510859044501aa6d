#include "terminal/view.hpp"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <future>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/screen.hpp"
#include "platform/test_support.hpp"
#include "theme/test_support.hpp"
#include "ui/painter.hpp"

namespace zg::terminal {

// Holds the view's lock as a reader does while it parses.
struct ViewTesting {
  static std::unique_lock<std::mutex> HoldParseLock(View& view) { return std::unique_lock(view.mu_); }
};

namespace {

using namespace std::chrono_literals;

constexpr std::string_view styleKeys[] = {"terminal.text", "terminal.cursor"};

const theme::testing::KeyedTheme& keyed() {
  static const theme::testing::KeyedTheme theme(styleKeys);
  return theme;
}

ViewOptions shell(std::string script, int width = 0, int height = 0) {
  ViewOptions options;
  options.Shell = "/bin/sh";
  options.Args = {"-c", std::move(script)};
  options.Width = width;
  options.Height = height;
  return options;
}

std::shared_ptr<View> open(ViewOptions options) {
  auto view = View::NewView(std::move(options));
  EXPECT_TRUE(view.has_value()) << view.error().Message();
  if (!view) std::abort();
  return *view;
}

// The child runs at its own pace.
template <class Condition>
bool eventually(Condition condition) {
  return zg::testing::WaitUntil(condition, 20s);
}

// Draws the view as a frame of the loop does: the cursor hidden first, then the view.
void draw(View& view, MemoryScreen& screen) {
  screen.HideCursor();
  view.Draw(ui::Painter(screen), keyed().Get());
}

// The rows of the view's area as drawn, without trailing blanks, one per line.
std::string drawnText(View& view) {
  ui::Rect b = view.Bounds();
  MemoryScreen screen(b.Right(), b.Bottom());
  draw(view, screen);
  std::string out;
  for (int y = b.Y; y < b.Bottom(); ++y) {
    std::string row = screen.RowText(y, b.X, b.W);
    row.erase(row.find_last_not_of(' ') + 1);
    out += row + "\n";
  }
  return out;
}

bool shows(View& view, std::string_view text) { return drawnText(view).find(text) != std::string::npos; }

TEST(View, DrawsTheChildsScreenInTheThemesColours) {
  std::atomic<int> changes = 0;
  ViewOptions options = shell("printf 'plain \\033[31;44mred\\033[0m'; read x", 20, 3);
  options.OnChange = [&changes] { ++changes; };
  auto view = open(std::move(options));
  view->SetBounds({2, 1, 20, 3});
  ASSERT_TRUE(eventually([&] { return changes > 0 && shows(*view, "plain red"); }));
  EXPECT_FALSE(view->Exited());

  MemoryScreen screen(30, 6);
  draw(*view, screen);
  EXPECT_EQ(screen.RowText(1, 2, 9), "plain red");
  EXPECT_EQ(keyed().ColoursAt(screen, 2, 1), "terminal.text/terminal.text");
  EXPECT_EQ(screen.GetCell(8, 1).style, (Style{Color::Palette(1), Color::Palette(4)}));
  EXPECT_EQ(keyed().KeyAt(screen, 21, 3), "terminal.text");  // the area's last cell
  EXPECT_EQ(screen.GetCell(1, 1), Cell{});                   // outside the bounds
  EXPECT_EQ(keyed().KeyAt(screen, 11, 1), "terminal.cursor");
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(screen.CursorX(), 11);
  EXPECT_EQ(screen.CursorY(), 1);

  view->SetFocused(false);
  draw(*view, screen);
  EXPECT_EQ(keyed().KeyAt(screen, 11, 1), "terminal.text");
  EXPECT_FALSE(screen.CursorVisible());

  // A program that hides the cursor has none drawn, focused or not.
  auto hidden = open(shell("printf 'x\\033[?25l'; read x", 10, 2));
  hidden->SetBounds({0, 0, 10, 2});
  ASSERT_TRUE(eventually([&] { return shows(*hidden, "x"); }));
  MemoryScreen small(10, 2);
  draw(*hidden, small);
  EXPECT_EQ(keyed().KeyAt(small, 1, 0), "terminal.text");
  EXPECT_FALSE(small.CursorVisible());
}

// The child's wide characters and marks are drawn as the cells its screen holds, and never
// reach past the view's right edge (where a window has its frame).
TEST(View, DrawsWideAndCombiningCharactersWhole) {
  auto view = open(shell("printf '\344\270\255\346\226\207\345\255\227 wide e\314\201'; read x", 5, 3));
  view->SetBounds({1, 0, 5, 3});
  ASSERT_TRUE(eventually([&] { return shows(*view, "e\xcc\x81"); }));
  MemoryScreen screen(7, 3);
  for (int y = 0; y < 3; ++y) screen.SetCell(6, y, U'│', {});
  draw(*view, screen);
  // 字 has no room in the first row's last column and wraps.
  EXPECT_EQ(screen.RowText(0, 1, 5), "中文 ");
  EXPECT_EQ(screen.RowText(1, 1, 5), "字 wi");
  EXPECT_EQ(screen.RowText(2, 1, 5), "de e\xcc\x81 ");
  for (int y = 0; y < 3; ++y) EXPECT_EQ(screen.RowText(y, 6, 1), "│") << y;
}

TEST(View, NewBoundsResizeTheScreenAndTheChildsTerminal) {
  auto view = open(shell("stty size; read a; stty size; printf '%99s|\\n' ''; read b; stty size; read c"));
  view->SetBounds({0, 0, 80, 24});  // the size it started at
  ASSERT_TRUE(eventually([&] { return shows(*view, "24 80"); })) << drawnText(*view);
  view->SetBounds({0, 0, 100, 30});
  EXPECT_TRUE(view->HandleKey(KeyEvent::Of(Key::Enter)));
  ASSERT_TRUE(eventually([&] { return shows(*view, "30 100"); })) << drawnText(*view);
  // The screen is as wide as the view: the bar lands in its last column, not on the next row.
  EXPECT_TRUE(eventually([&] { return shows(*view, "\n" + std::string(99, ' ') + "|\n"); })) << drawnText(*view);
  view->SetBounds({3, 2, 40, 10});
  EXPECT_TRUE(view->HandleKey(KeyEvent::Of(Key::Enter)));
  ASSERT_TRUE(eventually([&] { return shows(*view, "10 40"); })) << drawnText(*view);
}

TEST(View, ScrollingBackThroughHistory) {
  testing::TempDir dir("termview");
  // 50 lines in a 20-row view: 31 of them go to the scrollback, 32 to 50 stay on the screen
  // above the cursor's empty row. More output comes once the test creates the file "go".
  ViewOptions options =
      shell("seq 1 50; while [ ! -e go ]; do sleep 0.02; done; echo more; read x", 30, 20);
  options.Dir = dir.Path();
  auto view = open(std::move(options));
  view->SetBounds({0, 0, 30, 20});
  ASSERT_TRUE(eventually([&] { return shows(*view, "\n50\n"); })) << drawnText(*view);

  auto firstRow = [&] { return drawnText(*view).substr(0, drawnText(*view).find('\n')); };
  auto lastRow = [&] {
    std::string text = drawnText(*view);
    text.pop_back();
    return text.substr(text.rfind('\n') + 1);
  };
  EXPECT_EQ(firstRow(), "32");

  const KeyEvent pageUp = KeyEvent::Of(Key::PgUp, ModShift), pageDown = KeyEvent::Of(Key::PgDn, ModShift);
  EXPECT_TRUE(view->HandleKey(pageUp));
  EXPECT_EQ(view->ScrollOffset(), 19);
  EXPECT_EQ(firstRow(), "13");
  EXPECT_EQ(lastRow(), "32");  // history above, the screen's first row below
  MemoryScreen screen(30, 20);
  draw(*view, screen);
  EXPECT_FALSE(screen.CursorVisible());
  for (int y = 0; y < 20; ++y) EXPECT_EQ(keyed().KeyAt(screen, 0, y), "terminal.text") << y;

  EXPECT_TRUE(view->HandleKey(pageUp));
  EXPECT_EQ(view->ScrollOffset(), 31);  // the oldest line is the limit
  EXPECT_EQ(firstRow(), "1");
  EXPECT_TRUE(view->HandleKey(pageUp));
  EXPECT_EQ(view->ScrollOffset(), 31);
  EXPECT_TRUE(view->HandleKey(pageDown));
  EXPECT_EQ(view->ScrollOffset(), 12);
  EXPECT_EQ(firstRow(), "20");

  struct MouseCase {
    MouseEvent event;
    bool handled;
    int offset;
  } mouse[] = {
      {{5, 5, WheelDown}, true, 9},
      {{5, 5, WheelUp}, true, 12},
      {{5, 5, ButtonPrimary}, true, 12},
      {{5, 5, ButtonNone}, false, 12},
      {{5, 5, ButtonSecondary}, false, 12},
      {{30, 5, WheelUp}, false, 12},  // outside the bounds
  };
  for (const auto& m : mouse) {
    EXPECT_EQ(view->HandleMouse(m.event), m.handled) << m.event.buttons << " at " << m.event.x;
    EXPECT_EQ(view->ScrollOffset(), m.offset) << m.event.buttons << " at " << m.event.x;
  }

  // Output while scrolled back brings the live screen back.
  dir.Write("go", "");
  ASSERT_TRUE(eventually([&] { return view->ScrollOffset() == 0; }));
  EXPECT_TRUE(eventually([&] { return shows(*view, "\nmore\n"); })) << drawnText(*view);

  // So does typing.
  view->ScrollBy(5);
  EXPECT_EQ(view->ScrollOffset(), 5);
  EXPECT_TRUE(view->HandleKey(KeyEvent::Char(U'a')));
  EXPECT_EQ(view->ScrollOffset(), 0);
  view->ScrollBy(-3);
  EXPECT_EQ(view->ScrollOffset(), 0);

  // An unfocused view takes no keys at all.
  view->SetFocused(false);
  EXPECT_FALSE(view->HandleKey(pageUp));
  EXPECT_FALSE(view->HandleKey(KeyEvent::Char(U'a')));
  EXPECT_EQ(view->ScrollOffset(), 0);
}

TEST(View, KeysReachTheChildAsAnXtermSendsThem) {
  // The child reads raw bytes and shows them in hex; A> and N> follow the cursor mode changes.
  auto view = open(shell(
      "stty raw -echo opost; printf '\\033[?1hA>'; head -c 3 | od -An -tx1; "
      "printf '\\033[?1lN>'; head -c 3 | od -An -tx1; printf 'K>'; head -c 3 | od -An -tx1",
      40, 6));
  view->SetBounds({0, 0, 40, 6});
  ASSERT_TRUE(eventually([&] { return shows(*view, "A>"); })) << drawnText(*view);
  EXPECT_TRUE(view->HandleKey(KeyEvent::Of(Key::Up)));
  ASSERT_TRUE(eventually([&] { return shows(*view, "A> 1b 4f 41\n"); })) << drawnText(*view);

  ASSERT_TRUE(eventually([&] { return shows(*view, "N>"); })) << drawnText(*view);
  EXPECT_TRUE(view->HandleKey(KeyEvent::Of(Key::Up)));
  ASSERT_TRUE(eventually([&] { return shows(*view, "N> 1b 5b 41\n"); })) << drawnText(*view);

  ASSERT_TRUE(eventually([&] { return shows(*view, "K>"); })) << drawnText(*view);
  EXPECT_FALSE(view->HandleKey(KeyEvent::Of(static_cast<Key>(200))));  // sends nothing
  EXPECT_TRUE(view->HandleKey(KeyEvent::Char(U'x', ModAlt)));
  EXPECT_TRUE(view->HandleKey(KeyEvent::Of(Key::CtrlC)));
  EXPECT_TRUE(eventually([&] { return shows(*view, "K> 1b 78 03\n"); })) << drawnText(*view);
}

TEST(View, AfterTheChildExitsTheScreenStaysAndKeysAreLeftToTheApplication) {
  std::atomic<int> exits = 0, changes = 0;
  ViewOptions options = shell("printf bye", 20, 3);
  options.OnExit = [&exits] { ++exits; };
  options.OnChange = [&changes] { ++changes; };
  auto view = open(std::move(options));
  view->SetBounds({0, 0, 20, 3});
  ASSERT_TRUE(eventually([&] { return view->Exited(); }));
  EXPECT_TRUE(eventually([&] { return exits == 1 && changes > 0; }));

  EXPECT_FALSE(view->HandleKey(KeyEvent::Char(U'a')));
  EXPECT_FALSE(view->HandleKey(KeyEvent::Of(Key::Enter)));
  EXPECT_TRUE(view->HandleKey(KeyEvent::Of(Key::PgUp, ModShift)));  // scrolling still works
  EXPECT_EQ(drawnText(*view), "bye\n\n\n");
  EXPECT_EQ(view->Title(), "sh");

  EXPECT_TRUE(view->Close().has_value());
  EXPECT_TRUE(view->Close().has_value());
  EXPECT_EQ(exits, 1);
}

TEST(View, CloseEndsARunningChildAndTheThreads) {
  std::atomic<int> exits = 0, changes = 0;
  ViewOptions options = shell("echo started; exec sleep 30");
  options.OnExit = [&exits] { ++exits; };
  options.OnChange = [&changes] { ++changes; };
  auto view = open(std::move(options));
  view->SetBounds({0, 0, 20, 5});
  ASSERT_TRUE(eventually([&] { return shows(*view, "started"); }));
  int before = changes;

  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(view->Close().has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "the child was not ended";
  EXPECT_TRUE(view->Exited());
  // Both threads have finished: the exit was announced once and the loop woken a last time.
  EXPECT_EQ(exits, 1);
  EXPECT_GT(changes, before);
  EXPECT_FALSE(view->HandleKey(KeyEvent::Char(U'a')));
  EXPECT_TRUE(shows(*view, "started"));
}

TEST(View, OutputAndExitStatusReachTheirObserversInOrder) {
  std::mutex mu;
  std::string output, events;
  ViewOptions options = shell("printf 'one\\ntwo\\n'; exit 4", 20, 4);
  options.OnOutput = [&](std::string_view bytes) {
    std::lock_guard lock(mu);
    output.append(bytes);
  };
  options.OnExited = [&](const ExitStatus& status) {
    std::lock_guard lock(mu);
    events += fmt::format("exited {} {};", status.Code, status.Signal);
  };
  options.OnExit = [&] {
    std::lock_guard lock(mu);
    events += "exit;";
  };
  auto view = open(std::move(options));
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mu);
    return events == "exited 4 0;exit;";
  }));
  std::lock_guard lock(mu);
  EXPECT_EQ(output, "one\r\ntwo\r\n");  // the bytes as the terminal gave them
  ASSERT_TRUE(view->Status());
  EXPECT_EQ(view->Status()->Code, 4);
  EXPECT_EQ(view->LastLines(5), (std::vector<std::string>{"one", "two"}));
}

TEST(View, KillEndsTheChildAndKeepsItsOutput) {
  auto view = open(shell("echo started; exec sleep 30", 20, 4));
  ASSERT_TRUE(eventually([&] { return view->LastLines(1) == std::vector<std::string>{"started"}; }));
  EXPECT_FALSE(view->Status());
  EXPECT_TRUE(view->Kill().has_value());
  ASSERT_TRUE(eventually([&] { return view->Exited(); }));
  ASSERT_TRUE(view->Status());
  EXPECT_EQ(view->Status()->Signal, SIGKILL);
  EXPECT_EQ(view->LastLines(1), std::vector<std::string>{"started"});
}

TEST(View, Titles) {
  struct Case {
    std::string name;
    std::string script;
    std::string want;
  } cases[] = {
      {"", "exit 0", "sh"},
      {"make all", "exit 0", "make all"},
      {"make all", "printf '\\033]2;set by the child\\007'; read x", "set by the child"},
  };
  for (const auto& c : cases) {
    ViewOptions options = shell(c.script);
    options.Name = c.name;
    auto view = open(std::move(options));
    EXPECT_TRUE(eventually([&] { return view->Title() == c.want; })) << view->Title();
  }

  // A reset clears the screen, not the title.
  auto view = open(shell("printf '\\033]2;mine\\007text'; read x; printf '\\033c'; read y"));
  view->SetBounds({0, 0, 20, 5});
  ASSERT_TRUE(eventually([&] { return view->Title() == "mine" && shows(*view, "text"); }));
  EXPECT_TRUE(view->HandleKey(KeyEvent::Of(Key::Enter)));
  ASSERT_TRUE(eventually([&] { return !shows(*view, "text"); })) << drawnText(*view);
  EXPECT_EQ(view->Title(), "mine");
}

TEST(View, FastOutputWakesTheLoopAtMostOncePerInterval) {
  std::atomic<int> changes = 0;
  ViewOptions options = shell("head -c 400000 /dev/zero | tr '\\0' x", 80, 24);
  options.OnChange = [&changes] { ++changes; };
  auto start = std::chrono::steady_clock::now();
  auto view = open(std::move(options));
  view->SetBounds({0, 0, 80, 24});
  ASSERT_TRUE(zg::testing::WaitUntil([&] { return view->Exited(); }, 60s));
  ASSERT_TRUE(view->Close().has_value());
  auto elapsed = std::chrono::steady_clock::now() - start;
  // About 50 reads of 8192 bytes; one wake-up per interval at most, and the last one at the end.
  EXPECT_GE(changes, 1);
  EXPECT_LE(changes, elapsed / refreshInterval + 2) << "in " << (elapsed / 1ms) << " ms";
  EXPECT_TRUE(shows(*view, "xxxxxxxxxx"));
}

TEST(View, StartFailuresAreReturned) {
  ViewOptions options;
  options.Shell = "/nonexistent/program";
  auto view = View::NewView(std::move(options));
  ASSERT_FALSE(view.has_value());
  EXPECT_EQ(view.error().Message(), "/nonexistent/program: no such file or directory");
}

// A program that reads n bytes raw and prints them in hex, after asking for bracketed pastes
// when bracketed is set.
ViewOptions hexReader(int n, bool bracketed) {
  std::string script = "stty raw -echo; ";
  if (bracketed) script += "printf '\\033[?2004h'; ";
  script += "printf 'ready\\r\\n'; head -c " + std::to_string(n) + " | od -An -tx1 | tr -d ' \\n'; printf '|'; sleep 30";
  return shell(script, 120, 10);
}

TEST(View, APasteIsOneWriteBracketedWhenTheProgramAskedForIt) {
  struct Case {
    bool bracketed;
    std::string text;
    std::string hex;  // what the program read
  };
  const Case cases[] = {
      // Line ends go as carriage returns.
      {false, "a\nb\r\nc", "610d620d63"},
      // Between the markers, and a marker in the text cannot end the paste early.
      {true, "x\x1b[201~y", "1b5b3230307e78791b5b3230317e"},
  };
  for (const auto& c : cases) {
    auto view = open(hexReader(static_cast<int>(c.hex.size() / 2), c.bracketed));
    view->SetBounds({0, 0, 120, 10});
    ASSERT_TRUE(eventually([&] { return shows(*view, "ready"); })) << drawnText(*view);
    ASSERT_TRUE(view->Paste(c.text));
    EXPECT_TRUE(eventually([&] { return shows(*view, c.hex + "|"); })) << drawnText(*view);
  }
}

TEST(View, AProgramThatNeverReadsCannotHoldUpKeysOrPastes) {
  // Raw, so the terminal keeps what it is sent rather than dropping a line that grows too long.
  auto view = open(shell("stty raw -echo; printf ready; sleep 30", 40, 5));
  view->SetBounds({0, 0, 40, 5});
  ASSERT_TRUE(eventually([&] { return shows(*view, "ready"); })) << drawnText(*view);
  std::string megabyte(1 << 20, 'x');
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(view->Paste(megabyte)) << i;
  // Past the limit the paste is refused with a reason, and nothing blocks.
  auto refused = view->Paste(megabyte);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().Message().find("not reading"), std::string::npos) << refused.error().Message();
  EXPECT_TRUE(view->HandleKey(KeyEvent::Char(U'q')));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  ASSERT_TRUE(view->Close());
}

TEST(View, AnswersReachTheChildAfterTheOutputThatAsked) {
  auto view = open(shell("stty raw -echo; printf '\\033[2;5H\\033[6n\\033[c'; head -c 15 | od -An -tx1 | tr -d ' \\n';"
                         " printf '|'; sleep 30",
                         60, 5));
  view->SetBounds({0, 0, 60, 5});
  // The cursor report, then the device attributes.
  EXPECT_TRUE(eventually([&] { return shows(*view, "1b5b323b35521b5b3f36323b323263|"); })) << drawnText(*view);
}

TEST(View, AReaderHoldingTheLockNeverHoldsUpTheLoop) {
  auto view = open(shell("stty raw -echo; printf 'before\\033]2;named\\007'; cat", 20, 4));
  view->SetBounds({0, 0, 20, 4});
  ASSERT_TRUE(eventually([&] { return shows(*view, "before") && view->Title() == "named"; })) << drawnText(*view);

  auto held = std::make_shared<std::unique_lock<std::mutex>>(ViewTesting::HoldParseLock(*view));
  // Everything the loop does with a view, while the lock is taken.
  auto loop = std::async(std::launch::async, [&] {
    std::string drawn = drawnText(*view);
    std::string title = view->Title();
    bool key = view->HandleKey(KeyEvent::Char(U'k'));
    view->SetBounds({0, 0, 30, 5});
    view->ScrollBy(3);
    bool pasted = view->Paste("p").has_value();
    return drawn + title + (key ? "+key" : "") + (pasted ? "+paste" : "");
  });
  bool returned = loop.wait_for(20s) == std::future_status::ready;
  held.reset();
  ASSERT_TRUE(returned) << "the loop waited for the lock";
  // The last frame was shown, and what was sent meanwhile arrives once the lock is free.
  EXPECT_EQ(loop.get(), "before\n\n\n\nnamed+key+paste");
  EXPECT_TRUE(eventually([&] { return shows(*view, "beforekp"); })) << drawnText(*view);
  EXPECT_EQ(view->Bounds().W, 30);
}

}  // namespace
}  // namespace zg::terminal
