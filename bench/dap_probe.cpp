// Measures the debugger's session from its owner's side, the way the application's loop sees
// it: a loop thread that runs what the session posts, timing each task and the wait for each
// result.
//
//   dap_probe steps ADAPTER [N]     N steps over; per step the time from Next to the new state
//                                   (stack, scopes, variables, watches), and how long after the
//                                   adapter's last answer the state was complete
//   dap_probe array [N]             a variables view of an array of N (100000) elements: opening
//                                   it, then PgDn through it and End, per key the time until the
//                                   rows it shows are there
//   dap_probe flood [BYTES]         the adapter writes BYTES (100 MB) of output: the longest task
//                                   the loop ran and the longest it waited between tasks
//
// ADAPTER is "scripted", "debugpy" or "delve"; the scripted adapter is the unit tests'.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "dap/debugger.hpp"
#include "dap/test_support.hpp"
#include "dap/variables_view.hpp"
#include "platform/files.hpp"
#include "platform/screen.hpp"
#include "platform/test_support.hpp"
#include "theme/theme.hpp"

namespace {

using namespace zg;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A loop that times what it runs.
class TimedLoop {
 public:
  dap::PostFunc Post() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mu_);
      tasks_.push_back({Clock::now(), std::move(task)});
    };
  }
  // Runs tasks until the condition holds; false after the timeout.
  template <class Condition>
  bool RunUntil(Condition condition, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    for (auto until = Clock::now() + timeout; Clock::now() < until;) {
      if (condition()) return true;
      std::deque<Task> batch;
      {
        std::lock_guard lock(mu_);
        batch.swap(tasks_);
      }
      for (Task& t : batch) {
        auto began = Clock::now();
        lastPosted = std::max(lastPosted, t.posted);
        t.run();
        longestTask = std::max(longestTask, Clock::now() - began);
      }
      if (batch.empty()) std::this_thread::yield();
    }
    return condition();
  }
  Clock::time_point lastPosted{};
  Clock::duration longestTask{};

 private:
  struct Task {
    Clock::time_point posted;
    std::function<void()> run;
  };
  std::mutex mu_;
  std::deque<Task> tasks_;
};

struct Stats {
  std::vector<double> values;
  void add(double v) { values.push_back(v); }
  void print(const char* what) {
    if (values.empty()) return;
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()))]; };
    std::printf("%-44s n=%zu median %.2f ms  p90 %.2f ms  max %.2f ms\n", what, values.size(), at(0.5), at(0.9),
                values.back());
  }
};

std::string dir;
// Where a real adapter's program is stopped first: a breakpoint on its first statement.
std::pair<std::string, int> firstLine;

dap::Configuration adapter(const std::string& name) {
  if (name == "debugpy") {
    std::string file = dir + "/main.py";
    std::string text = "x = 0\n";
    for (int i = 0; i < 200; ++i) text += "x = x + 1\n";
    text += "print(x)\n";
    (void)WriteFileAtomic(file, text);
    firstLine = {file, 0};
    dap::Configuration c{"debugpy", {"/usr/bin/python3", "-m", "debugpy.adapter"}, false, "launch",
                         {{"program", file}, {"console", "internalConsole"}}};
    return c;
  }
  if (name == "delve") {
    std::string text = "package main\n\nimport \"fmt\"\n\nfunc main() {\n\tx := 0\n";
    for (int i = 0; i < 200; ++i) text += "\tx = x + 1\n";
    text += "\tfmt.Println(x)\n}\n";
    (void)WriteFileAtomic(dir + "/main.go", text);
    (void)WriteFileAtomic(dir + "/go.mod", "module example.com/probe\n\ngo 1.19\n");
    firstLine = {dir + "/main.go", 5};
    dap::Configuration c{"delve", {"dlv", "dap", "--client-addr={address}"}, false, "launch",
                         {{"mode", "debug"}, {"program", dir}}};
    return c;
  }
  return dap::testing::Scripted("normal", {{"program", dir + "/prog.txt"}, {"stopOnEntry", true}});
}

dap::DebuggerOptions options(TimedLoop& loop) {
  dap::DebuggerOptions o;
  o.Post = loop.Post();
  o.ProjectDir = dir;
  o.Profile.Slug = "zarvo-golo";
  o.Timeouts.Launch = std::chrono::seconds(240);
  return o;
}

// Stopped with the stack, the watches and the first scope's variables there.
bool complete(dap::Session& s) {
  if (s.State() != dap::State::Stopped || !s.CurrentFrame() || s.Variables().Roots().empty()) return false;
  for (const auto& w : s.Watches().Roots()) {
    if (w->V.Value == "…") return false;
  }
  const auto& scope = *s.Variables().Roots().front();
  return !scope.Expanded || scope.Fetched();
}

