// Measures how the editor takes bursts, from outside its process, the way a user's terminal
// sees it: the editor runs on a pseudo-terminal at 120x40 in a scratch project, and the probe
// times what it writes back.
//
//   burst_probe EDITOR paste-editor BYTES      a bracketed paste into an editor window
//   burst_probe EDITOR paste-terminal BYTES    the same into a terminal window running cat
//   burst_probe EDITOR agent-stream CHUNKS     keys and Esc while an agent streams a reply
//   burst_probe EDITOR diagnostics FILES       keys while a server publishes for FILES files
//   burst_probe EDITOR typing LINES [server]   keys at the end of a LINES-line file, with the
//                                              integration tests' language server or without
//   burst_probe EDITOR slow-completion MS      keys typed after "." while the integration tests'
//                                              server takes MS to answer the completion; then Esc
//   burst_probe EDITOR tool-flood SAMPLES      keys in the output dialog of a tool running
//                                              `yes zgflood`, Esc closing it, and the CPU the
//                                              editor takes meanwhile
//
// Frames are counted as the editor's writes: it writes each frame in one go, and the probe
// reads as fast as it can, so bursts of output that arrive apart are apart frames.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pty.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void report(const std::string& what, const std::vector<double>& v, const char* unit = "ms") {
  std::printf("%s: median %.2f %s, p99 %.2f %s, worst %.2f %s (%zu samples)\n", what.c_str(), percentile(v, 0.5), unit,
              percentile(v, 0.99), unit, v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()), unit, v.size());
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "burst_probe: %s\n", why.c_str());
  std::exit(1);
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& text, bool executable = false) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  if (executable) fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// The editor on a pseudo-terminal, with everything it wrote and when.
class Editor {
 public:
  Editor(const std::string& binary, const fs::path& dir, std::vector<std::string> args,
         const std::vector<std::string>& extraEnv) {
    master_ = *zg::OpenPtyMaster();
    (void)zg::UnlockPty(master_);
    int slave = *zg::OpenPtySlave(*zg::PtyNumber(master_));
    (void)zg::SetPtySize(master_, 120, 40);
    std::vector<std::string> set{"TERM=xterm-256color", "COLORTERM=truecolor", "HOME=" + (dir / "home").string(),
                                 "SHELL=/bin/sh"};
    set.insert(set.end(), extraEnv.begin(), extraEnv.end());
    auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      if (std::none_of(set.begin(), set.end(), [&](const std::string& s) { return name(s) == name(entry); })) {
        env.push_back(entry);
      }
    }
    env.insert(env.end(), set.begin(), set.end());
    args.insert(args.begin(), binary);
    auto pid = zg::SpawnOnPty(slave, {binary, args, dir.string(), env});
    ::close(slave);
    if (!pid) fail("cannot start " + binary + ": " + pid.error().Message());
    pid_ = *pid;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Editor() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ::close(master_);
  }

  const std::string& Out() const { return out_; }
  std::size_t Writes() const { return writes_; }

  // The CPU time the editor's process has taken, all its threads together.
  double CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which is in parentheses and may hold blanks.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) user = std::stoull(field);
      if (i == 15) system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

  // Reads what is there, waiting at most `wait` for the first byte.
  void Pump(std::chrono::milliseconds wait) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return;
    char buf[1 << 16];
    for (;;) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) return;
      auto now = Clock::now();
      if (now - lastRead_ > 1ms) ++writes_;
      lastRead_ = now;
      out_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Writes all of bytes, reading the editor's output meanwhile so neither side stalls.
  void Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      pollfd p{master_, POLLIN | POLLOUT, 0};
      ::poll(&p, 1, 100);
      if (p.revents & POLLIN) Pump(0ms);
      if (p.revents & POLLOUT) {
        ssize_t n = ::write(master_, bytes.data() + done, std::min<std::size_t>(bytes.size() - done, 4096));
        if (n > 0) done += static_cast<std::size_t>(n);
      }
    }
  }

  // Waits until text shows in what was written after offset; the time it did, or nothing.
  std::optional<Clock::time_point> WaitFor(const std::string& text, std::size_t offset,
                                           std::chrono::seconds limit = 60s) {
    for (auto until = Clock::now() + limit; Clock::now() < until;) {
      if (out_.find(text, offset) != std::string::npos) return Clock::now();
      Pump(20ms);
    }
    return std::nullopt;
  }

  // The time from sending a key to the frame that shows text.
  double Latency(const std::string& key, const std::string& text) {
    std::size_t offset = out_.size();
    auto sent = Clock::now();
    Send(key);
    auto shown = WaitFor(text, offset, 10s);
    if (!shown) fail("no frame showed " + text);
    return ms(*shown - sent);
  }

  // Reads until nothing comes for quiet.
  void Settle(std::chrono::milliseconds quiet = 300ms) {
    for (std::size_t before = ~std::size_t{0}; before != out_.size();) {
      before = out_.size();
      Pump(quiet);
    }
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string out_;
  std::size_t writes_ = 0;
  Clock::time_point lastRead_{};
};

