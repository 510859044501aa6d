// The application's language features against the real server peer: announcing documents,
// diagnostic marks and the status line, completion, going to a definition, references, the
// Problems list, and what closing a window does to diagnostics.
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "editor_with_server_test.hpp"
#include "platform/test_support.hpp"
#include "ui/list_box.hpp"

namespace zg::app {
namespace {

using namespace std::chrono_literals;

const std::string source =
    "type Shape\n"
    "  field width\n"
    "func area\n"
    "  var result\n"
    "  println(width) bad\n"
    "  pri\n";

class AppLanguage : public testing::EditorWithServerTest {
 protected:
  AppLanguage() : EditorWithServerTest(source) {}
  void SetUp() override {
    EditorWithServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    log_.emplace("GOLO_LSP_LOG", (peer_->Project() + "/server.log").c_str());
    slow_.emplace("GOLO_LSP_SLOW_MS", "1500");  // completion on lines that say "slow"
    StartEditor();
  }

  // How often the server was told a file was opened.
  int opens(const std::string& path) {
    auto log = ReadFile(peer_->Project() + "/server.log");
    int n = 0;
    for (std::size_t at = 0; log && (at = log->find("open file://" + path + "\n", at)) != std::string::npos; ++at) ++n;
    return n;
  }

  std::optional<zg::testing::ScopedEnv> log_, slow_;
};

TEST_F(AppLanguage, DiagnosticsCompletionDefinitionReferencesProblems) {
  ASSERT_TRUE(turnUntil([&] { return app_->language().Session().Status() == "LSP: ready"; })) << app_->language().Session().Status();
  // The window opened before the server was ready is announced, and its error comes back as a
  // mark on line 5 and in the status line.
  ASSERT_TRUE(turnUntil([&] { return view().CurrentMarks().contains(4); }));
  EXPECT_EQ(view().CurrentMarks().at(4), editor::MarkError);
  EXPECT_TRUE(app_->language().Session().Knows(file_));
  // Beside every key hint at 100 columns, the message is cut.
  EXPECT_NE(screen_->RowText(29).find("1:1  ⚠ bad word in"), std::string::npos) << screen_->RowText(29);

  // Completion after "pri" offers println; accepting drops the snippet placeholders.
  view().Buffer().SetCursor({5, 5});
  app_->completion().Request();
  ASSERT_TRUE(turnUntil([&] { return app_->completion().Box().Visible(); }));
  // The document's words "pri" and "println", then the server's own println snippet.
  EXPECT_EQ(app_->completion().Box().Count(), 3);
  key(Key::Down);
  key(Key::Down);
  key(Key::Enter);
  ASSERT_TRUE(turnUntil([&] { return !app_->completion().Box().Visible(); }));
  EXPECT_EQ(view().Buffer().Line(5), "  println(value)");

  // The definition of "width" on line 5 is its first occurrence, on line 2.
  view().Buffer().SetCursor({4, 12});
  key(Key::F12);
  ASSERT_TRUE(turnUntil([&] { return view().Buffer().Cursor() == buffer::Position{1, 8}; }));

  // References: two places, offered in a choice dialog with the lines' text.
  view().Buffer().SetCursor({4, 12});
  key(Key::F12, ModShift);
  ASSERT_TRUE(turnUntil([&] { return app_->topModal() != nullptr; }));
  EXPECT_EQ(app_->topModal()->Title(), "References (2)");
  key(Key::Esc);

  // The Problems list holds the one error.
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 0; }));
  app_->language().ShowProblems();
  ASSERT_TRUE(app_->topModal());
  EXPECT_EQ(app_->topModal()->Title(), "Problems (1)");
  key(Key::Esc);

  // Closing the window forgets its diagnostics at once.
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 0; }));
  view().Buffer().SetText(source);  // unmodified-looking content does not matter: answer No
  app_->CloseFile();
  if (app_->topModal()) screen_->InjectKey(KeyEvent::Char(U'n', ModAlt));
  ASSERT_TRUE(turnUntil([&] { return app_->desktop().Count() == 0; }));
  EXPECT_TRUE(app_->language().Session().Diagnostics(file_).empty());
  EXPECT_FALSE(app_->language().Session().Knows(file_));
}

TEST_F(AppLanguage, AFileOpenedJustAsTheServerBecomesReadyIsAnnouncedOnce) {
  // The session is ready, and the loop has not yet turned to announce what is open.
  ASSERT_TRUE(zg::testing::WaitUntil([&] { return app_->language().Session().Ready(); }, 20s));
  std::string second = peer_->Project() + "/second.golo";
  ASSERT_TRUE(WriteFileAtomic(second, "type Second\n"));
  app_->Open(second);
  ASSERT_TRUE(turnUntil([&] { return opens(second) > 0 && opens(file_) > 0; }));
  app_->language().SendChanges(true);  // anything still queued is written before the check
  ASSERT_TRUE(turnUntil([&] { return !app_->language().Session().Busy(); }));
  EXPECT_EQ(opens(second), 1);
  EXPECT_EQ(opens(file_), 1);
}

