// The session against the scripted adapter: the handshake and its order, stopping, stepping,
// variables in pages, watches, evaluation, the adapter's requests, and every way a session ends.
#include "dap/session.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dap/test_support.hpp"
#include "platform/test_support.hpp"

namespace zg::dap {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Contains;
using namespace std::chrono_literals;

// Runs real sessions against a scripted adapter process and checks both what the session shows and
// what the adapter received. A test fills the shared breakpoints, watches and handler, calls
// start, and then drives the loop until a condition holds, because the session's callbacks run
// from that loop. The adapter's log, read back through received, proves the order and content of
// the requests. Lines in the tests count from zero, while those in the log count from one.
class SessionTest : public ::testing::Test {
 protected:
  // Must come before start, as the adapter process inherits the variable when it is launched.
  void SetUp() override { log_ = std::make_unique<zg::testing::ScopedEnv>("SCRIPTED_LOG", tmp_.Join("log").c_str()); }

  std::shared_ptr<Session> start(const std::string& mode, Json arguments = Json::object(), Timeouts t = {}) {
    SessionOptions o;
    o.Post = loop_.Post();
    o.ProjectDir = tmp_.Path();
    o.ClientID = "zarvo-golo";
    o.ClientName = "Zarvo Golo";
    o.Breakpoints = breakpoints_;
    o.Watches = watches_;
    o.OnStopped = [this](const Frame& f) { stoppedAt_.push_back(f.Line); };
    // The handler is copied here, so a test has to assign runInTerminal_ before it calls start.
    o.OnRunInTerminal = runInTerminal_;
    o.Timeouts = t;
    if (!arguments.contains("program")) arguments["program"] = program_;
    auto s = Session::Start(testing::Scripted(mode, std::move(arguments)), std::move(o));
    EXPECT_TRUE(s) << s.error().Message();
    return s ? *s : nullptr;
  }

  // The commands the adapter received, in order.
  std::vector<std::string> received() { return testing::LoggedLines(tmp_.Join("log")); }

  bool stoppedAt(Session& s, int line) {
    return loop_.RunUntil([&] {
      // Being stopped is not enough: the stack and then the scopes arrive in later replies.
      // Waiting for a variable row means that the whole chain is done.
      return s.State() == State::Stopped && s.CurrentFrame() && s.CurrentFrame()->Line == line &&
             s.Variables().RowCount() > 0;
    });
  }

  // The value of the root or the child named so, once it has come.
  std::string valueOf(VarTree& tree, const std::string& name) {
    std::string value;
    // The tree is walked anew on each try because its nodes can be replaced between tries. A name
    // that does not come in time gives an empty string, so the test fails at its comparison.
    loop_.RunUntil([&] {
      for (std::int64_t r = 0; r < tree.RowCount(); ++r) {
        VarRow row = tree.At(r);
        if (row.Node && row.Node->V.Name == name && row.Node->V.Value != "…") {
          value = row.Node->V.Value;
          return true;
        }
      }
      return false;
    }, 5s);
    return value;
  }

