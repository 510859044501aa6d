// The debugger against real adapters from Debian: debugpy on a small Python program and delve on
// a small Go program. Breakpoints, a conditional one, stepping over, into and out, a frame's
// variables, a watch, the program's output, and stopping. Without an adapter the test skips,
// but under CI=true it fails: the set-up script installs them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

#include "dap/session.hpp"
#include "dap/test_support.hpp"
#include "debug_programs.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/test_support.hpp"

namespace zg::dap {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;

using Program = integration::DebugProgram;
using integration::Debugpy;
using integration::Delve;

class RealAdapterTest : public ::testing::TestWithParam<Program (*)(const std::string&)> {
 protected:
  void SetUp() override {
    dir_ = CanonicalPath(tmp_.Path());
    program_ = GetParam()(dir_);
    if (!program_.missing.empty()) {
      if (GetEnv("CI") == "true") FAIL() << program_.missing << " (scripts/install-test-deps.sh installs it)";
      GTEST_SKIP() << program_.missing;
    }
    tmp_.Write(BaseName(program_.file), program_.text);
    tmp_.Write("go.mod", "module example.com/prog\n\ngo 1.19\n");
  }

  std::shared_ptr<Session> start() {
    SessionOptions o;
    o.Post = loop_.Post();
    o.ProjectDir = dir_;
    o.ClientID = "zarvo-golo";
    o.ClientName = "Zarvo Golo";
    o.Breakpoints = breakpoints_;
    o.Watches = watches_;
    // Building a Go program for debugging can take a while on a busy machine.
    o.Timeouts.Launch = 240s;
    o.Timeouts.Request = 30s;
    Configuration c;
    c.Name = program_.name;
    c.Adapter = program_.adapter;
    c.Arguments = program_.arguments;
    auto s = Session::Start(c, std::move(o));
    EXPECT_TRUE(s) << s.error().Message();
    return s ? *s : nullptr;
  }

  bool stoppedAt(Session& s, int line, std::chrono::seconds within = 60s) {
    bool ok = loop_.RunUntil([&] {
      return s.State() == State::Ended ||
             (s.State() == State::Stopped && s.CurrentFrame() && s.CurrentFrame()->Line == line &&
              s.Variables().RowCount() > 0);
    }, within);
    if (!ok || s.State() == State::Ended) {
      ADD_FAILURE() << "not stopped at line " << line + 1 << "; "
                    << (s.CurrentFrame() ? "at " + std::to_string(s.CurrentFrame()->Line + 1) : "nowhere") << ": "
                    << consoleText(s);
      return false;
    }
    return true;
  }

  static std::string consoleText(Session& s) {
    std::string out;
    for (const ConsoleLine& l : s.Console().Lines()) out += l.Text + "\n";
    return out;
  }

  // The value of the variable of that name among the first scope's, once it has come.
  std::string variable(Session& s, const std::string& name) {
    std::string value;
    loop_.RunUntil([&] {
      VarTree& t = s.Variables();
      for (std::int64_t r = 0; r < t.RowCount(); ++r) {
        VarRow row = t.At(r);
        if (row.Node && row.Node->Depth == 1 && row.Node->V.Name == name) {
          value = row.Node->V.Value;
          return true;
        }
      }
      return false;
    }, 10s);
    return value;
  }

  std::string watch(Session& s, std::size_t i) {
    std::string value;
    loop_.RunUntil([&] {
      auto& roots = s.Watches().Roots();
      if (i >= roots.size() || roots[i]->V.Value == "…") return false;
      value = roots[i]->V.Value;
      return true;
    }, 10s);
    return value;
  }

  zg::testing::TempDir tmp_{"dapreal"};
  zg::testing::ScopedEnv noProxy_{"GOPROXY", "off"};
  zg::testing::ScopedEnv noToolchain_{"GOTOOLCHAIN", "local"};
  std::string dir_;
  Program program_;
  testing::Loop loop_;
  std::shared_ptr<Breakpoints> breakpoints_ = std::make_shared<Breakpoints>();
  std::shared_ptr<std::vector<std::string>> watches_ = std::make_shared<std::vector<std::string>>();
};

TEST_P(RealAdapterTest, BreakpointsStepsVariablesWatchAndOutput) {
  const Program& p = program_;
  breakpoints_->Toggle(p.file, p.first);
  breakpoints_->Set(p.file, {.Line = p.loopBody, .Condition = "i == 2"});
  *watches_ = {"x"};
  auto s = start();
  ASSERT_TRUE(s);
  ASSERT_TRUE(stoppedAt(*s, p.first, 240s));
  EXPECT_TRUE(breakpoints_->At(p.file, p.first)->Verification.Verified);
  EXPECT_EQ(s->Stopped().Reason, "breakpoint");

  s->Next();
  ASSERT_TRUE(stoppedAt(*s, p.first + 1));
  EXPECT_EQ(s->Stopped().Reason, "step");

  // The condition lets the first two rounds of the loop go by.
  s->Continue();
  ASSERT_TRUE(stoppedAt(*s, p.loopBody));
  EXPECT_EQ(variable(*s, "i"), "2");
  EXPECT_EQ(watch(*s, 0), "2");  // 1 + 0 + 1

  breakpoints_->Toggle(p.file, p.call);
  s->SendBreakpoints(p.file);
  s->Continue();
  ASSERT_TRUE(stoppedAt(*s, p.call));
  EXPECT_EQ(watch(*s, 0), "4");
  s->StepIn();
  ASSERT_TRUE(stoppedAt(*s, p.inHelper));
  EXPECT_EQ(s->Frames()[0].Name.find("helper") != std::string::npos, true) << s->Frames()[0].Name;
  EXPECT_GE(s->Frames().size(), 2u);
  EXPECT_EQ(variable(*s, "n"), "4");
  s->StepOut();
  ASSERT_TRUE(loop_.RunUntil([&] {
    return s->State() == State::Stopped && s->CurrentFrame() && s->Frames().size() >= 1 &&
           s->CurrentFrame()->Name.find("helper") == std::string::npos;
  }, 60s));

  s->Continue();
  ASSERT_TRUE(loop_.RunUntil([&] { return s->State() == State::Ended; }, 60s)) << consoleText(*s);
  EXPECT_FALSE(s->Err()) << s->Err()->Message();
  // An adapter may pass the program's last output on after it has said the program ended.
  EXPECT_TRUE(loop_.RunUntil([&] { return consoleText(*s).find("result 8") != std::string::npos; }, 10s))
      << consoleText(*s);
  EXPECT_TRUE(loop_.RunUntil([&] { return s->Gone(); }, 10s));
}

TEST_P(RealAdapterTest, StopEndsTheAdapterAndTheProgram) {
  breakpoints_->Toggle(program_.file, program_.first);
  auto s = start();
  ASSERT_TRUE(s);
  ASSERT_TRUE(stoppedAt(*s, program_.first, 240s));
  s->Stop();
  ASSERT_TRUE(loop_.RunUntil([&] { return s->Gone(); }, 15s));
  EXPECT_FALSE(s->Err());
  // Nothing runs the program any more.
  Command pgrep;
  pgrep.Program = "pgrep";
  pgrep.Args = {"-f", dir_};
  auto left = Process::Start(pgrep);
  ASSERT_TRUE(left);
  auto status = left->Wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->Code, 1) << "a process of the program is still running";
}

INSTANTIATE_TEST_SUITE_P(Adapters, RealAdapterTest, ::testing::Values(&Debugpy, &Delve),
                         [](const auto& info) { return info.index == 0 ? std::string("debugpy") : std::string("delve"); });

}  // namespace
}  // namespace zg::dap