TEST_F(AppLanguage, ASlowAnswerNeverHoldsUpTypingAndEscGivesItUp) {
  ASSERT_TRUE(turnUntil([&] { return app_->language().Session().Ready(); }));
  view().Buffer().SetCursor({5, 5});
  for (char32_t c : std::u32string(U"\nslow")) screen_->InjectKey(c == '\n' ? KeyEvent::Of(Key::Enter) : KeyEvent::Char(c));
  // "." asks for completion; what is typed after it shows in the same turn, long before the
  // answer comes.
  screen_->InjectText(U".pr");
  auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(app_->Run());
  EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
  EXPECT_EQ(view().Buffer().Line(6), "  slow.pr");
  EXPECT_FALSE(app_->completion().Box().Visible());
  ASSERT_TRUE(turnUntil([&] { return screen_->RowText(29).find("LSP: waiting…") != std::string::npos; }));
  // The answer fits what was typed since: the box opens narrowed to it.
  ASSERT_TRUE(turnUntil([&] { return app_->completion().Box().Visible(); }));
  EXPECT_GT(app_->completion().Box().Count(), 0);
  key(Key::Esc);

  // Asked again, then Esc before the answer: the server is told, and no box opens.
  ASSERT_TRUE(turnUntil([&] { return !app_->completion().Box().Visible(); }));
  screen_->InjectText(U".");
  ASSERT_TRUE(turnUntil([&] { return !app_->language().PendingNotice().empty(); }));  // sent by now
  key(Key::Esc);
  ASSERT_TRUE(turnUntil([&] { return ReadFile(peer_->Project() + "/server.log").value_or("").find("cancelled completion") != std::string::npos; }));
  EXPECT_EQ(app_->status().Message(), "Gave up waiting for the language server");
  std::this_thread::sleep_for(1600ms);  // past the answer's time: nothing may open now
  ASSERT_TRUE(app_->Run());
  EXPECT_FALSE(app_->completion().Box().Visible());

  // A definition asked about a text that changes before the answer is dropped.
  view().Buffer().SetCursor({4, 12});
  key(Key::F12);
  screen_->InjectText(U"x");
  ASSERT_TRUE(app_->Run());
  buffer::Position typed = view().Buffer().Cursor();
  ASSERT_TRUE(turnUntil([&] { return app_->language().PendingNotice().empty() && !app_->language().CancelPending(); }));
  EXPECT_EQ(view().Buffer().Cursor(), typed);
}

// The same application with a server that takes changes as edited ranges.
class AppLanguageIncremental : public AppLanguage {
 protected:
  zg::testing::ScopedEnv sync_{"GOLO_LSP_SYNC", "incremental"};
  std::string heldPath_ = zg::testing::TempDir("held").Path() + ".txt";
  zg::testing::ScopedEnv held_{"GOLO_LSP_HELD", heldPath_.c_str()};
};

// Typing, pastes over selections, deleting lines, undo and redo in two windows on the file, a
// reload from disk: whatever the user does, the server ends with the editor's exact text.
TEST_F(AppLanguageIncremental, EveryEditKeepsTheServerInStep) {
  ASSERT_TRUE(turnUntil([&] { return app_->language().Session().WantsRanges(); }));
  app_->NewWindowOnFile();
  std::mt19937 random(7);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::u32string typed[] = {U"x", U"é", U"😀", U"世", U"\t"};
  for (int step = 0; step < 300; ++step) {
    if (pick(10) == 0) app_->desktop().Next();  // the other window, with its own cursor
    editor::View& v = view();
    buffer::Position at{pick(v.Buffer().LineCount()), 0};
    at.Col = pick(v.Buffer().LineLen(at.Line) + 1);
    v.Buffer().SetCursor(at);
    switch (pick(7)) {
      case 0: screen_->PostEvent(PasteEvent{"pasted\n😀 two\n"}); break;
      case 1: key(Key::Backspace); break;
      case 2: key(Key::Delete); break;
      case 3: key(Key::Enter); break;
      case 4: key(Key::CtrlZ); break;
      case 5:
        key(Key::End, ModShift);
        screen_->InjectText(U"sel");
        break;
      default: screen_->InjectText(typed[pick(5)]); break;
    }
    ASSERT_TRUE(app_->Run());
  }
  auto inStep = [&] {
    std::string want = view().Buffer().ValidText();
    return turnUntil([&] { return ReadFile(heldPath_).value_or("") == want; });
  };
  EXPECT_TRUE(inStep()) << "server: " << Json(ReadFile(heldPath_).value_or("")).dump()
                        << "\neditor: " << Json(view().Buffer().ValidText()).dump();
  // A reload sends the whole text; ranges go on correctly after it.
  key(Key::F2);
  ASSERT_TRUE(WriteFileAtomic(file_, "reloaded\n"));
  app_->reloadChangedFiles();
  view().Buffer().SetCursor({0, 8});
  screen_->InjectText(U"!");
  ASSERT_TRUE(app_->Run());
  EXPECT_TRUE(inStep());
}

TEST(AppLanguageOff, WithoutAServerCommandsSayTheStatus) {
  MemoryScreen screen(80, 24);
  profile::Profile p;
  p.ToolsMenu = "~G~olo";
  App app(screen, "zarvo-classic", p, ".");
  app.NewFile();
  app.language().GoToDefinition();
  EXPECT_EQ(app.status().Message(), "LSP: off");
  app.language().ShowProblems();
  EXPECT_EQ(app.status().Message(), "LSP: off");
  app.completion().Request();
  EXPECT_EQ(app.status().Message(), "LSP: off");
  EXPECT_EQ(app.language().Report(), (std::vector<std::string>{"LSP: off", "", "Editing and colouring work without it;",
                                                           "only completion needs a language server."}));
}

}  // namespace
}  // namespace zg::app