// Keys typed a gap apart while something else happens: each key's time to its frame, and how
// many frames were drawn meanwhile.
void keysDuring(Editor& e, const std::string& what, int samples, std::chrono::milliseconds gap) {
  std::size_t writes = e.Writes();
  auto start = Clock::now();
  std::vector<double> keys;
  for (int i = 0; i < samples; ++i) {
    keys.push_back(e.Latency("Q", "Q"));
    e.Pump(gap);
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  report("a key while " + what + ", to its frame", keys);
  std::printf("frames meanwhile: %.0f per second\n", static_cast<double>(e.Writes() - writes) / seconds);
}

struct Scratch {
  fs::path dir;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "burst-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) fail("mkdtemp");
    dir = pattern;
    fs::create_directories(dir / "home");
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Lines of text ending with a marker line, about bytes long, with line ends as a terminal
// sends them.
std::string pasteText(std::size_t bytes, const std::string& marker) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) text += "\tpasted line " + std::to_string(i) + " of text\r";
  return text + marker;
}

const std::string pasteMarker = "END-OF-PASTE-7731";

// A bracketed paste that was sent: its size, and where the output and the frames stood and
// the time when it started.
struct Paste {
  std::size_t bytes, offset, writes;
  Clock::time_point start;
};

// Sends a paste of about `bytes` bytes ending in pasteMarker and then `end`.
Paste sendPaste(Editor& e, std::size_t bytes, std::string_view end) {
  std::string paste = "\x1b[200~" + pasteText(bytes, pasteMarker) + std::string(end) + "\x1b[201~";
  Paste p{paste.size(), e.Out().size(), e.Writes(), Clock::now()};
  e.Send(paste);
  return p;
}

void pasteEditor(const std::string& binary, std::size_t bytes) {
  Scratch s;
  Editor e(binary, s.dir, {"-no-lsp"}, {});
  if (!e.WaitFor("Alt-X", 0)) fail("no first frame");
  e.Settle();
  Paste p = sendPaste(e, bytes, "");
  auto sent = Clock::now();
  e.Send("Q");  // typed right after the paste
  auto shown = e.WaitFor(pasteMarker, p.offset);
  if (!shown) fail("the paste never showed");
  auto typed = e.WaitFor("Q", p.offset);
  if (!typed) fail("the key after the paste never showed");
  std::printf("paste of %zu bytes into an editor window: sent in %.0f ms, shown whole %.0f ms after its end "
              "marker, the key typed after it %.0f ms after that (%zu frames)\n",
              p.bytes, ms(sent - p.start), ms(*shown - sent), ms(*typed - *shown), e.Writes() - p.writes);
  e.Settle(100ms);
  std::vector<double> keys;
  for (int i = 0; i < 20; ++i) keys.push_back(e.Latency("Q", "Q"));
  report("a key after the paste, to its frame", keys);
}

void pasteTerminal(const std::string& binary, std::size_t bytes) {
  Scratch s;
  Editor e(binary, s.dir, {"-no-lsp"}, {"PS1=ready$ "});
  if (!e.WaitFor("Alt-X", 0)) fail("no first frame");
  e.Send("\x1b[19~");  // F8
  if (!e.WaitFor("ready$", 0)) fail("no shell prompt");
  // The shell's echo of the command may come in pieces drawn in different frames, so the
  // probe waits for the screen to settle rather than for the command's text.
  e.Send("cat > /dev/null\r");
  e.Settle();
  Paste p = sendPaste(e, bytes, "\r");
  auto shown = e.WaitFor(pasteMarker, p.offset);
  if (!shown) fail("the paste never reached the program");
  std::printf("paste of %zu bytes into a terminal window running cat > /dev/null: done %.0f ms after it "
              "started (%zu frames)\n",
              p.bytes, ms(*shown - p.start), e.Writes() - p.writes);
}