  zg::testing::TempDir tmp_{"dap"};
  std::unique_ptr<zg::testing::ScopedEnv> log_;
  // The function from Post points at this loop, so a session must not post once the fixture is
  // gone.
  testing::Loop loop_;
  std::string program_ = "/src/prog.txt";
  std::shared_ptr<Breakpoints> breakpoints_ = std::make_shared<Breakpoints>();
  std::shared_ptr<std::vector<std::string>> watches_ = std::make_shared<std::vector<std::string>>();
  decltype(SessionOptions::OnRunInTerminal) runInTerminal_;
  std::vector<int> stoppedAt_;
};

TEST_F(SessionTest, HandshakeBreakpointStepsVariablesWatchesAndTheEnd) {
  breakpoints_->Toggle(program_, 2);  // line 3, which calls the helper
  breakpoints_->Toggle(program_, 40);  // no code there
  *watches_ = {"x", "nope"};
  auto s = start("normal");
  ASSERT_TRUE(s);
  ASSERT_TRUE(stoppedAt(*s, 2));
  EXPECT_EQ(s->Stopped().Reason, "breakpoint");
  // One stop calls OnStopped once, although several replies follow it.
  EXPECT_EQ(stoppedAt_, std::vector<int>{2});
  EXPECT_EQ(s->Threads().size(), 1u);
  EXPECT_TRUE(breakpoints_->At(program_, 2)->Verification.Verified);
  EXPECT_FALSE(breakpoints_->At(program_, 40)->Verification.Verified);
  EXPECT_EQ(breakpoints_->At(program_, 40)->Verification.Message, "no code on this line");
  // The uncaught filter is on by the adapter's default.
  ASSERT_EQ(breakpoints_->Filters().size(), 2u);
  EXPECT_TRUE(breakpoints_->Filters()[1].Enabled);

  // As the reference client does: launch right after initialize, configuration on
  // "initialized", and configurationDone once every breakpoint request is answered.
  auto got = received();
  std::vector<std::string> handshake;
  for (const std::string& line : got) {
    // The adapter also logs its arguments and its process standing; these lines are left out so
    // that the order of commands can be compared.
    if (!line.starts_with("args") && !line.starts_with("leader")) handshake.push_back(line);
    if (line == "configurationDone") break;
  }
  EXPECT_THAT(handshake, ElementsAre("initialize", "launch", "setBreakpoints", "breakpoints 3,41",
                                     "setFunctionBreakpoints", "setExceptionBreakpoints", "filters uncaught",
                                     "configurationDone"));
  // The second log line is "args " followed by JSON, and 5 skips that prefix.
  auto init = Json::parse(got[1].substr(5));
  // A session of its own: nothing the adapter starts can take the editor's terminal.
  EXPECT_EQ(got[2], "leader yes");
  EXPECT_EQ(init["clientID"], "zarvo-golo");
  EXPECT_EQ(init["linesStartAt1"], true);
  EXPECT_EQ(init["supportsVariablePaging"], true);
  // No terminal handler was set before start, so the session does not offer the feature.
  EXPECT_EQ(init["supportsRunInTerminalRequest"], false);

  EXPECT_EQ(valueOf(s->Variables(), "x"), "3");
  EXPECT_EQ(s->Variables().Roots().size(), 2u);
  EXPECT_FALSE(s->Variables().Roots()[1]->Expanded) << "an expensive scope stays closed";
  EXPECT_EQ(valueOf(s->Watches(), "x"), "3");
  EXPECT_EQ(valueOf(s->Watches(), "nope"), "name 'nope' is not defined");

  s->StepIn();
  ASSERT_TRUE(stoppedAt(*s, 9));
  EXPECT_EQ(s->Frames().size(), 2u);
  EXPECT_EQ(s->Frames()[0].Name, "helper");
  EXPECT_EQ(valueOf(s->Watches(), "x"), "10");
  // x went from 3 to 10. The mark has to come through even though the roots were reset to "…" in
  // between.
  EXPECT_TRUE(s->Watches().Roots()[0]->Changed);
  s->Next();
  ASSERT_TRUE(stoppedAt(*s, 10));
  s->StepOut();
  ASSERT_TRUE(stoppedAt(*s, 3));
  EXPECT_EQ(s->Frames().size(), 1u);
  // Frame 0 is already selected, so this returns without a request.
  s->SelectFrame(0);

  s->Continue();
  ASSERT_TRUE(loop_.RunUntil([&] { return s->State() == State::Ended; }));
  EXPECT_FALSE(s->Err());
  EXPECT_EQ(s->ExitCode(), 0);
  // Verification is the word of a running adapter and does not outlast its session.
  EXPECT_FALSE(breakpoints_->At(program_, 2)->Verification.Verified);
  std::vector<std::string> lines;
  for (const ConsoleLine& l : s->Console().Lines()) lines.push_back(l.Text);
  EXPECT_THAT(lines, Contains("line 8"));
  EXPECT_THAT(lines, Contains("The program exited with code 0."));
  // Ended comes before Gone. Waiting for the latter lets the adapter log its last command before
  // the log is read.
  EXPECT_TRUE(loop_.RunUntil([&] { return s->Gone(); }));
  EXPECT_EQ(received().back(), "disconnect");
}

TEST_F(SessionTest, ConditionsHitCountsAndLogPointsDecideWhereItStops) {
  struct Case {
    std::string name;
    SourceBreakpoint a, b;
    int want;
  } cases[] = {
      {"condition false, then true", {.Line = 2, .Condition = "x == 9"}, {.Line = 4, .Condition = "x == 5"}, 4},
      {"second hit", {.Line = 2, .HitCondition = "2"}, {.Line = 6}, 6},
      {"log point prints and goes on", {.Line = 2, .LogMessage = "at three"}, {.Line = 5}, 5},
      {"disabled is not sent", {.Line = 2, .Enabled = false}, {.Line = 7}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *breakpoints_ = Breakpoints();
    breakpoints_->Set(program_, c.a);
    breakpoints_->Set(program_, c.b);
    auto s = start("normal");
    ASSERT_TRUE(s);
    ASSERT_TRUE(stoppedAt(*s, c.want));
    if (!c.a.LogMessage.empty()) {
      std::vector<std::string> lines;
      for (const ConsoleLine& l : s->Console().Lines()) lines.push_back(l.Text);
      EXPECT_THAT(lines, Contains("at three"));
    }
    // Waits for the adapter to go before the next case starts another one on the same log and
    // breakpoints.
    s->Stop();
    ASSERT_TRUE(loop_.RunUntil([&] { return s->Gone(); }));
  }
}

TEST_F(SessionTest, LargeArraysComeInPagesOfTheRowsLookedAt) {
  auto s = start("normal", {{"stopOnEntry", true}});
  ASSERT_TRUE(s);
  ASSERT_TRUE(stoppedAt(*s, 0));
  VarTree& vars = s->Variables();
  ASSERT_TRUE(loop_.RunUntil([&] { return vars.RowCount() == 5; }));  // Locals, x, arr, obj, Globals
  // Row 2 is arr, its named child len takes row 3, and element i then sits at row 4 + i. The last
  // element is at 4 + 99999, which puts obj at 4 + 100000.
  VarNode* arr = vars.At(2).Node;
  ASSERT_TRUE(arr);
  ASSERT_EQ(arr->V.Name, "arr");
  vars.Expand(*arr);
  // The named children first, then every element has a row before any is fetched.
  ASSERT_TRUE(loop_.RunUntil([&] { return vars.RowCount() == 5 + 1 + 100000; }));
  EXPECT_EQ(vars.At(3).Node->V.Name, "len");
  EXPECT_EQ(vars.At(4 + 50000).Node, nullptr);
  vars.Need(4 + 49990, 20);  // rows of elements 49990..50009: two pages
  ASSERT_TRUE(loop_.RunUntil([&] { return vars.At(4 + 50009).Node; }));
  // Each element asked for here holds twice its index: 49990 gives 99980.
  EXPECT_EQ(vars.At(4 + 49990).Node->V.Value, "99980");
  EXPECT_EQ(vars.At(4 + 50009).Node->V.Name, "[50009]");
  // The pages fetched cover 49900 to 49999 and 50000 to 50099, so 50100 has a row but no node.
  EXPECT_EQ(vars.At(4 + 50100).Node, nullptr);
  EXPECT_EQ(vars.At(4 + 100000).Node->V.Name, "obj");

  std::vector<std::string> pages;
  for (const std::string& line : received()) {
    if (line.starts_with("variables 300")) pages.push_back(line);
  }
  // The named children come in one request without a range; expanding fetches no element until
  // Need is called.
  EXPECT_THAT(pages, ElementsAre("variables 300 named None None", "variables 300 indexed 49900 100",
                                 "variables 300 indexed 50000 100"));
}

TEST_F(SessionTest, EvaluateSetVariableAbandonAndDeadlines) {
  Timeouts t;
  // Short, so that the evaluation that gets no answer runs out quickly.
  t.Request = 300ms;
  auto s = start("normal", {{"stopOnEntry", true}}, t);
  ASSERT_TRUE(s);
  ASSERT_TRUE(stoppedAt(*s, 0));

  s->EvaluateInConsole("x*2");
  s->EvaluateInConsole("y");
  // Two echoed inputs and two answers make four lines.
  ASSERT_TRUE(loop_.RunUntil([&] { return s->Console().Lines().size() >= 4; }));
  std::vector<std::string> lines;
  for (const ConsoleLine& l : s->Console().Lines()) lines.push_back(l.Text);
  EXPECT_THAT(lines, ElementsAre("> x*2", "> y", "2", "name 'y' is not defined"));

  VarNode* x = s->Variables().At(1).Node;
  ASSERT_TRUE(x && x->V.Name == "x");
  std::optional<Result<void>> set;
  s->SetVariable(*x, "42", [&](Result<void> r) { set = r; });
  ASSERT_TRUE(loop_.RunUntil([&] { return set.has_value(); }));
  EXPECT_TRUE(*set);
  // The row is looked up again because the reply replaces the node's content.
  EXPECT_EQ(s->Variables().At(1).Node->V.Value, "42");
  watches_->push_back("x");
  s->RefreshWatches();
  EXPECT_EQ(valueOf(s->Watches(), "x"), "42");

  bool abandonedAnswered = false;
  std::optional<Result<Json>> late;
  auto id = s->Evaluate("slow", "hover", [&](Result<Json>) { abandonedAnswered = true; });
  s->Abandon(id);
  // The same expression again, this time left to time out. Its deadline falls after that of the
  // abandoned one, so once it has passed, the first callback has had its chance to run and must
  // have stayed silent.
  s->Evaluate("slow", "hover", [&](Result<Json> r) { late = std::move(r); });
  ASSERT_TRUE(loop_.RunUntil([&] { return late.has_value(); }));
  ASSERT_FALSE(*late);
  EXPECT_TRUE(Is(late->error(), ErrNoAnswer));
  EXPECT_EQ(late->error().Message(), "dap: no answer from the adapter to evaluate");
  EXPECT_FALSE(abandonedAnswered);
  EXPECT_THAT(received(), Contains("cancel"));
  EXPECT_EQ(s->State(), State::Stopped) << "a slow evaluation does not end the session";
}

TEST_F(SessionTest, RunInTerminalIsHandedToTheOwnerAndAnswered) {
  std::optional<RunInTerminal> asked;
  runInTerminal_ = [&](const RunInTerminal& r, std::function<void(Result<std::optional<int>>)> answer) {
    asked = r;
    // Answers from inside the handler, so the session must cope with a reply that comes before the
    // call returns.
    answer(4242);
  };
  auto s = start("normal", {{"console", "integratedTerminal"}, {"stopOnEntry", true}});
  ASSERT_TRUE(s);
  ASSERT_TRUE(stoppedAt(*s, 0));
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->Args, (std::vector<std::string>{"prog", "--flag"}));
  EXPECT_EQ(asked->Cwd, "/tmp");
  EXPECT_EQ(asked->Env, (std::vector<std::pair<std::string, std::string>>{{"A", "1"}, {"B", ""}}));
  EXPECT_THAT(received(), Contains("response runInTerminal"));
}

// Each mode breaks in its own way, and the session must end with an error that names the cause.
// For "silent" the request deadline is what ends it, so it is kept short here. Messages are
// compared by part, since some carry further detail.
TEST_F(SessionTest, EveryBrokenAdapterEndsTheSessionWithAReason) {
  Timeouts t;
  t.Request = 500ms;
  t.Exit = 200ms;
  struct Case {
    std::string mode;
    std::string want;
  } cases[] = {
      {"crash", "dap: the adapter ended the session"},
      {"garbage", "dap: unreadable message: "},
      {"deep", "dap: unreadable message: nested deeper than 512 levels"},
      {"silent", "dap: initialize: dap: no answer from the adapter to initialize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    auto s = start(c.mode, Json::object(), t);
    ASSERT_TRUE(s);
    ASSERT_TRUE(loop_.RunUntil([&] { return s->State() == State::Ended; }, 5s));
    ASSERT_TRUE(s->Err());
    EXPECT_THAT(s->Err()->Message(), HasSubstr(c.want));
    EXPECT_TRUE(loop_.RunUntil([&] { return s->Gone(); }, 5s));
  }
}

// The stop and exit bounds add up to 500 ms; the limit of 2 s leaves room for a slow machine. A
// stop the user asked for leaves no error, even when the adapter does not obey.
TEST_F(SessionTest, StopEndsEvenAnAdapterThatIgnoresItWithinItsBound) {
  Timeouts t;
  t.Stop = 300ms;
  t.Exit = 200ms;
  auto s = start("stubborn", {{"stopOnEntry", true}}, t);
  ASSERT_TRUE(s);
  ASSERT_TRUE(stoppedAt(*s, 0));
  auto began = std::chrono::steady_clock::now();
  s->Stop();
  ASSERT_TRUE(loop_.RunUntil([&] { return s->Gone(); }, 5s));
  EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
  EXPECT_FALSE(s->Err());
  auto got = received();
  EXPECT_THAT(got, Contains("terminate"));
  EXPECT_THAT(got, Contains("disconnect"));
}

TEST_F(SessionTest, AFloodOfOutputKeepsABoundedTailAndTheStopBehindIt) {
  // Set before start so that the adapter inherits it, and kept for the whole test.
  zg::testing::ScopedEnv bytes("FLOOD_BYTES", "20000000");
  auto s = start("flood");
  ASSERT_TRUE(s);
  ASSERT_TRUE(loop_.RunUntil([&] { return s->State() == State::Stopped; }, 60s));
  const auto& lines = s->Console().Lines();
  // The stop is waited for first, so the flood has been taken in by now. The newest line must
  // survive, and the oldest one kept must be a whole line of 99 characters, which shows that
  // trimming does not cut through a line.
  EXPECT_LE(lines.size(), MaxConsoleLines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().Text, "the end");
  EXPECT_EQ(lines.front().Text, std::string(99, 'y'));
}

}  // namespace
}  // namespace zg::dap
