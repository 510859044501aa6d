// Measures the debugger in the editor from outside its process, as a user's terminal sees it:
// the editor runs on a pseudo-terminal at 120x40 in a scratch project whose debug file starts
// the scripted adapter of the tests.
//
//   debug_probe EDITOR steps COUNT         steps over a program's lines: from the adapter's
//                                          answer with the new stack (the adapter notes when
//                                          it sent it) to the frame that marks the new line,
//                                          and from the key to that frame
//   debug_probe EDITOR array ELEMENTS      the Variables window over an array of that many
//                                          elements: opening it, then keys that page through
//                                          it and jump to its end, each to its frame
//   debug_probe EDITOR flood BYTES         keys typed into the Debug console while the
//                                          program writes BYTES to it, each to its frame, and
//                                          how long the output took to show whole
//
// The adapter's clock and the probe's are the same: both read CLOCK_MONOTONIC.

#include <string>
#include <vector>

#include "pty_editor.hpp"

#ifndef ZG_DAP_TESTDATA
#define ZG_DAP_TESTDATA "src/dap/testdata"
#endif

namespace {

using namespace zg::bench;

const std::string F5 = "\x1b[15~", F11 = "\x1b[23~", Down = "\x1b[B", Right = "\x1b[C", PgDn = "\x1b[6~",
                  PgUp = "\x1b[5~", End = "\x1b[F", Home = "\x1b[H";
// The marker of the line where the program stopped.
const std::string stoppedMark = "►";

// A scratch project with a program of `lines` lines and a debug file that starts the scripted
// adapter in the mode on it.
void project(const Scratch& s, int lines, const std::string& mode, const std::string& more = "") {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + "\n";
  writeFile(s.dir / "prog.golo", text);
  writeFile(s.dir / ".zarvo-golo/debug.toml",
            "[[configuration]]\nname = \"probe\"\nadapter = [\"/usr/bin/python3\", \"" ZG_DAP_TESTDATA
            "/scripted_adapter.py\", \"" + mode + "\"]\n[configuration.arguments]\nprogram = \"" +
                (s.dir / "prog.golo").string() + "\"\nstopOnEntry = true\n" + more);
}

// Sends the key and waits for the next thing the editor writes; the time that took.
double toFrame(Editor& e, const std::string& key) {
  std::size_t offset = e.Out().size();
  auto sent = Clock::now();
  e.Send(key);
  for (auto until = sent + 10s; e.Out().size() == offset;) {
    if (Clock::now() > until) fail("no frame after a key");
    e.Pump(20ms);
  }
  return ms(Clock::now() - sent);
}

std::vector<std::int64_t> times(const fs::path& file) {
  std::vector<std::int64_t> out;
  std::istringstream in(readText(file.string()));
  for (std::int64_t t; in >> t;) out.push_back(t);
  return out;
}

void startStopped(Editor& e) {
  if (!e.WaitFor("Alt-X", 0)) fail("no first frame");
  e.Settle();
  std::size_t offset = e.Out().size();
  e.Send(F5);
  if (!e.WaitFor(stoppedMark, offset)) fail("the program never stopped");
  e.Settle(200ms);
}

void steps(const std::string& binary, int count) {
  Scratch s("debug-probe");
  project(s, count + 10, "normal");
  fs::path log = s.dir / "times";
  Editor e(binary, s.dir, {"-no-lsp", "prog.golo"},
           {"SCRIPTED_LINES=" + std::to_string(count + 10), "SCRIPTED_TIMES=" + log.string()});
  startStopped(e);
  std::vector<double> afterAnswer, afterKey;
  for (int i = 0; i < count; ++i) {
    std::size_t offset = e.Out().size();
    auto sent = Clock::now();
    e.Send(F11);
    auto shown = e.WaitFor(stoppedMark, offset, 10s);
    if (!shown) fail("a step never showed");
    // The answer to this step's stackTrace is the file's last line, the entry's the first.
    std::vector<std::int64_t> answers;
    for (auto until = Clock::now() + 5s; (answers = times(log)).size() < static_cast<std::size_t>(i + 2);) {
      if (Clock::now() > until) fail("the adapter noted no answer");
      e.Pump(5ms);
    }
    auto answered = Clock::time_point(std::chrono::nanoseconds(answers[static_cast<std::size_t>(i + 1)]));
    afterAnswer.push_back(ms(*shown - answered));
    afterKey.push_back(ms(*shown - sent));
    e.Settle(30ms);
  }
  report("a step: from the adapter's answer with the stack to the frame marking the new line", afterAnswer);
  report("a step: from its key to that frame", afterKey);
}

void array(const std::string& binary, int elements) {
  Scratch s("debug-probe");
  project(s, 8, "normal");
  Editor e(binary, s.dir, {"-no-lsp", "prog.golo"}, {"SCRIPTED_ARRAY=" + std::to_string(elements)});
  startStopped(e);
  std::size_t offset = e.Out().size();
  e.Send("\x1brwv");  // Run ▸ Debug windows ▸ Variables
  // Texts are looked for without blanks: the screen's writer skips cells that did not change.
  if (!e.WaitFor("array(" + std::to_string(elements) + ")", offset)) fail("no Variables window");
  e.Settle(200ms);
  toFrame(e, Down);
  toFrame(e, Down);
  offset = e.Out().size();
  double open = toFrame(e, Right);
  if (!e.WaitFor("[20]", offset)) fail("the array's first page never came");
  std::printf("the array of %d elements: Right opened it, its first frame after %.2f ms\n", elements, open);
  std::vector<double> keys;
  for (int i = 0; i < 100; ++i) keys.push_back(toFrame(e, PgDn));
  offset = e.Out().size();
  keys.push_back(toFrame(e, End));
  if (!e.WaitFor(std::to_string(2 * (elements - 1)), offset)) fail("the array's last element never showed");
  for (int i = 0; i < 100; ++i) keys.push_back(toFrame(e, PgUp));
  keys.push_back(toFrame(e, Home));
  report("a key in the Variables window over the array, to its frame", keys);
}

void flood(const std::string& binary, long long bytes) {
  Scratch s("debug-probe");
  project(s, 8, "flood");
  Editor e(binary, s.dir, {"-no-lsp", "prog.golo"}, {"FLOOD_BYTES=" + std::to_string(bytes)});
  if (!e.WaitFor("Alt-X", 0)) fail("no first frame");
  e.Settle();
  std::size_t offset = e.Out().size();
  e.Send("\x1brwo");  // Run ▸ Debug windows ▸ Debug console
  if (!e.WaitFor("console", offset)) fail("no Debug console window");
  e.Settle();
  offset = e.Out().size();
  auto start = Clock::now();
  e.Send(F5);
  std::vector<double> keys;
  std::optional<Clock::time_point> ended;
  while (!ended && Clock::now() - start < 300s) {
    keys.push_back(e.Latency("Q", "Q"));
    e.Send("\x7f");  // taken back, so the next Q changes what the input line shows
    e.Pump(20ms);
    if (e.Out().find("the end", offset) != std::string::npos) ended = Clock::now();
  }
  if (!ended) fail("the output never ended");
  double seconds = std::chrono::duration<double>(*ended - start).count();
  std::printf("%lld bytes of output shown to their end %.1f s after F5\n", bytes, seconds);
  report("a key typed into the Debug console meanwhile, to its frame", keys);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: debug_probe EDITOR steps COUNT | array ELEMENTS | flood BYTES\n");
    return 2;
  }
  std::string binary = fs::absolute(argv[1]).string(), what = argv[2];
  if (what == "steps") {
    steps(binary, std::atoi(argv[3]));
  } else if (what == "array") {
    array(binary, std::atoi(argv[3]));
  } else if (what == "flood") {
    flood(binary, std::atoll(argv[3]));
  } else {
    fail("no probe called " + what);
  }
  return 0;
}