// An agent that answers the handshake and then streams a reply of `chunks` pieces to every
// prompt, ending the turn early when it is cancelled; it notes when the cancel came.
const char* streamAgent = R"(
const readline = require('readline');
const fs = require('fs');
const chunks = Number(process.argv[2]);
const log = process.argv[3];
let cancelled = false;
const send = (m) => process.stdout.write(JSON.stringify(m) + '\n');
readline.createInterface({ input: process.stdin }).on('line', (line) => {
  const m = JSON.parse(line);
  if (m.method === 'initialize') send({ jsonrpc: '2.0', id: m.id, result: { protocolVersion: 1, agentCapabilities: {} } });
  else if (m.method === 'session/new') send({ jsonrpc: '2.0', id: m.id, result: { sessionId: 's1' } });
  else if (m.method === 'session/cancel') { cancelled = true; fs.appendFileSync(log, `cancel ${Date.now()}\n`); }
  else if (m.method === 'session/prompt') {
    cancelled = false;
    let i = 0;
    // About two thousand chunks a second, as a fast model streams.
    const step = () => {
      for (let k = 0; k < 20 && i < chunks && !cancelled; k++, i++) {
        send({ jsonrpc: '2.0', method: 'session/update', params: { sessionId: 's1', update: {
          sessionUpdate: 'agent_message_chunk', content: { type: 'text', text: `${i} ` + (i % 20 === 19 ? '\n' : '') } } } });
      }
      if (i < chunks && !cancelled) setTimeout(step, 10);
      else send({ jsonrpc: '2.0', id: m.id, result: { stopReason: cancelled ? 'cancelled' : 'end_turn' } });
    };
    step();
  }
});
)";

std::int64_t wallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void agentStream(const std::string& binary, int chunks) {
  Scratch s;
  writeFile(s.dir / "agent.js", streamAgent);
  std::string log = (s.dir / "agent.log").string();
  writeFile(s.dir / ".zarvo-golo/acp.toml", "[[agent]]\nname = \"Streamer\"\ncommand = \"node\"\nargs = [\"" +
                                                 (s.dir / "agent.js").string() + "\", \"" +
                                                 std::to_string(chunks) + "\", \"" + log + "\"]\n");
  Editor e(binary, s.dir, {"-no-lsp"}, {});
  if (!e.WaitFor("Alt-X", 0)) fail("no first frame");
  e.Send("\x1b" "a");  // Alt-A: the Agent menu
  if (!e.WaitFor("Streamer", 0)) fail("no agent in the menu");
  std::size_t offset = e.Out().size();
  e.Send("\r");
  if (!e.WaitFor("Streamer", offset)) fail("no agent window");
  e.Settle(500ms);
  offset = e.Out().size();
  e.Send("go\r");
  if (!e.WaitFor("12 13 14", offset)) fail("no streamed reply");
  keysDuring(e, "the agent streams", 40, 50ms);
  auto sent = wallMs();
  e.Send("\x1b");
  for (auto until = Clock::now() + 10s; Clock::now() < until;) {
    std::ifstream in(log);
    std::string word;
    std::int64_t at = 0;
    if (in >> word >> at) {
      std::printf("Esc while streaming, to the agent's cancel: %lld ms\n", static_cast<long long>(at - sent));
      return;
    }
    e.Pump(5ms);
  }
  fail("the agent never got the cancel");
}

