// The debugger in the application against real adapters from Debian, driven by keys as a user
// drives it: debugpy on a small Python program and delve on a small Go program. A breakpoint
// hit and shown, a conditional one from the dialog, steps over, into and out, a frame's
// variables and a watch in their windows, the program's output in the console, and Stop and
// closing the editor ending everything. Without an adapter the test skips; under CI=true it
// fails, since the set-up script installs them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/debug_test_support.hpp"
#include "debug_programs.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"

namespace zg::app {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

using Program = integration::DebugProgram;
using integration::Debugpy;
using integration::Delve;

class AppRealAdapter : public testing::DebugFixture,
                       public ::testing::WithParamInterface<Program (*)(const std::string&)> {
 protected:
  void SetUp() override {
    dir_ = CanonicalPath(dir_);
    program_ = GetParam()(dir_);
    if (!program_.missing.empty()) {
      if (GetEnv("CI") == "true") FAIL() << program_.missing << " (scripts/install-test-deps.sh installs it)";
      GTEST_SKIP() << program_.missing;
    }
    write(BaseName(program_.file), program_.text);
    write("go.mod", "module example.com/prog\n\ngo 1.19\n");
    debugFile({{program_.name, program_.adapter, program_.arguments}});
    dap::Timeouts t;
    // Building a Go program for debugging can take a while on a busy machine.
    t.Launch = 240s;
    t.Request = 30s;
    debugging().Debugger().SetTimeouts(t);
    app_->Open(program_.file);
  }

  void breakpointAt(int line) {
    view()->GoToLine(line + 1);
    key(Key::F9, ModCtrl);
    run();
  }
  // Turns the loop until the screen shows the text.
  bool shows(const std::string& text) { return turnFor(30s, [&] { return screenHas(text); }); }

  Program program_;
  zg::testing::ScopedEnv noProxy_{"GOPROXY", "off"};
  zg::testing::ScopedEnv noToolchain_{"GOTOOLCHAIN", "local"};
};

TEST_P(AppRealAdapter, BreakpointsStepsVariablesWatchOutputAndStop) {
  const Program& p = program_;
  breakpointAt(p.first);
  // The conditional breakpoint, from the dialog.
  view()->GoToLine(p.loopBody + 1);
  app_->debugging().BreakpointOptions();
  auto condition = std::dynamic_pointer_cast<ui::InputLine>(app_->topModal()->Controls()[1]);
  ASSERT_TRUE(condition);
  condition->SetText("i == 2");
  key(Key::Enter);
  run();
  // The windows, side by side with the editor.
  debugWindow(U'v');
  debugWindow(U'w');
  key(Key::Insert);
  type(U"x");
  key(Key::Enter);
  run();
  ASSERT_EQ(debugging().Debugger().Watches(), std::vector<std::string>{"x"});
  app_->desktop().Focus(app_->windowFor(p.file));
  app_->desktop().Tile();

  key(Key::F5);
  ASSERT_TRUE(stoppedAt(p.first, 240s));
  EXPECT_TRUE(shows("Stopped: breakpoint")) << screen_->RowText(screen_->Height() - 1);
  key(Key::F11);
  ASSERT_TRUE(stoppedAt(p.first + 1, 60s));

  // The condition lets the first two rounds of the loop go by.
  key(Key::F5);
  ASSERT_TRUE(stoppedAt(p.loopBody, 60s));
  EXPECT_TRUE(shows("i = 2"));
  // The watch: 1 + 0 + 1.
  EXPECT_TRUE(turnFor(30s, [&] {
    const auto& roots = session()->Watches().Roots();
    return roots.size() == 1 && roots[0]->V.Value == "2";
  }));
  EXPECT_TRUE(shows("x = 2"));

  breakpointAt(p.call);
  key(Key::F5);
  ASSERT_TRUE(stoppedAt(p.call, 60s));
  key(Key::F11, ModCtrl);
  ASSERT_TRUE(stoppedAt(p.inHelper, 60s));
  EXPECT_TRUE(shows("n = 4"));
  key(Key::F11, ModShift);
  ASSERT_TRUE(turnFor(60s, [&] {
    return state() == dap::State::Stopped && session()->CurrentFrame() &&
           session()->CurrentFrame()->Name.find("helper") == std::string::npos;
  }));

  key(Key::F5);
  ASSERT_TRUE(ended(60s)) << console();
  EXPECT_FALSE(session()->Err()) << session()->Err()->Message();
  // An adapter may pass the program's last output on after it has said the program ended.
  EXPECT_TRUE(turnFor(10s, [&] { return console().find("result 8") != std::string::npos; })) << console();
  EXPECT_TRUE(turnFor(10s, [&] { return testing::PgrepStatus(dir_) == 1 && testing::ChildrenStatus() == 1; }))
      << "the program and adapter are gone";
}

TEST_P(AppRealAdapter, StopAndClosingTheEditorEndTheAdapterAndTheProgram) {
  breakpointAt(program_.first);
  key(Key::F5);
  ASSERT_TRUE(stoppedAt(program_.first, 240s));
  key(Key::F5, ModShift);
  ASSERT_TRUE(ended(15s));
  EXPECT_FALSE(session()->Err());
  EXPECT_TRUE(turnFor(15s, [&] { return testing::PgrepStatus(dir_) == 1 && testing::ChildrenStatus() == 1; }))
      << "a process of the session is left";

  key(Key::F5);
  ASSERT_TRUE(stoppedAt(program_.first, 240s));
  ASSERT_EQ(testing::PgrepStatus(dir_), 0);
  ASSERT_EQ(testing::ChildrenStatus(), 0);
  app_.reset();
  // Ending the adapter is bounded, and once the application is gone it is done.
  EXPECT_EQ(testing::ChildrenStatus(), 1) << "the adapter outlived the editor";
  EXPECT_TRUE(zg::testing::WaitUntil([&] { return testing::PgrepStatus(dir_) == 1; }, 5s))
      << "the program outlived the editor";
}

INSTANTIATE_TEST_SUITE_P(Adapters, AppRealAdapter, ::testing::Values(&Debugpy, &Delve),
                         [](const auto& info) { return info.index == 0 ? std::string("debugpy") : std::string("delve"); });

}  // namespace
}  // namespace zg::app
