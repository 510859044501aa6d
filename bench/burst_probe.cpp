// Measures how the editor takes bursts, from outside its process, the way a user's terminal
// sees it: the editor runs on a pseudo-terminal at 120x40 in a scratch project, and the probe
// times what it writes back.
//
//   burst_probe EDITOR paste-editor BYTES      a bracketed paste into an editor window
//   burst_probe EDITOR paste-terminal BYTES    the same into a terminal window running cat
//   burst_probe EDITOR agent-stream CHUNKS     keys and Esc while an agent streams a reply
//   burst_probe EDITOR tool-calls CALLS        keys while an agent sends CALLS distinct tool
//                                              calls, and the editor's memory after them
//   burst_probe EDITOR agent-windows N         the editor's memory after N streaming agent
//                                              windows were opened and closed, twice over
//   burst_probe EDITOR diagnostics FILES       keys while a server publishes for FILES files
//   burst_probe EDITOR typing LINES [server]   keys at the end of a LINES-line file, with the
//                                              integration tests' language server or without
//   burst_probe EDITOR slow-completion MS      keys typed after "." while the integration tests'
//                                              server takes MS to answer the completion; then Esc
//   burst_probe EDITOR rename FILES            a rename with gopls touching FILES files of a
//                                              generated Go module: keys typed into another
//                                              window while the server works, the time to the
//                                              preview, and from its OK to the applied edit
//   burst_probe EDITOR tool-output SAMPLES     keys in the output dialog of a tool running
//                                              `yes zgflood`, Esc closing it, and the CPU the
//                                              editor takes meanwhile
//   burst_probe EDITOR terminals WINDOWS       keys and new windows while WINDOWS terminal
//                                              windows run yes, the editor and its children
//                                              confined to four cores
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

#include "pty_editor.hpp"

namespace {

using namespace zg::bench;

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
  Scratch s("burst");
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
  Scratch s("burst");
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

// The resident memory of a process, in MB.
double rssMB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

// An agent that answers a prompt with `calls` distinct tool calls as fast as the editor reads
// them, then ends the turn and notes the time in the log.
const char* floodAgent = R"(
const readline = require('readline');
const fs = require('fs');
const calls = Number(process.argv[2]);
const log = process.argv[3];
const send = (m) => process.stdout.write(JSON.stringify(m) + '\n');
readline.createInterface({ input: process.stdin }).on('line', async (line) => {
  const m = JSON.parse(line);
  if (m.method === 'initialize') send({ jsonrpc: '2.0', id: m.id, result: { protocolVersion: 1, agentCapabilities: {} } });
  else if (m.method === 'session/new') send({ jsonrpc: '2.0', id: m.id, result: { sessionId: 's1' } });
  else if (m.method === 'session/prompt') {
    for (let i = 0; i < calls; i++) {
      const ok = send({ jsonrpc: '2.0', method: 'session/update', params: { sessionId: 's1', update: {
        sessionUpdate: 'tool_call', toolCallId: `call-${i}`, title: `Read file ${i}`, kind: 'read', status: 'completed',
        rawInput: { path: `/p/src/file-${i}.golo` },
        content: [{ type: 'content', content: { type: 'text', text: `line one of file ${i}\nline two of file ${i}` } }] } } });
      if (!ok) await new Promise((resolve) => process.stdout.once('drain', resolve));
    }
    send({ jsonrpc: '2.0', id: m.id, result: { stopReason: 'end_turn' } });
    fs.appendFileSync(log, `done ${Date.now()}\n`);
  }
});
)";

// Opens the agent of the agents file from the Agent menu and waits for its window.
void openAgent(Editor& e, const std::string& name) {
  std::size_t offset = e.Out().size();
  e.Send("\x1b" "a");  // Alt-A: the Agent menu
  if (!e.WaitFor(name, offset)) fail("no agent in the menu");
  offset = e.Out().size();
  e.Send("\r");
  if (!e.WaitFor(name, offset)) fail("no agent window");
  e.Settle(300ms);
}

