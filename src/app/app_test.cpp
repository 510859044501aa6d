// The application driven headless: events into a memory screen, cells out.

#include "app/app.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "ui/button.hpp"
#include "ui/draw.hpp"
#include "ui/input_line.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {
namespace {

// Window content that records the keys it is given.
class Recorder : public ui::Box {
 public:
  void Draw(const ui::Painter& p, const theme::Theme& t) override { p.Clear(t.Style("window.body")); }
  bool HandleKey(const KeyEvent& k) override {
    keys.push_back(k);
    if (log) log->push_back(k.key == Key::Rune ? std::string(1, static_cast<char>(k.ch)) : "key");
    return true;
  }
  std::vector<KeyEvent> keys;
  std::vector<std::string>* log = nullptr;
};

// A window kind with a title and no paste of its own.
class RecorderPane : public Pane {
 public:
  RecorderPane(std::string title, std::shared_ptr<Recorder> content) : Pane(content), title_(std::move(title)) {}
  std::string Title() const override { return title_; }

 private:
  std::string title_;
};

profile::Profile testProfile() {
  profile::Profile p;
  p.Name = "Zarvo Golo";
  p.Slug = "zarvo-golo";
  p.Language = "Golo";
  p.ToolsMenu = "~G~olo";
  return p;
}

class AppTest : public ::testing::Test {
 protected:
  AppTest() : screen_(80, 25), app_(screen_, "zarvo-classic", testProfile(), ".") {}

  std::shared_ptr<Recorder> open(const std::string& title) {
    auto content = std::make_shared<Recorder>();
    app_.addWindow(std::make_shared<RecorderPane>(title, content));
    return content;
  }
  // Runs the loop over everything injected so far, as the real loop would.
  void run() { ASSERT_TRUE(app_.Run()); }
  std::string activeTitle() { return app_.desktop().Active() ? app_.desktop().Active()->Title() : ""; }