// A language server that publishes diagnostics for `files` files at once after the handshake.
const char* floodServer = R"(
const files = Number(process.argv[2]);
let buf = Buffer.alloc(0);
const send = (m) => { const b = Buffer.from(JSON.stringify(m)); process.stdout.write(`Content-Length: ${b.length}\r\n\r\n`); process.stdout.write(b); };
process.stdin.on('data', (d) => {
  buf = Buffer.concat([buf, d]);
  for (;;) {
    const end = buf.indexOf('\r\n\r\n');
    if (end < 0) return;
    const len = Number(/Content-Length: (\d+)/i.exec(buf.slice(0, end).toString())[1]);
    if (buf.length < end + 4 + len) return;
    const m = JSON.parse(buf.slice(end + 4, end + 4 + len).toString());
    buf = buf.slice(end + 4 + len);
    if (m.method === 'initialize') send({ jsonrpc: '2.0', id: m.id, result: { capabilities: { textDocumentSync: 1 } } });
    else if (m.method === 'shutdown') send({ jsonrpc: '2.0', id: m.id, result: null });
    else if (m.method === 'exit') process.exit(0);
    else if (m.method === 'initialized') {
      for (let i = 0; i < files; i++) {
        send({ jsonrpc: '2.0', method: 'textDocument/publishDiagnostics', params: { uri: `file:///nowhere/f${i}.golo`,
          diagnostics: [{ range: { start: { line: 0, character: 0 }, end: { line: 0, character: 1 } }, severity: 1, message: `e${i}` }] } });
      }
    }
  }
});
)";

// A golo program on PATH that runs the node server at script.
std::string goloOnPath(const Scratch& s, const std::string& script, const std::string& args) {
  writeFile(s.dir / "bin/golo", "#!/bin/sh\nexec node " + script + " " + args + "\n", true);
  return "PATH=" + (s.dir / "bin").string() + ":" + std::getenv("PATH");
}

void diagnostics(const std::string& binary, int files) {
  Scratch s;
  writeFile(s.dir / "server.js", floodServer);
  writeFile(s.dir / "main.golo", "module main\n");
  std::string path = goloOnPath(s, (s.dir / "server.js").string(), std::to_string(files));
  Editor e(binary, s.dir, {"main.golo"}, {path});
  if (!e.WaitFor("Alt-X", 0)) fail("no first frame");
  keysDuring(e, "the server publishes for " + std::to_string(files) + " files", 60, 20ms);
}

void typing(const std::string& binary, int lines, bool server, const std::string& integrationDir) {
  Scratch s;
  std::string text = "module main\n";
  for (int i = 1; i < lines; ++i) text += "func f" + std::to_string(i) + " var x = " + std::to_string(i) + "\n";
  writeFile(s.dir / "main.golo", text);
  std::vector<std::string> args{"main.golo"}, env;
  std::string log = (s.dir / "server.log").string();
  if (server) {
    env.push_back(goloOnPath(s, integrationDir + "/golo_lsp_server.js", ""));
    env.push_back("GOLO_LSP_LOG=" + log);
  } else {
    args.insert(args.begin(), "-no-lsp");
  }
  Editor e(binary, s.dir, args, env);
  if (!e.WaitFor("Alt-X", 0)) fail("no first frame");
  if (server && !e.WaitFor("LSP: ready", 0, 30s)) fail("the server did not start");
  e.Send("\x1b[1;5F");  // Ctrl-End
  e.Settle();
  std::vector<double> keys;
  for (int i = 0; i < 100; ++i) keys.push_back(e.Latency("Q", "Q"));
  auto typed = Clock::now();
  report(std::string("a key at the end of a ") + std::to_string(lines) + "-line file " +
             (server ? "with the server" : "without a server") + ", to its frame",
         keys);
  if (!server) return;
  // The server has caught up when it has the text with every key in it.
  std::size_t want = text.size() + keys.size();
  for (auto until = Clock::now() + 30s; Clock::now() < until;) {
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    std::istringstream fields(last);
    std::size_t length = 0;
    if (fields >> length && length == want) {
      std::printf("the server's backlog after typing stopped: %.0f ms\n", ms(Clock::now() - typed));
      return;
    }
    e.Pump(5ms);
  }
  fail("the server never got the last text");
}