bool logHas(const std::string& log, const std::string& word) {
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.find(word) != std::string::npos;
}

void toolCallFlood(const std::string& binary, int calls) {
  Scratch s("burst");
  writeFile(s.dir / "agent.js", floodAgent);
  std::string log = (s.dir / "agent.log").string();
  writeFile(s.dir / ".zarvo-golo/acp.toml", "[[agent]]\nname = \"Flooder\"\ncommand = \"node\"\nargs = [\"" +
                                                 (s.dir / "agent.js").string() + "\", \"" + std::to_string(calls) +
                                                 "\", \"" + log + "\"]\n");
  Editor e(binary, s.dir, {"-no-lsp"}, {});
  if (!e.WaitFor("Alt-X", 0)) fail("no first frame");
  openAgent(e, "Flooder");
  std::printf("memory before: %.0f MB\n", rssMB(e.Pid()));
  auto start = Clock::now();
  std::size_t offset = e.Out().size();
  e.Send("go\r");
  if (!e.WaitFor("Read file", offset)) fail("no tool call shown");
  std::vector<double> keys;
  std::size_t writes = e.Writes();
  while (!logHas(log, "done")) {
    keys.push_back(e.Latency("Q", "Q"));
    // Taken back, so that the prompt never fills its box: a key whose character lands on a
    // cell that already shows it changes nothing on the screen to time.
    e.Send("\x7f");
    e.Pump(50ms);
    if (Clock::now() - start > 600s) fail("the flood never ended");
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  report("a key while the agent floods tool calls, to its frame", keys);
  std::printf("the flood took %.1f s; frames meanwhile: %.0f per second\n", seconds,
              static_cast<double>(e.Writes() - writes) / seconds);
  e.Settle(500ms);
  keysDuring(e, "the flooded conversation shows", 20, 20ms);
  std::printf("memory after %d tool calls: %.0f MB\n", calls, rssMB(e.Pid()));
}

// Opens n agent windows that stream a reply each, closes them all, and says what the editor
// keeps; twice, so that memory kept for reuse shows apart from memory lost.
void agentWindows(const std::string& binary, int n) {
  Scratch s("burst");
  writeFile(s.dir / "agent.js", streamAgent);
  writeFile(s.dir / ".zarvo-golo/acp.toml", "[[agent]]\nname = \"Streamer\"\ncommand = \"node\"\nargs = [\"" +
                                                 (s.dir / "agent.js").string() + "\", \"3000\", \"" +
                                                 (s.dir / "agent.log").string() + "\"]\n");
  Editor e(binary, s.dir, {"-no-lsp"}, {});
  if (!e.WaitFor("Alt-X", 0)) fail("no first frame");
  std::printf("memory at start: %.0f MB\n", rssMB(e.Pid()));
  for (int round = 1; round <= 2; ++round) {
    for (int i = 0; i < n; ++i) {
      openAgent(e, "Streamer");
      std::size_t offset = e.Out().size();
      e.Send("go\r");
      if (!e.WaitFor("12 13 14", offset)) fail("no streamed reply");
    }
    // Every reply streams to its end.
    e.Settle(3000ms);
    std::printf("round %d: memory with %d streamed windows open: %.0f MB\n", round, n, rssMB(e.Pid()));
    for (int i = 0; i < n; ++i) {
      e.Send("\x17");  // Ctrl-W closes the active window
      e.Settle(100ms);
    }
    e.Settle(1000ms);
    std::printf("round %d: memory after closing them: %.0f MB\n", round, rssMB(e.Pid()));
  }
  // Heaptrack or valgrind wrapped around the editor report at a clean exit.
  e.Send("\x1b" "x");
  e.Settle(1000ms);
}

void agentStream(const std::string& binary, int chunks) {
  Scratch s("burst");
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
  Scratch s("burst");
  writeFile(s.dir / "server.js", floodServer);
  writeFile(s.dir / "main.golo", "module main\n");
  std::string path = goloOnPath(s, (s.dir / "server.js").string(), std::to_string(files));
  Editor e(binary, s.dir, {"main.golo"}, {path});
  if (!e.WaitFor("Alt-X", 0)) fail("no first frame");
  keysDuring(e, "the server publishes for " + std::to_string(files) + " files", 60, 20ms);
}

void typing(const std::string& binary, int lines, bool server, const std::string& integrationDir) {
  Scratch s("burst");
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
  Scratch s("burst");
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

// A rename of a function that every file of a generated module calls, with gopls behind a golo
// wrapper; nothing the go command does may reach the network.
void rename(const std::string& binary, int files) {
  Scratch s("burst");
  writeFile(s.dir / "go.mod", "module example.com/gen\n\ngo 1.19\n");
  writeFile(s.dir / "target.go", "package gen\n\nfunc Target(x int) int {\n\treturn x\n}\n");
  for (int i = 0; i < files - 1; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "use%03d.go", i);
    writeFile(s.dir / name, "package gen\n\nfunc Use" + std::to_string(i) + "() int {\n\treturn Target(" +
                                std::to_string(i) + ") + Target(1)\n}\n");
  }
  writeFile(s.dir / "bin/golo", "#!/bin/sh\nshift\nexec gopls \"$@\"\n", true);
  std::string d = s.dir.string();
  Editor e(binary, s.dir, {"target.go"},
           {"PATH=" + d + "/bin:" + std::getenv("PATH"), "GOPROXY=off", "GOSUMDB=off", "GOFLAGS=-mod=mod",
            "GOCACHE=" + d + "/cache", "GOPATH=" + d + "/gopath", "GOTOOLCHAIN=local", "GOTELEMETRY=off"});
  if (!e.WaitFor("LSP: ready", 0, 60s)) fail("gopls did not start");
  e.Settle(1000ms);
  e.Send("\x1b[B\x1b[B\x1b[1;5C");  // Down, Down, Ctrl-Right: onto "Target"
  e.Settle();
  std::size_t offset = e.Out().size();
  e.Send("\x1b[17;2~");  // Shift-F6
  if (!e.WaitFor("New name", offset, 30s)) fail("no rename prompt");
  e.Send(std::string("\x15") + "Aim\r");  // Ctrl-U, the new name, Enter
  auto asked = Clock::now();
  offset = e.Out().size();
  e.Send("\x1b[14~");  // F4: an untitled window to type into while the server works
  std::vector<double> keys;
  std::optional<Clock::time_point> previewed;
  for (int i = 0; !previewed && i < 2000; ++i) {
    if (e.Out().find("Rename to Aim", offset) != std::string::npos) {
      previewed = Clock::now();
      break;
    }
    std::string key(1, static_cast<char>('a' + i % 26));
    std::size_t before = e.Out().size();
    auto sent = Clock::now();
    e.Send(key);
    for (auto until = sent + 2s; Clock::now() < until; e.Pump(1ms)) {
      if (e.Out().find("Rename to Aim", offset) != std::string::npos) break;
      if (e.Out().find(key, before) != std::string::npos) {
        keys.push_back(ms(Clock::now() - sent));
        break;
      }
    }
    e.Pump(10ms);
  }
  if (!previewed) previewed = e.WaitFor("Rename to Aim", offset, 60s);
  if (!previewed) fail("no preview");
  e.Settle(300ms);
  report("a key typed into another window while gopls renames in " + std::to_string(files) + " files, to its frame", keys);
  std::printf("Enter on the new name to the preview's frame (gopls's work included): %.0f ms\n", ms(*previewed - asked));
  offset = e.Out().size();
  auto ok = Clock::now();
  e.Send("\r");
  auto applied = e.WaitFor("Renamed to Aim", offset, 60s);
  if (!applied) fail("the rename was not applied");
  std::printf("OK in the preview to the frame of the applied rename (%d files): %.1f ms\n", files, ms(*applied - ok));
  e.Settle(300ms);
  std::string changed = readText((s.dir / "use000.go").string());
  if (changed.find("Aim(0) + Aim(1)") == std::string::npos) fail("use000.go was not renamed: " + changed);
}

// A tool whose output never ends, in the popup output dialog over an editor window. Tab moves
// the dialog's focus between its list and its Close button, which redraws the button; Esc
// closes the dialog and stops the tool, which shows the window's text again.
void toolOutputFlood(const std::string& binary, int samples) {
  Scratch s("burst");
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

void busyTerminals(const std::string& binary, int windows) {
  Scratch s("burst");
  // The editor and everything it starts share four cores, as on a small machine (ZG_CORES picks
  // which, on a machine shared with other work).
  const char* cores = std::getenv("ZG_CORES");
  Editor e("/usr/bin/taskset", s.dir, {"-c", cores ? cores : "0-3", binary, "-no-lsp"}, {"PS1=ready$ "});
  if (!e.WaitFor("Alt-X", 0)) fail("no first frame");
  e.Settle();
  std::vector<double> opened;
  auto openTerminal = [&](const std::string& command) {
    std::size_t offset = e.Out().size();
    auto sent = Clock::now();
    e.Send("\x1b[19~");  // F8
    auto shown = e.WaitFor("ready$", offset, 30s);
    if (!shown) fail("no shell prompt in a new window");
    opened.push_back(ms(*shown - sent));
    e.Send(command + "\r");
  };
  for (int i = 0; i < windows; ++i) openTerminal("yes");
  std::size_t last = std::min<std::size_t>(opened.size(), 10);
  report("a new terminal window while " + std::to_string(windows - static_cast<int>(last)) + " to " +
             std::to_string(windows - 1) + " run yes, to its prompt",
         std::vector<double>(opened.end() - static_cast<std::ptrdiff_t>(last), opened.end()));
  e.Pump(2000ms);
  double cpuBefore = e.CpuSeconds();
  auto start = Clock::now();
  for (auto until = start + 10s; Clock::now() < until;) e.Pump(20ms);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("the editor's own processor use while %d terminals run yes: %.2f cores\n", windows,
              (e.CpuSeconds() - cpuBefore) / seconds);
  // Keys into an editor window in front of them all.
  e.Send("\x1b[14~");  // F4: a new file
  e.Pump(1000ms);
  keysDuring(e, std::to_string(windows) + " terminals run yes (an editor window)", 60, 50ms);
  // Keys into a terminal in front of them, echoed by its program through the same readers.
  opened.clear();
  openTerminal("cat");
  e.Pump(1000ms);
  keysDuring(e, std::to_string(windows) + " terminals run yes (a terminal running cat)", 60, 50ms);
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
  } else if (scenario == "tool-calls") {
    toolCallFlood(binary, static_cast<int>(n));
  } else if (scenario == "agent-windows") {
    agentWindows(binary, static_cast<int>(n));
  } else if (scenario == "diagnostics") {
    diagnostics(binary, static_cast<int>(n));
  } else if (scenario == "tool-output") {
    toolOutputFlood(binary, static_cast<int>(n));
  } else if (scenario == "typing") {
    const char* dir = std::getenv("ZG_INTEGRATION_DIR");
    typing(binary, static_cast<int>(n), argc > 4, dir ? dir : "tests/integration");
  } else if (scenario == "rename") {
    rename(binary, static_cast<int>(n));
  } else if (scenario == "slow-completion") {
    const char* dir = std::getenv("ZG_INTEGRATION_DIR");
    slowCompletion(binary, static_cast<int>(n), dir ? dir : "tests/integration");
  } else if (scenario == "terminals") {
    busyTerminals(binary, static_cast<int>(n));
  } else {
    std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
    return 2;
  }
  return 0;
}