  MemoryScreen screen_;
  App app_;
};

TEST_F(AppTest, DrawsMenuBarDesktopAndStatusBar) {
  run();
  EXPECT_EQ(screen_.RowText(0).substr(0, 12), " File  Edit ");
  EXPECT_EQ(screen_.Row(1, 0, 3), U"░░░");
  EXPECT_EQ(screen_.RowText(24).substr(0, 21), " F1 Describe  F2 Save");
  EXPECT_TRUE(screen_.PasteEnabled());
  EXPECT_EQ(screen_.CursorShapeSet(), CursorShape::SteadyBlock);
  EXPECT_EQ(screen_.CursorColor(), app_.theme().Style("editor.cursor").bg);
}

// On an 80-column screen an editor window's position leaves room for every key hint; the
// language status, which does not fit beside them, gives way.
TEST_F(AppTest, EightyColumnsShowEveryHintBesideThePosition) {
  app_.NewFile();
  run();
  EXPECT_EQ(screen_.RowText(24),
            " F1 Describe  F2 Save  F3 Open  F6 Window  F7 Next  F10 Menu  Alt-X Exit    1:1 ");
}

TEST_F(AppTest, TinyScreensKeepBarsApart) {
  for (int h : {1, 2}) {
    MemoryScreen s(20, h);
    App a(s, "zarvo-classic", testProfile(), ".");
    EXPECT_EQ(a.desktopRect(), (ui::Rect{0, 1, 20, 0}));
    a.layout();
    a.draw();
    EXPECT_EQ(a.status().Bounds().Y, h - 1);
  }
}

TEST_F(AppTest, UnknownThemeFallsBackToClassic) {
  MemoryScreen s(40, 10);
  App a(s, "no-such-theme", testProfile(), ".");
  EXPECT_EQ(a.themeName(), "zarvo-classic");
  EXPECT_EQ(a.theme().Name(), "Zarvo Classic");
}

TEST_F(AppTest, WindowNumbersNextAndAltDigits) {
  open("A");
  open("B");
  auto c = open("C");
  screen_.InjectKey(KeyEvent::Of(Key::F6));
  run();
  EXPECT_EQ(activeTitle(), "B");  // C went to the back
  screen_.InjectKey(KeyEvent::Char(U'1', ModAlt));
  run();
  EXPECT_EQ(activeTitle(), "C");  // the back window comes to the front
  // Alt-5 with three windows is not a global key: the active window's content gets it.
  screen_.InjectKey(KeyEvent::Char(U'5', ModAlt));
  run();
  ASSERT_EQ(c->keys.size(), 1u);
  EXPECT_EQ(c->keys[0], KeyEvent::Char(U'5', ModAlt));
}

TEST_F(AppTest, NinthWindowStartsOverAtTheCorner) {
  ui::Rect first = app_.newWindowBounds();
  EXPECT_EQ(first, (ui::Rect{0, 1, 78, 23}));
  for (int i = 0; i < 8; ++i) open("w");
  EXPECT_EQ(app_.newWindowBounds(), first);
  EXPECT_EQ(app_.desktop().Windows()[1]->Bounds(), (ui::Rect{2, 3, 76, 21}));
}

TEST_F(AppTest, DialogTakesEveryKeyAndMouseEvent) {
  auto content = open("A");
  app_.ShowMessage("Note", "hello");
  screen_.InjectKey(KeyEvent::Of(Key::F6));
  screen_.InjectKey(KeyEvent::Char(U'q'));
  screen_.InjectMouse(0, 0, ButtonPrimary);  // would open the File menu
  run();
  EXPECT_TRUE(content->keys.empty());
  EXPECT_FALSE(app_.menu().Open());
  EXPECT_EQ(app_.modalCount(), 1u);
  screen_.InjectKey(KeyEvent::Of(Key::Enter));  // OK
  run();
  EXPECT_EQ(app_.modalCount(), 0u);
}

TEST_F(AppTest, CloseActionThatOpensADialogLeavesOnlyTheNewOne) {
  auto first = ui::NewConfirmDialog("One", "first?", app_.screenRect());
  std::shared_ptr<ui::Dialog> second;
  app_.pushModal(first, [&](ui::Result r) {
    EXPECT_EQ(r, ui::ResultNo);
    second = ui::NewMessageDialog("Two", "second", app_.screenRect());
    app_.pushModal(second);
  });
  screen_.InjectKey(KeyEvent::Char(U'n', ModAlt));
  run();
  ASSERT_EQ(app_.modalCount(), 1u);
  EXPECT_EQ(app_.topModal(), second);
}

TEST_F(AppTest, OpenMenuLetsFunctionKeysThrough) {
  open("A");
  open("B");
  screen_.InjectKey(KeyEvent::Of(Key::F10));
  screen_.InjectKey(KeyEvent::Of(Key::F6));
  run();
  EXPECT_TRUE(app_.menu().Open()) << "the menu stays open";
  EXPECT_EQ(activeTitle(), "A") << "F6 still reached the global shortcuts";
}

TEST_F(AppTest, APasteIsTypedWhereTextCannotBePasted) {
  auto content = open("A");
  screen_.PostEvent(PasteEvent{"a\tb\r\n"});
  run();
  std::vector<KeyEvent> want{KeyEvent::Char(U'a'), KeyEvent::Of(Key::Tab), KeyEvent::Char(U'b'),
                             KeyEvent::Of(Key::Enter)};
  EXPECT_EQ(content->keys, want);
  // A dialog's input takes it as typed keys too: here the Enter presses OK.
  auto [dialog, input] = ui::NewPromptDialog("Q", "Name:", "", app_.screenRect());
  app_.pushModal(dialog);
  screen_.PostEvent(PasteEvent{"xy\r"});
  run();
  EXPECT_EQ(input->Text(), "xy");
  EXPECT_EQ(app_.modalCount(), 0u);
}

TEST_F(AppTest, PostsWakeTheLoopOnceAndRunInOrder) {
  std::vector<std::string> log;
  for (int i = 0; i < 1000; ++i) app_.post([&log, i] { log.push_back(std::to_string(i)); });
  EXPECT_EQ(screen_.Queued(), 1u) << "however many posts, one wake-up";
  run();
  ASSERT_EQ(log.size(), 1000u);
  EXPECT_EQ(log.front(), "0");
  EXPECT_EQ(log.back(), "999");
  // Once run, the next post wakes the loop again.
  app_.post([] {});
  EXPECT_EQ(screen_.Queued(), 1u);
}

TEST_F(AppTest, KeysKeepTheirOrderAmongPosts) {
  auto content = open("A");
  std::vector<std::string> log;
  content->log = &log;
  screen_.InjectText(U"a");
  app_.post([&] { log.push_back("p1"); });
  screen_.InjectText(U"b");
  app_.post([&] { log.push_back("p2"); });  // rides on the wake-up already queued
  screen_.InjectText(U"c");
  run();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "p1", "p2", "b", "c"}));
}