// Keys typed right after a "." whose completion the server answers only after answerMs: each
// key's time to its frame, and then Esc, which the server must hear of as a cancellation.
void slowCompletion(const std::string& binary, int answerMs, const std::string& integrationDir) {
  Scratch s;
  writeFile(s.dir / "main.golo", "module main\nslow\n");
  std::string log = (s.dir / "server.log").string();
  Editor e(binary, s.dir, {"main.golo"},
           {goloOnPath(s, integrationDir + "/golo_lsp_server.js", ""), "GOLO_LSP_LOG=" + log,
            "GOLO_LSP_SLOW_MS=" + std::to_string(answerMs)});
  if (!e.WaitFor("LSP: ready", 0, 30s)) fail("the server did not start");
  e.Send("\x1b[1;5F");  // Ctrl-End
  e.Settle();
  std::vector<double> keys;
  for (int round = 0; round < 5; ++round) {
    e.Send("\x1b[F.");  // End, and the "." that asks
    for (int i = 0; i < 10; ++i) {
      std::string key(1, static_cast<char>('a' + i));
      keys.push_back(e.Latency(key, key));
    }
    auto sent = Clock::now();
    e.Send("\x1b");
    bool heard = false;
    for (auto until = Clock::now() + 10s; !heard && Clock::now() < until; e.Pump(5ms)) {
      heard = readText(log).find("cancelled completion", 0) != std::string::npos;
    }
    if (!heard) fail("the server never heard the cancellation");
    if (round == 0) std::printf("Esc to the server's cancellation: %.0f ms\n", ms(Clock::now() - sent));
    writeFile(log, "");
    e.Settle(100ms);
  }
  report("a key typed after \".\" while the server takes " + std::to_string(answerMs) + " ms, to its frame", keys);
}

// A tool whose output never ends, in the popup output dialog over an editor window. Tab moves
// the dialog's focus between its list and its Close button, which redraws the button; Esc
// closes the dialog and stops the tool, which shows the window's text again.
void toolFlood(const std::string& binary, int samples) {
  Scratch s;
  const std::string underneath = "UNDER-THE-POPUP-4417";
  std::string text;
  // Indented to lie wholly under the dialog, so that closing it writes the marker again.
  for (int i = 0; i < 30; ++i) text += std::string(40, ' ') + underneath + "\n";
  writeFile(s.dir / "main.txt", text);
  writeFile(s.dir / ".zarvo-golo/tools.toml", "[[tool]]\nname = \"~F~lood\"\ncommand = \"yes zgflood\"\n");
  Editor e(binary, s.dir, {"-no-lsp", "main.txt"}, {});
  if (!e.WaitFor("Alt-X", 0)) fail("no first frame");
  e.Settle();
  std::vector<double> keys, closes, cpu;
  for (int round = 0; round < 5; ++round) {
    std::size_t offset = e.Out().size();
    e.Send("\x1bg");  // Alt-G: the tools menu
    if (!e.WaitFor("Flood", offset)) fail("no tool in the menu");
    offset = e.Out().size();
    e.Send("f");
    if (!e.WaitFor("zgflood", offset)) fail("the tool's output never showed");
    e.Pump(200ms);
    double before = e.CpuSeconds();
    auto start = Clock::now();
    // The label's hot letter has a style of its own, so the rest of it is what shows.
    for (int i = 0; i < samples; ++i) {
      keys.push_back(e.Latency("\t", "lose"));
      e.Pump(20ms);
    }
    cpu.push_back(100 * (e.CpuSeconds() - before) / std::chrono::duration<double>(Clock::now() - start).count());
    closes.push_back(e.Latency("\x1b", underneath));
    e.Settle(200ms);
  }
  report("Tab in the output dialog of `yes zgflood`, to its frame", keys);
  report("Esc closing that dialog, to the frame without it", closes);
  report("the editor's CPU while the tool floods", cpu, "% of a core");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: burst_probe EDITOR SCENARIO N [server]\n");
    return 2;
  }
  std::string binary = fs::absolute(argv[1]).string();
  std::string scenario = argv[2];
  long n = std::stol(argv[3]);
  if (scenario == "paste-editor") {
    pasteEditor(binary, static_cast<std::size_t>(n));
  } else if (scenario == "paste-terminal") {
    pasteTerminal(binary, static_cast<std::size_t>(n));
  } else if (scenario == "agent-stream") {
    agentStream(binary, static_cast<int>(n));
  } else if (scenario == "diagnostics") {
    diagnostics(binary, static_cast<int>(n));
  } else if (scenario == "tool-flood") {
    toolFlood(binary, static_cast<int>(n));
  } else if (scenario == "typing") {
    const char* dir = std::getenv("ZG_INTEGRATION_DIR");
    typing(binary, static_cast<int>(n), argc > 4, dir ? dir : "tests/integration");
  } else if (scenario == "slow-completion") {
    const char* dir = std::getenv("ZG_INTEGRATION_DIR");
    slowCompletion(binary, static_cast<int>(n), dir ? dir : "tests/integration");
  } else {
    std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
    return 2;
  }
  return 0;
}