int steps(const std::string& name, int n) {
  testing::ScopedEnv lines("SCRIPTED_LINES", "1000");
  TimedLoop loop;
  dap::Debugger debugger(options(loop));
  debugger.AddWatch("x");
  dap::Configuration configuration = adapter(name);
  if (!firstLine.first.empty()) debugger.Breakpoints().Toggle(firstLine.first, firstLine.second);
  if (auto started = debugger.Start(configuration); !started) {
    std::fprintf(stderr, "%s\n", started.error().Message().c_str());
    return 1;
  }
  dap::Session& s = *debugger.Session();
  if (!loop.RunUntil([&] { return complete(s); }, std::chrono::seconds(240))) {
    std::fprintf(stderr, "never stopped (%s; state %d, %zu frames, %zu scopes)\n",
                 s.Err() ? s.Err()->Message().c_str() : "no error", static_cast<int>(s.State()), s.Frames().size(),
                 s.Variables().Roots().size());
    for (const auto& [path, bs] : debugger.Breakpoints().Files()) {
      for (const auto& b : bs) std::fprintf(stderr, "  breakpoint %s:%d %d %s\n", path.c_str(), b.Line + 1, b.Verification.Verified, b.Verification.Message.c_str());
    }
    for (const auto& line : s.Console().Lines()) std::fprintf(stderr, "  %s\n", line.Text.c_str());
    return 1;
  }
  Stats step, after;
  for (int i = 0; i < n; ++i) {
    loop.lastPosted = {};
    auto began = Clock::now();
    s.Next();
    if (!loop.RunUntil([&] { return complete(s); })) {
      std::fprintf(stderr, "step %d never completed\n", i);
      return 1;
    }
    auto done = Clock::now();
    step.add(ms(done - began));
    after.add(ms(done - loop.lastPosted));
  }
  std::printf("adapter %s\n", name.c_str());
  step.print("step to complete state");
  after.print("state complete after the last answer");
  std::printf("%-44s %.2f ms\n", "longest loop task", ms(loop.longestTask));
  debugger.Stop();
  loop.RunUntil([&] { return s.Gone(); }, std::chrono::seconds(10));
  return 0;
}

int array(std::int64_t size) {
  testing::ScopedEnv arraySize("SCRIPTED_ARRAY", std::to_string(size).c_str());
  TimedLoop loop;
  dap::Debugger debugger(options(loop));
  (void)debugger.Start(adapter("scripted"));
  dap::Session& s = *debugger.Session();
  loop.RunUntil([&] { return complete(s); });
  MemoryScreen screen(120, 40);
  theme::Theme theme = theme::Default("");
  dap::VariablesView view(debugger, dap::VariablesView::Variables);
  view.SetBounds({0, 0, 120, 40});
  view.SetFocused(true);
  // A key is done when every visible row shows a variable.
  auto shown = [&] {
    view.Draw(ui::Painter(screen), theme);
    auto& vars = s.Variables();
    for (std::int64_t r = view.Top(); r < std::min(vars.RowCount(), view.Top() + 40); ++r) {
      auto row = vars.At(r);
      if (!row.Node || (row.Node->Expanded && !row.Node->Fetched())) return false;
    }
    return true;
  };
  Stats keys;
  auto key = [&](KeyEvent k) {
    auto began = Clock::now();
    view.HandleKey(k);
    loop.RunUntil(shown);
    keys.add(ms(Clock::now() - began));
  };
  key(KeyEvent::Of(Key::Down));
  key(KeyEvent::Of(Key::Down));
  auto began = Clock::now();
  key(KeyEvent::Of(Key::Right));
  double open = ms(Clock::now() - began);
  for (int i = 0; i < 200; ++i) key(KeyEvent::Of(Key::PgDn));
  key(KeyEvent::Of(Key::End));
  for (int i = 0; i < 50; ++i) key(KeyEvent::Of(Key::PgUp));
  std::printf("array of %lld elements: opened in %.2f ms, %lld rows\n", static_cast<long long>(size), open,
              static_cast<long long>(s.Variables().RowCount()));
  keys.print("key until its rows are shown");
  std::printf("%-44s %.2f ms\n", "longest loop task", ms(loop.longestTask));
  return 0;
}

int flood(long long bytes) {
  testing::ScopedEnv floodBytes("FLOOD_BYTES", std::to_string(bytes).c_str());
  TimedLoop loop;
  dap::Debugger debugger(options(loop));
  auto began = Clock::now();
  (void)debugger.Start(dap::testing::Scripted("flood", {{"program", dir + "/prog.txt"}}));
  dap::Session& s = *debugger.Session();
  // The loop also draws a console view every turn, as the application would.
  Clock::duration longestGap{};
  auto last = Clock::now();
  bool stopped = loop.RunUntil([&] {
    auto now = Clock::now();
    longestGap = std::max(longestGap, now - last);
    last = now;
    return s.State() == dap::State::Stopped;
  }, std::chrono::seconds(600));
  std::printf("flood of %lld bytes: %s in %.0f ms; console keeps %zu lines\n", bytes, stopped ? "stopped" : "NOT stopped",
              ms(Clock::now() - began), s.Console().Lines().size());
  std::printf("%-44s %.2f ms\n", "longest loop task", ms(loop.longestTask));
  std::printf("%-44s %.2f ms\n", "longest wait between loop turns", ms(longestGap));
  return stopped ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  zg::testing::TempDir tmp("dapprobe");
  dir = CanonicalPath(tmp.Path());
  std::string what = argc > 1 ? argv[1] : "";
  if (what == "steps") return steps(argc > 2 ? argv[2] : "scripted", argc > 3 ? std::atoi(argv[3]) : 50);
  if (what == "array") return array(argc > 2 ? std::atoll(argv[2]) : 100000);
  if (what == "flood") return flood(argc > 2 ? std::atoll(argv[2]) : 100'000'000);
  std::fprintf(stderr, "usage: dap_probe steps ADAPTER [N] | array [N] | flood [BYTES]\n");
  return 2;
}