TEST_F(AppTest, AFloodOfEventsDrawsAFrameAtMostEveryFewMilliseconds) {
  auto content = open("A");
  // Keys arrive while another thread posts without pause: every key is handled, in order,
  // and frames follow the clock rather than the events, also once the keys are handled and
  // the posts alone keep coming.
  screen_.WaitForPosts(true);
  std::atomic<bool> stop{false};
  std::atomic<int> ran{0}, posted{0};
  std::thread poster([&] {
    for (int i = 0; i < 200000 && !stop; ++i) {
      app_.post([&] { ++ran; });
      ++posted;
    }
  });
  // On a busy machine the poster may start late; the keys come once it is posting.
  while (posted == 0) std::this_thread::yield();
  std::u32string typed;
  for (int i = 0; i < 5000; ++i) typed += static_cast<char32_t>(U'a' + i % 26);
  int before = screen_.Frames();
  auto start = std::chrono::steady_clock::now();
  screen_.InjectText(typed);
  while (content->keys.size() < typed.size()) run();
  auto elapsed = std::chrono::steady_clock::now() - start;
  auto frames = screen_.Frames() - before;
  stop = true;
  poster.join();
  run();
  std::u32string got;
  for (const auto& k : content->keys) got += k.ch;
  EXPECT_EQ(got, typed);
  EXPECT_GT(ran, 0);
  // One frame to start with, one per interval of events, one once they are all handled.
  EXPECT_LE(frames, elapsed / frameInterval + 2) << "frames " << frames;
}

TEST_F(AppTest, MouseMovesResizesAndClosesWindows) {
  open("A");
  auto w = app_.desktop().Active();
  bool closed = false;
  w->OnClose = [&] { return closed = true; };
  ui::Rect b = w->Bounds();
  screen_.InjectMouse(b.X + 20, b.Y, ButtonPrimary);  // title row
  screen_.InjectMouse(b.X + 25, b.Y + 3, ButtonPrimary);
  screen_.InjectMouse(b.X + 25, b.Y + 3, ButtonNone);
  run();
  EXPECT_EQ(w->Bounds(), b.Move(5, 3));
  b = w->Bounds();
  screen_.InjectMouse(b.Right() - 1, b.Bottom() - 1, ButtonPrimary);
  screen_.InjectMouse(b.Right() - 100, b.Bottom() - 100, ButtonNone);
  run();
  EXPECT_EQ(w->Bounds(), (ui::Rect{b.X, b.Y, ui::MinWindowWidth, ui::MinWindowHeight}));
  b = w->Bounds();
  screen_.InjectMouse(b.X + 3, b.Y, ButtonPrimary);  // the close box
  run();
  EXPECT_TRUE(closed);
}

TEST_F(AppTest, ADragOverTheBarsStaysWithItsWindow) {
  open("A");
  auto w = app_.desktop().Active();
  ui::Rect b = w->Bounds();
  screen_.InjectMouse(b.X + 20, b.Y, ButtonPrimary);
  screen_.InjectMouse(6, 24, ButtonPrimary);  // over the status bar's items
  screen_.InjectMouse(6, 0, ButtonPrimary);   // over the menu titles
  screen_.InjectMouse(6, 0, ButtonNone);
  run();
  EXPECT_FALSE(app_.menu().Open());
  EXPECT_FALSE(app_.quitting());
  EXPECT_EQ(w->Bounds().Y, 0) << "the title bar can be carried up to row 0";
}

TEST_F(AppTest, ResizeRecentresDialogsAndRedraws) {
  auto dialog = ui::NewConfirmDialog("Q", "?", app_.screenRect());
  app_.pushModal(dialog);
  screen_.Resize(100, 40);
  run();
  EXPECT_EQ(dialog->Bounds(), (ui::Rect{0, 0, 48, 8}.CenteredIn({0, 0, 100, 40})));
  EXPECT_EQ(screen_.Syncs(), 1);
  EXPECT_EQ(app_.desktop().Bounds(), (ui::Rect{0, 1, 100, 38}));
}

TEST_F(AppTest, AltXQuitsAndWindowListFocuses) {
  open("A");
  open("B");
  open("C");
  screen_.InjectKey(KeyEvent::Char(U'0', ModAlt));
  run();
  ASSERT_EQ(app_.modalCount(), 1u);
  EXPECT_NE(screen_.RowText(12).find("3. C"), std::string::npos);
  screen_.InjectKey(KeyEvent::Of(Key::Up));
  screen_.InjectKey(KeyEvent::Of(Key::Up));
  screen_.InjectKey(KeyEvent::Of(Key::Enter));
  run();
  EXPECT_EQ(activeTitle(), "A");
  screen_.InjectKey(KeyEvent::Char(U'X', ModAlt));
  run();
  EXPECT_TRUE(app_.quitting());
}

TEST(AboutText, ListsVersionCommitBuildAndTheme) {
  EXPECT_EQ(aboutText("Zarvo Golo", "Golo", "Zarvo Classic", {"1.0.3", "b2b07ec", "2026-09-20T07:18:13Z"}),
            "Zarvo Golo 1.0.3\n\nA text-mode editor for the Golo language,\nwritten in C++.\n\n"
            "Commit: b2b07ec\nBuilt:  2026-09-20 07:18 UTC\nTheme:  Zarvo Classic");
  EXPECT_EQ(aboutText("Z", "G", "T", {"devel", "", ""}),
            "Z devel\n\nA text-mode editor for the G language,\nwritten in C++.\n\nTheme:  T");
}

}  // namespace
}  // namespace zg::app
