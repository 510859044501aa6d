/*
 * Drives a Session from both of its sides: ScriptedAgent plays the agent on the far end of the
 * stream, while App and Terminals stand in for the application's callbacks and record what they
 * were given. A test lets the session send something, takes it with Expect, answers it with Reply,
 * Send or Notify, and then reads the session's accessors. What the agent sends is handled on the
 * session's own threads, so tests poll with WaitUntil before asserting and take a recorder's mutex
 * to read what it collected. Recorders are declared before the session, because its destructor
 * waits for threads that may still call into them.
 */
#include "acp/session.hpp"

#include <dirent.h>
#include <signal.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "acp/test_support.hpp"
#include "platform/files.hpp"
#include "platform/test_support.hpp"

namespace zg::acp {
namespace {

using testing::WaitUntil;
using testing::ScriptedAgent;
using namespace std::chrono_literals;

// Name is what the transcript shows as the speaker of the agent's text. Command is not run by the
// tests that use this value, since they open their sessions on a stream that is already connected.
const Agent helper{.Name = "Helper", .Command = "helper"};

// What the application's side records from the session's callbacks.
struct App {
  // Guards the three vectors below: the callbacks fill them on the session's threads while the
  // test thread reads them.
  std::mutex mu;
  std::vector<Permission> permissions;
  // Atomic rather than under mu, because OnUpdate comes from several threads and only a count is
  // wanted.
  std::atomic<int> updates{0};
  std::vector<std::string> reads;
  std::vector<std::pair<std::string, std::string>> writes;

  // Each callback captures this, so the App has to stay in place and outlive every session made
  // with these options. CreateTerminal is left empty, which is what makes such a session offer no
  // terminals.
  Options options() {
    Options o;
    o.Client = {"zarvo-golo", "Zarvo Golo", ""};
    o.OnUpdate = [this] { ++updates; };
    // Only queues, as Options asks of this callback: it runs on the reading thread, and answering
    // is left to the test thread at a moment of its choosing.
    o.OnPermission = [this](Permission p) {
      std::lock_guard lock(mu);
      permissions.push_back(std::move(p));
    };
    o.ReadTextFile = [this](const Context&, const std::string& path) -> Result<std::string> {
      std::lock_guard lock(mu);
      reads.push_back(path);
      // The mixed line endings show whether text reaches the agent unchanged. The four lines also
      // serve the tests of line and limit.
      if (path == "/p/main.golo") return std::string("one\r\ntwo\nthree\nfour\n");
      if (path == "/p/locked") return Fail(Error("open /p/locked: permission denied"));
      // Carries ErrNotExist, unlike the refusal above. That difference decides between "resource
      // not found" (-32002) and an internal error (-32603) in the reply to the agent.
      return Fail(Error("open " + path + ": no such file or directory", ErrNotExist));
    };
    o.WriteTextFile = [this](const Context&, const std::string& path, const std::string& content) -> Result<void> {
      std::lock_guard lock(mu);
      // Refused before anything is recorded, so writes lists only the writes that succeeded.
      if (path == "/ro/x") return Fail(Error("open /ro/x: permission denied"));
      writes.emplace_back(path, content);
      return {};
    };
    return o;
  }
  // Takes the lock because WaitUntil polls this from the test thread while the reading thread may
  // be adding a permission.
  std::size_t permissionCount() {
    std::lock_guard lock(mu);
    return permissions.size();
  }
};

// Takes one snapshot of the transcript and keeps the text of its notices in order, so a test can
// check messages to the user without listing the conversation around them.
std::vector<std::string> notices(const Session& s) {
  std::vector<std::string> out;
  for (const Entry& e : s.Entries()) {
    if (e.Kind == EntryNotice) out.push_back(e.Text);
  }
  return out;
}

// Counts this process's threads: Linux keeps one directory per thread in /proc/self/task, named by
// thread id, so skipping names that begin with a dot leaves out "." and "..". Gives 0 when the
// directory cannot be opened.
int threadCount() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
    ::closedir(d);
  }
  return n;
}

// Follows one session through its ordinary life: a prompt typed too early, the handshake, a turn
// with streamed updates of known and unknown kinds, and a second turn that ends for another
// reason.
TEST(Session, HandshakePromptAndStreamedUpdates) {
  App app;
  ScriptedAgent agent;
  // The directory is deliberately untidy: "/p/./sub/.." has to reach the agent as "/p" in
  // session/new below.
  auto session = NewSession(agent.EditorSide(), "/p/./sub/..", helper, app.options());
  EXPECT_FALSE(session->Ready());
  // Typed while the agent starts: queued, and shown at once.
  session->PromptWith("early");
  // Read with no waiting, since the entry is added by PromptWith itself and does not depend on the
  // agent having answered anything.
  EXPECT_EQ(session->Entries().size(), 1u);

  Json init = agent.Expect("initialize");
  // The capabilities follow from the callbacks: both file callbacks are set, so both file
  // abilities are offered, and there is no "terminal" key because App sets no CreateTerminal.
  EXPECT_EQ(init["params"], Json::parse(R"({"protocolVersion":1,
      "clientCapabilities":{"fs":{"readTextFile":true,"writeTextFile":true}},
      "clientInfo":{"name":"zarvo-golo","title":"Zarvo Golo","version":""}})"));
  agent.Reply(init, Json{{"protocolVersion", 1},
                         {"agentCapabilities", {{"promptCapabilities", {{"embeddedContext", true}}}}},
                         {"agentInfo", {{"name", "scripted"}, {"version", "0.1"}}}});
  Json opened = agent.Expect("session/new");
  EXPECT_EQ(opened["params"], Json::parse(R"({"cwd":"/p","mcpServers":[]})"));
  agent.Reply(opened, Json{{"sessionId", "s1"}});

  // The queued prompt leaves only once the session has been marked ready and the turn counted, so
  // its arrival here lets the checks below go without WaitUntil.
  Json early = agent.Expect("session/prompt");
  EXPECT_EQ(early["params"], Json::parse(R"({"sessionId":"s1","prompt":[{"type":"text","text":"early"}]})"));
  EXPECT_TRUE(session->Ready());
  EXPECT_TRUE(session->Running());
  EXPECT_TRUE(session->EmbedsContext());
  EXPECT_EQ(session->AgentInfo(), (Implementation{"scripted", "", "0.1"}));

  auto update = [&](Json u) { agent.Notify("session/update", Json{{"sessionId", "s1"}, {"update", u}}); };
  // Two chunks of one message: "Hel" and "lo" have to join into the single entry "Hello" checked
  // below instead of making two entries.
  update({{"sessionUpdate", "agent_message_chunk"}, {"content", {{"type", "text"}, {"text", "Hel"}}}});
  update({{"sessionUpdate", "agent_message_chunk"}, {"content", {{"type", "text"}, {"text", "lo"}}}});
  update({{"sessionUpdate", "usage_update"}, {"used", 1200}, {"size", 200000}});
  update({{"sessionUpdate", "available_commands_update"},
          {"availableCommands",
           {{{"name", "plan"}, {"description", "make a plan"}, {"input", {{"hint", "what to plan"}}}},
            {{"name", "clear"}}}}});
  update({{"sessionUpdate", "current_mode_update"}, {"currentModeId", "x"}});
  // From here come messages the session cannot use: an update kind it does not know, a tool_call
  // whose "used" is a string, and a notification of an unknown method. None of them may end the
  // turn.
  update({{"sessionUpdate", "brand_new_kind"}});
  update({{"sessionUpdate", "tool_call"}, {"used", "many"}});
  agent.Notify("something/else", Json::object());
  // Sent after the updates on the same stream and read in that order, so once Running turns false
  // the updates above have been taken in and can be checked without further waiting.
  agent.Reply(early, Json{{"stopReason", "end_turn"}});

  ASSERT_TRUE(WaitUntil([&] { return !session->Running(); }));
  EXPECT_EQ(session->Usage().Used, 1200);
  EXPECT_EQ(session->Usage().Size, 200000);
  EXPECT_EQ(session->Commands(), (std::vector<Command>{{"plan", "make a plan", "what to plan"}, {"clear", "", std::nullopt}}));
  EXPECT_EQ(session->Unknown(), 2);
  // The decoding failure is kept with the kind of update and the path of the field, which tells a
  // maintainer what the agent sent wrongly.
  EXPECT_EQ(session->Unreadable(), "tool_call: update.used: expected an integer, not a string");
  // Just two entries: a turn that stops with "end_turn" adds no notice, and neither do the
  // messages that could not be used.
  std::vector<Entry> want = {
      {.Kind = EntryUser, .Speaker = "You", .Text = "early"},
      {.Kind = EntryAgent, .Speaker = "Helper", .Text = "Hello"},
  };
  EXPECT_EQ(session->Entries(), want);
  // A lower bound, not an exact count: besides the calls for each change, OnUpdate is called every
  // SpinnerPeriod while a turn runs, so the total depends on timing.
  EXPECT_GT(app.updates.load(), 5);

  // Later prompts go out at once; the stop reason shows unless the turn simply ended.
  session->PromptWith("again");
  Json again = agent.Expect("session/prompt");
  agent.Reply(again, Json{{"stopReason", "cancelled"}});
  ASSERT_TRUE(WaitUntil([&] { return notices(*session).size() == 1; }));
  EXPECT_EQ(notices(*session), std::vector<std::string>{"The turn ended: cancelled"});
  // A turn that ends early is not a failure of the session, so Err stays empty and further prompts
  // are possible.
  EXPECT_FALSE(session->Err());
}

// Checks how a typed prompt is taken apart for the agent: a paste's label is replaced by its text,
// and a mentioned file becomes a block of its own between the pieces of text around it.
TEST(Session, PromptsCarryMentionsAndPastes) {
  App app;
  ScriptedAgent agent;
  auto session = NewSession(agent.EditorSide(), "/p", helper, app.options());
  agent.Handshake(Json{{"promptCapabilities", {{"embeddedContext", true}}}});
  ASSERT_TRUE(WaitUntil([&] { return session->Ready(); }));
  // Each paste is given as label and text, each mention as the name typed after "@" and the file's
  // path. The file's content comes from App's ReadTextFile.
  session->PromptWith("fix @main.golo using [Pasted #1]", {{"[Pasted #1]", "a\nb"}}, {{"main.golo", "/p/main.golo"}});
  Json prompt = agent.Expect("session/prompt");
  // Three blocks result: the text before the mention, the embedded file with its "\r\n" kept, and
  // the text after it, in which "[Pasted #1]" has become "a\nb". The file is embedded because the
  // handshake announced embeddedContext.
  EXPECT_EQ(prompt["params"]["prompt"], Json::parse(R"([
      {"type":"text","text":"fix "},
      {"type":"resource","resource":{"uri":"file:///p/main.golo","mimeType":"text/x-golo","text":"one\r\ntwo\nthree\nfour\n"}},
      {"type":"text","text":" using a\nb"}])"));
  // The transcript shows the prompt as typed.
  EXPECT_EQ(session->Entries().back().Text, "fix @main.golo using [Pasted #1]");
  agent.Reply(prompt, Json{{"stopReason", "end_turn"}});
  ASSERT_TRUE(WaitUntil([&] { return !session->Running(); }));
  EXPECT_TRUE(notices(*session).empty());
}

TEST(Session, CancelWhileATurnRuns) {
  App app;
  ScriptedAgent agent;
  auto session = NewSession(agent.EditorSide(), "/p", helper, app.options());
  agent.Handshake();
  ASSERT_TRUE(WaitUntil([&] { return session->Ready(); }));
  session->Cancel();  // nothing runs: nothing is sent
  session->PromptWith("long job");
  Json prompt = agent.Expect("session/prompt");
  ASSERT_TRUE(session->Running());
  session->Cancel();
  // Carries only the session id. The cancellation names no prompt and is itself not answered; the
  // agent's reply to the prompt is what closes the turn.
  EXPECT_EQ(agent.Expect("session/cancel")["params"], Json::parse(R"({"sessionId":"s1"})"));
  // Still running after the cancel was sent: the turn belongs to the agent until it answers, and
  // it may go on sending updates up to then.
  EXPECT_TRUE(session->Running());
  agent.Reply(prompt, Json{{"stopReason", "cancelled"}});
  // The turn's end and its notice come from the reading thread one after the other.
  ASSERT_TRUE(WaitUntil([&] { return !session->Running() && !notices(*session).empty(); }));
  EXPECT_EQ(notices(*session), std::vector<std::string>{"The turn ended: cancelled"});
}

// Runs the handshake into each kind of refusal and checks the whole message, since the same words
// go to Err, into the transcript, and into the notice given for later prompts.
TEST(Session, HandshakeFailures) {
  struct Case {
    Json initResult;
    Json newResult;  // null: session/new is never asked
    std::string want;
  };
  // The cases cover a protocol version other than 1, a login demanded without a method to offer, a
  // version of the wrong type, an answer with no session id, and an id of the wrong type. The
  // first and third fail on initialize, so session/new must not follow.
  const Case cases[] = {
      {Json{{"protocolVersion", 2}}, Json(), "the agent speaks protocol version 2; this editor speaks 1"},
      // Asked for a login while it offers no way to log in.
      {Json{{"protocolVersion", 1}}, Json{{"error", {{"code", -32000}, {"message", "Authentication required"}}}},
       "the agent wants to be logged in first; log in with its own command and start it again"},
      {Json{{"protocolVersion", "1"}}, Json(),
       "the agent would not start a conversation: jsonrpc: unreadable result: protocolVersion: expected an integer, not a string"},
      {Json{{"protocolVersion", 1}}, Json::object(), "the agent opened a session with no id"},
      {Json{{"protocolVersion", 1}}, Json{{"sessionId", 7}},
       "the agent would not open a session: jsonrpc: unreadable result: sessionId: expected a string, not an integer"},
  };
  for (const Case& c : cases) {
    App app;
    ScriptedAgent agent;
    auto session = NewSession(agent.EditorSide(), "/p", helper, app.options());
    session->PromptWith("typed while starting");
    agent.Reply(agent.Expect("initialize"), c.initResult);
    // An "error" key in newResult marks an error response, which needs its own envelope, as Reply
    // sends a result. For the null value contains is simply false, so those cases fall through
    // both branches and send nothing more.
    if (c.newResult.contains("error")) {
      agent.Send(Json{{"jsonrpc", "2.0"}, {"id", agent.Expect("session/new")["id"]}, {"error", c.newResult["error"]}});
    } else if (!c.newResult.is_null()) {
      agent.Reply(agent.Expect("session/new"), c.newResult);
    }
    ASSERT_TRUE(WaitUntil([&] { return session->Err().has_value(); })) << c.want;
    EXPECT_EQ(session->Err()->Message(), c.want);
    EXPECT_FALSE(session->Ready());
    // The queued prompt was dropped: its entry stays, followed by the notice.
    std::vector<Entry> entries = session->Entries();
    // Exactly two entries: the failure is reported once, and dropping the queued prompt adds no
    // second notice.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Text, "typed while starting");
    EXPECT_EQ(entries[1], (Entry{.Kind = EntryNotice, .Text = c.want}));
    // A prompt after the failure is answered on the spot with a notice that repeats the reason,
    // and nothing may reach the stream.
    session->PromptWith("after");
    EXPECT_EQ(notices(*session).back(), "The agent is not running: " + c.want);
    EXPECT_TRUE(agent.Quiet(50ms)) << "a prompt went to a failed agent";
  }
}

TEST(Session, TheHandshakeDeadlineHolds) {
  App app;
  ScriptedAgent agent;
  Options options = app.options();
  // Replaces the default of 60 seconds. The deadline covers both handshake requests together, so
  // leaving the first unanswered is enough to run into it.
  options.Handshake = 300ms;
  // Taken before NewSession, because the handshake starts in the background at once. Measured from
  // any later point, the time until the failure could come out below 300 ms.
  auto started = std::chrono::steady_clock::now();
  auto session = NewSession(agent.EditorSide(), "/p", helper, options);
  agent.Expect("initialize");  // and never answered
  ASSERT_TRUE(WaitUntil([&] { return session->Err().has_value(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
  EXPECT_EQ(session->Err()->Message(), "the agent would not start a conversation: context deadline exceeded");
}

// Sends the agent's file requests and checks results and error codes: -32002 for a file that does
// not exist, -32603 for other failures, -32602 for parameters that do not decode, and -32601 for a
// method the session does not serve.
TEST(Session, AgentRequests) {
  App app;
  ScriptedAgent agent;
  auto session = NewSession(agent.EditorSide(), "/p", helper, app.options());
  agent.Handshake();

  // Sends one request and waits for its reply. It returns the whole message, so the caller picks
  // "result" or "error".
  auto result = [&](const std::string& method, const Json& params) { return agent.ReplyTo(agent.Request(method, params)); };
  EXPECT_EQ(result("fs/read_text_file", {{"sessionId", "s1"}, {"path", "/p/main.golo"}, {"line", 2}, {"limit", 2}})["result"],
            Json::parse(R"({"content":"two\nthree\n"})"));
  EXPECT_EQ(result("fs/read_text_file", {{"sessionId", "s1"}, {"path", "/p/main.golo"}, {"line", 10}})["result"],
            Json::parse(R"({"content":""})"));
  EXPECT_EQ(result("fs/read_text_file", {{"sessionId", "s1"}, {"path", "/p/main.golo"}})["result"]["content"],
            "one\r\ntwo\nthree\nfour\n");
  // A missing file is the protocol's "resource not found"; other failures are internal errors.
  EXPECT_EQ(result("fs/read_text_file", {{"path", "/p/gone"}})["error"],
            Json::parse(R"({"code":-32002,"message":"Resource not found: /p/gone"})"));
  EXPECT_EQ(result("fs/read_text_file", {{"path", "/p/locked"}})["error"],
            Json::parse(R"({"code":-32603,"message":"open /p/locked: permission denied"})"));
  Json bad = result("fs/read_text_file", {{"path", 3}})["error"];
  EXPECT_EQ(bad["code"], -32602);
  EXPECT_EQ(bad["message"], "path: expected a string, not an integer");

  EXPECT_EQ(result("fs/write_text_file", {{"sessionId", "s1"}, {"path", "/p/new.golo"}, {"content", "x\n"}})["result"],
            Json::object());
  EXPECT_EQ(result("fs/write_text_file", {{"path", "/ro/x"}, {"content", ""}})["error"]["message"],
            "open /ro/x: permission denied");
  // An array where an object is expected is refused as bad parameters before the callback is
  // called, so it leaves no trace in app.writes.
  EXPECT_EQ(result("fs/write_text_file", Json::array())["error"]["code"], -32602);
  {
    std::lock_guard lock(app.mu);
    // Only the first write is here: "/ro/x" was refused by the callback, and the array never got
    // that far.
    EXPECT_EQ(app.writes, (std::vector<std::pair<std::string, std::string>>{{"/p/new.golo", "x\n"}}));
  }
  // With no CreateTerminal the session does not take up terminal requests at all: they get the
  // code for an unknown method, with the method's name as the message.
  EXPECT_EQ(result("terminal/create", {{"command", "rm"}})["error"],
            Json::parse(R"({"code":-32601,"message":"terminal/create"})"));
}

// The application's side of agent terminals: commands recorded, their terminals kept for the
// test to feed, and a kill that ends the command at once.
struct Terminals {
  std::mutex mu;
  std::vector<TerminalCommand> commands;
  std::vector<std::shared_ptr<AgentTerminal>> made;
  std::vector<std::string> killed;

  // Builds on App's callbacks and adds CreateTerminal. Setting it is also what makes the session
  // announce the "terminal" capability in initialize.
  Options options(App& app) {
    Options o = app.options();
    o.CreateTerminal = [this](const Context&, const TerminalCommand& command,
                              const std::shared_ptr<AgentTerminal>& terminal) -> Result<void> {
      // Stands for a program that cannot be started. It returns before anything is recorded, so
      // commands and made list only terminals that were opened.
      if (command.Command == "missing") return Fail(Error("missing: executable file not found in $PATH"));
      // The terminal holds the kill function, so a shared pointer captured in it would form a
      // cycle and the terminal would never be freed.
      std::weak_ptr<AgentTerminal> weak = terminal;
      terminal->SetKill([this, weak] {
        auto t = weak.lock();
        {
          // Held only for recording the id and released before Exited, which sets off whatever
          // waits for the command's end. None of that should run while this mutex is taken.
          std::lock_guard lock(mu);
          killed.push_back(t->Id());
        }
        t->Exited(ExitStatus{.Signal = SIGKILL});
      });
      std::lock_guard lock(mu);
      commands.push_back(command);
      made.push_back(terminal);
      return {};
    };
    return o;
  }
  // Index 0 is the terminal of the first successful create. An index past the end makes at() throw
  // instead of reading beyond the vector.
  std::shared_ptr<AgentTerminal> terminal(std::size_t i) {
    std::lock_guard lock(mu);
    return made.at(i);
  }
  std::vector<std::string> kills() {
    std::lock_guard lock(mu);
    return killed;
  }
};

// Follows three terminals from creation to release. The first ends by itself, the second is killed
// and the third is released while running; after that come requests that are refused.
TEST(Session, TerminalRequests) {
  App app;
  Terminals terminals;
  ScriptedAgent agent;
  auto session = NewSession(agent.EditorSide(), "/p", helper, terminals.options(app));
  Json init = agent.Expect("initialize");
  EXPECT_EQ(init["params"]["clientCapabilities"],
            Json::parse(R"({"fs":{"readTextFile":true,"writeTextFile":true},"terminal":true})"));
  agent.Reply(init, Json{{"protocolVersion", 1}, {"agentInfo", {{"name", "scripted"}}}});
  agent.Reply(agent.Expect("session/new"), Json{{"sessionId", "s1"}});
  auto reply = [&](const std::string& method, const Json& params) { return agent.ReplyTo(agent.Request(method, params)); };
  auto on = [](const std::string& id) { return Json{{"sessionId", "s1"}, {"terminalId", id}}; };

  Json created = reply("terminal/create", {{"sessionId", "s1"},
                                           {"command", "make"},
                                           {"args", {"test", "-k"}},
                                           {"env", {{{"name", "CC"}, {"value", "gcc"}}}},
                                           {"cwd", "sub/../build"},
                                           {"outputByteLimit", 6}});
  EXPECT_EQ(created["result"], Json::parse(R"({"terminalId":"term-1"})"));
  {
    std::lock_guard lock(terminals.mu);
    ASSERT_EQ(terminals.commands.size(), 1u);
    const TerminalCommand& c = terminals.commands[0];
    EXPECT_EQ(c.CommandLine(), "make test -k");
    EXPECT_EQ(c.Env, (std::vector<std::pair<std::string, std::string>>{{"CC", "gcc"}}));
    // "sub/../build" is joined to the session's directory "/p" and then cleaned, which removes the
    // "sub/.." pair and leaves "/p/build".
    EXPECT_EQ(c.Cwd, "/p/build");  // relative to the project
  }
  auto build = terminals.terminal(0);
  build->Write("compiling\r\nok\r\n");
  // The output is kept with "\n" line ends, "compiling\nok\n", which is 13 bytes. With
  // outputByteLimit 6 only the last six remain, "ng\nok\n", and truncated tells the agent that the
  // beginning is gone. There is no exitStatus yet, as the command still runs.
  EXPECT_EQ(reply("terminal/output", on("term-1"))["result"], Json::parse(R"({"output":"ng\nok\n","truncated":true})"));

  // The wait is answered when the command ends, whenever that is.
  int waiting = agent.Request("terminal/wait_for_exit", on("term-1"));
  // The reply is held back while the command runs. The request only registers an OnExit callback,
  // so the reading thread stays free to serve the agent's other requests.
  EXPECT_TRUE(agent.Quiet());
  build->Exited(ExitStatus{.Code = 2});
  EXPECT_EQ(agent.ReplyTo(waiting)["result"], Json::parse(R"({"exitCode":2,"signal":null})"));
  // The same request as before, but the result now has an exitStatus, which terminalRequest adds
  // only once the terminal knows how its command ended.
  EXPECT_EQ(reply("terminal/output", on("term-1"))["result"]["exitStatus"],
            Json::parse(R"({"exitCode":2,"signal":null})"));
  // Waiting for a command that has already ended is answered as well, with the stored status. A
  // callback registered late must therefore still be called.
  EXPECT_EQ(reply("terminal/wait_for_exit", on("term-1"))["result"]["exitCode"], 2);
  // Killing or releasing a command that has ended kills nothing.
  EXPECT_EQ(reply("terminal/kill", on("term-1"))["result"], Json::object());
  EXPECT_EQ(reply("terminal/release", on("term-1"))["result"], Json::object());
  EXPECT_TRUE(terminals.kills().empty());
  // Release took the terminal out of the session's map, so its id no longer leads anywhere,
  // although the test still holds the object through terminals.made.
  EXPECT_EQ(reply("terminal/output", on("term-1"))["error"],
            Json::parse(R"({"code":-32002,"message":"no terminal \"term-1\""})"));

  // A running command is killed by kill, and by release; an absolute directory stays.
  EXPECT_EQ(reply("terminal/create", {{"command", "sleep"}, {"cwd", "/tmp/x/"}})["result"]["terminalId"], "term-2");
  // Ids come from a counter that is not set back by a release, so an old id can never come to mean
  // a different terminal.
  EXPECT_EQ(reply("terminal/create", {{"command", "sleep"}})["result"]["terminalId"], "term-3");
  waiting = agent.Request("terminal/wait_for_exit", on("term-2"));
  EXPECT_EQ(reply("terminal/kill", on("term-2"))["result"], Json::object());
  // The wait registered before the kill is answered through it: Kill runs the function set by
  // SetKill, that calls Exited with SIGKILL, and Exited sets off the waiting callback. A signal
  // leaves exitCode null.
  EXPECT_EQ(agent.ReplyTo(waiting)["result"], Json::parse(R"({"exitCode":null,"signal":"SIGKILL"})"));
  // term-3 is still running, so release has to kill it as well as forget it: after this the agent
  // has no id left to stop it with.
  EXPECT_EQ(reply("terminal/release", on("term-3"))["result"], Json::object());
  EXPECT_EQ(terminals.kills(), (std::vector<std::string>{"term-2", "term-3"}));
  {
    std::lock_guard lock(terminals.mu);
    // An absolute directory is only cleaned, which drops the trailing slash of "/tmp/x/". The
    // third command named no directory and runs in the session's own.
    EXPECT_EQ(terminals.commands[1].Cwd, "/tmp/x");
    EXPECT_EQ(terminals.commands[2].Cwd, "/p");
  }

  // What cannot be run, and requests that do not fit.
  EXPECT_EQ(reply("terminal/create", {{"command", "missing"}})["error"],
            Json::parse(R"({"code":-32603,"message":"missing: executable file not found in $PATH"})"));
  EXPECT_EQ(reply("terminal/create", {{"args", {"x"}}})["error"]["code"], -32602);
  EXPECT_EQ(reply("terminal/create", {{"command", "x"}, {"args", {1}}})["error"]["message"],
            "args[0]: expected a string, not an integer");
  // A negative limit has to be refused while decoding. createTerminal converts the number to an
  // unsigned type, where -1 would become a huge value and lose its meaning as a limit.
  EXPECT_EQ(reply("terminal/create", {{"command", "x"}, {"outputByteLimit", -1}})["error"]["code"], -32602);
  EXPECT_EQ(reply("terminal/output", {{"terminalId", 4}})["error"]["code"], -32602);
  // Values no command can be run with are refused, and nothing runs.
  const std::string nul("\0", 1);
  // Parameters paired with the exact complaint. The NUL in the cwd case sits in a part that
  // cleaning the path would remove, since "x/.." cancels out, so the check has to look at the
  // directory as the agent sent it. Quote makes a NUL in a name readable as \x00.
  const std::pair<Json, std::string> refused[] = {
      {{{"command", "/bin/true" + nul + "x"}}, "command: holds a NUL byte"},
      {{{"command", "ls"}, {"args", {"a" + nul}}}, "args[0]: holds a NUL byte"},
      {{{"command", "ls"}, {"cwd", "/nonexistent" + nul + "/.."}}, "cwd: holds a NUL byte"},
      {{{"command", "ls"}, {"env", {{{"name", "A=B"}, {"value", "1"}}}}}, "env[0].name: \"A=B\" is no variable name"},
      {{{"command", "ls"}, {"env", {{{"name", ""}, {"value", "1"}}}}}, "env[0].name: expected a variable name"},
      {{{"command", "ls"}, {"env", {{{"name", "A" + nul}, {"value", "1"}}}}}, "env[0].name: \"A\\x00\" is no variable name"},
      {{{"command", "ls"}, {"env", {{{"name", "A"}, {"value", nul}}}}}, "env[0].value: holds a NUL byte"},
  };
  for (const auto& [params, why] : refused) {
    Json error = reply("terminal/create", params)["error"];
    EXPECT_EQ(error["code"], -32602) << params.dump();
    EXPECT_EQ(error["message"], why) << params.dump();
  }
  {
    std::lock_guard lock(terminals.mu);
    // Still the three commands from before: the refused ones were turned away before
    // CreateTerminal was called, and "missing" was not recorded.
    EXPECT_EQ(terminals.commands.size(), 3u);
  }
  EXPECT_EQ(reply("terminal/resize", on("term-2"))["error"]["code"], -32601);
}

// Checks both ends of the rule for MaxTerminals: a place is freed only by release, not by the
// command ending, and Close kills what the session still holds.
TEST(Session, AConversationHoldsAtMostEightTerminalsAndClosingKillsThem) {
  App app;
  Terminals terminals;
  ScriptedAgent agent;
  auto session = NewSession(agent.EditorSide(), "/p", helper, terminals.options(app));
  agent.Handshake();
  auto create = [&] { return agent.ReplyTo(agent.Request("terminal/create", {{"command", "sleep"}})); };
  for (std::size_t i = 0; i < MaxTerminals; ++i) ASSERT_TRUE(create().contains("result")) << i;
  EXPECT_EQ(create()["error"]["message"],
            "this conversation already holds 8 terminals; release one before creating another");
  // A command that has ended still counts until it is released.
  terminals.terminal(0)->Exited(ExitStatus{});
  EXPECT_TRUE(create().contains("error"));
  agent.ReplyTo(agent.Request("terminal/release", {{"terminalId", "term-1"}}));
  // The number is 9 even though two requests were refused in between: the limit is checked before
  // the counter is raised, so refusals use up no ids.
  EXPECT_EQ(create()["result"]["terminalId"], "term-9");

  EXPECT_TRUE(session->Close());
  std::vector<std::string> killed = terminals.kills();
  // Sorted so that the comparison does not depend on the order in which Close goes through the
  // terminals.
  std::ranges::sort(killed);
  // term-1 is absent because it had ended before it was released. The other eight were still
  // running.
  EXPECT_EQ(killed, (std::vector<std::string>{"term-2", "term-3", "term-4", "term-5", "term-6", "term-7", "term-8",
                                              "term-9"}));
}

// Takes away the optional callbacks one by one and checks that the agent still gets an answer to
// each request, so that it does not wait for a reply that never comes.
TEST(Session, WithoutFileCallbacksRequestsFailAndMentionsAreLinked) {
  App app;
  Options options = app.options();
  options.ReadTextFile = nullptr;
  options.WriteTextFile = nullptr;
  options.OnPermission = nullptr;
  ScriptedAgent agent;
  auto session = NewSession(agent.EditorSide(), "/p", helper, options);
  agent.Handshake(Json{{"promptCapabilities", {{"embeddedContext", true}}}});
  EXPECT_EQ(agent.ReplyTo(agent.Request("fs/read_text_file", {{"path", "/p/a"}}))["error"]["message"],
            "this editor cannot read files for an agent");
  EXPECT_EQ(agent.ReplyTo(agent.Request("fs/write_text_file", {{"path", "/p/a"}, {"content", ""}}))["error"]["message"],
            "this editor cannot write files for an agent");
  // With nobody to ask, the request is answered "cancelled" straight away. It is a result and not
  // an error, so the agent sees the same answer as from a user who declined to choose.
  EXPECT_EQ(agent.ReplyTo(agent.Request("session/request_permission",
                                        {{"toolCall", {{"title", "x"}}}, {"options", {{{"optionId", "a"}, {"name", "A"}}}}}))["result"],
            Json::parse(R"({"outcome":{"outcome":"cancelled"}})"));
  ASSERT_TRUE(WaitUntil([&] { return session->Ready(); }));
  session->PromptWith("@a.txt", {}, {{"a.txt", "/p/a.txt"}});
  // The agent accepts embedded content, but there is no way to read the file, so the mention goes
  // out as a link with its URI and name, and the turn is started all the same.
  EXPECT_EQ(agent.Expect("session/prompt")["params"]["prompt"],
            Json::parse(R"([{"type":"resource_link","uri":"file:///p/a.txt","name":"a.txt","mimeType":"text/plain"}])"));
}

TEST(Session, PermissionsAreAnsweredOnceWheneverTheUserChooses) {
  App app;
  ScriptedAgent agent;
  auto session = NewSession(agent.EditorSide(), "/p", helper, app.options());
  agent.Handshake();
  Json options = Json::parse(R"([{"optionId":"yes","name":"Allow","kind":"allow_once"},
                                 {"optionId":"no","name":"Reject","kind":"reject_once"},
                                 {"optionId":"never","name":"Never","kind":"reject_always"}])");
  // The command holds a line break, and Detail has to show it on one line: "make\ntest" becomes
  // "make test".
  int first = agent.Request("session/request_permission",
                            {{"sessionId", "s1"},
                             {"toolCall", {{"toolCallId", "t1"}, {"title", "Run make"}, {"rawInput", {{"command", "make\ntest"}}}}},
                             {"options", options}});
  int second = agent.Request("session/request_permission", {{"toolCall", {{"toolCallId", "t2"}}}, {"options", Json::array()}});
  // Here "options" is a single object instead of an array. The request is refused with -32602 and
  // must not reach the application, which is why only two permissions are counted below.
  int third = agent.Request("session/request_permission", {{"toolCall", {{"kind", "edit"}}}, {"options", options.at(0)}});
  EXPECT_EQ(agent.ReplyTo(third)["error"]["code"], -32602);
  ASSERT_TRUE(WaitUntil([&] { return app.permissionCount() == 2; }));
  std::vector<Permission> asked;
  {
    std::lock_guard lock(app.mu);
    asked = app.permissions;
  }
  EXPECT_EQ(asked[0].Title, "Run make");
  EXPECT_EQ(asked[0].Detail, "make test");
  EXPECT_EQ(asked[0].Options.size(), 3u);
  EXPECT_EQ(asked[0].RejectOption(), "no");
  // This tool call has no title, so a general name takes its place and the user is not shown an
  // empty question.
  EXPECT_EQ(asked[1].Title, "the agent");
  EXPECT_EQ(asked[1].RejectOption(), "");
  // Nothing is answered until the user chooses.
  EXPECT_TRUE(agent.Quiet(100ms));

  // A copy answers first, then the original tries twice. Copies share one answer, so only "yes"
  // may be sent; a second reply to the same request id would break the protocol.
  Permission copy = asked[0];
  copy.Answer("yes");
  asked[0].Answer("never");
  asked[0].Cancel();
  EXPECT_EQ(agent.ReplyTo(first)["result"], Json::parse(R"({"outcome":{"outcome":"selected","optionId":"yes"}})"));
  asked[1].Cancel();
  EXPECT_EQ(agent.ReplyTo(second)["result"], Json::parse(R"({"outcome":{"outcome":"cancelled"}})"));
  EXPECT_TRUE(agent.Quiet(100ms));

  // With no "reject_once" among the options, RejectOption falls back to the last one, whatever its
  // kind: here "b", which is an "allow_always".
  Permission last("t", "", {{"a", "A", "allow_once"}, {"b", "B", "allow_always"}}, nullptr);
  EXPECT_EQ(last.RejectOption(), "b");
}

TEST(Session, ThePermissionsDefaultIsNeverALastingChoice) {
  struct Case {
    std::vector<PermissionOption> options;
    std::string want;
  };
  // The second case passes over the lasting "always" and falls to "no". The third has only lasting
  // choices, so there is no default, although RejectOption would give "never" for it. In the
  // fourth, an option without a kind does not count as allowing.
  const Case cases[] = {
      // As real agents offer them: the lasting choice first.
      {{{"always", "Always Allow", "allow_always"}, {"once", "Allow", "allow_once"}, {"no", "Reject", "reject_once"}}, "once"},
      {{{"always", "Always", "allow_always"}, {"no", "No", "reject_once"}}, "no"},
      {{{"always", "Always", "allow_always"}, {"never", "Never", "reject_always"}}, ""},
      {{{"x", "Maybe", ""}, {"no", "No", "reject_once"}}, "no"},
  };
  for (const Case& c : cases) EXPECT_EQ(Permission("t", "", c.options, nullptr).DefaultOption(), c.want);
}

TEST(Session, APermissionShowsWhatTheToolWouldChange) {
  App app;
  ScriptedAgent agent;
  auto session = NewSession(agent.EditorSide(), "/p", helper, app.options());
  agent.Handshake();
  // The tool call is first seen in the question, with its diff and a command given as words.
  agent.Request("session/request_permission",
                Json::parse(R"({"sessionId":"s1","toolCall":{"toolCallId":"e1","title":"Edit a.golo","kind":"edit",
                  "rawInput":{"command":["tee","a b.golo"]},
                  "content":[{"type":"diff","path":"/p/a.golo","oldText":"one\n","newText":"two\n"},
                             {"type":"content","content":{"type":"text","text":"why"}}],
                  "locations":[{"path":"/p/a.golo","line":3}]},
                  "options":[{"optionId":"y","name":"Yes","kind":"allow_once"}]})"));
  ASSERT_TRUE(WaitUntil([&] { return app.permissionCount() == 1; }));
  Permission asked;
  {
    std::lock_guard lock(app.mu);
    asked = app.permissions[0];
  }
  EXPECT_EQ(asked.Kind, "edit");
  // A command given as a list of words is joined into one line, with quotes where a word needs
  // them, so "a b.golo" can be told from two separate arguments.
  EXPECT_EQ(asked.Detail, "tee 'a b.golo'");
  ASSERT_EQ(asked.Content.size(), 2u);
  EXPECT_EQ(asked.Content[0].Type, "diff");
  EXPECT_EQ(asked.Content[0].NewText, "two\n");
  EXPECT_EQ(asked.Locations, (std::vector<Location>{{"/p/a.golo", 3}}));
  // The question also leaves an entry in the transcript, since no earlier update announced this
  // tool call. Its title becomes the speaker, its diff goes to Diffs and its text block to Text.
  std::vector<Entry> entries = session->Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Speaker, "Edit a.golo");
  EXPECT_EQ(entries[0].Text, "why");
  EXPECT_EQ(entries[0].Diffs, (std::vector<FileDiff>{{"/p/a.golo", "one\n", "two\n"}}));
}

// The error an agent answers when it wants the user logged in.
Json authRequired(const Json& request) {
  // The id is copied from the request so that the session can match the error to its call. Code
  // -32000 is what the session takes as a wish for a login and not as an ordinary failure.
  return Json{{"jsonrpc", "2.0"}, {"id", request["id"]}, {"error", {{"code", -32000}, {"message", "Authentication required"}}}};
}

// Takes the login through its three moments: demanded when the session is opened, failed and tried
// again, and demanded once more by a prompt in a session that is already open.
TEST(Session, LoginOnlyWhenTheAgentAsksForIt) {
  App app;
  std::atomic<int> asked{0};
  Options options = app.options();
  options.OnAuthRequired = [&] { ++asked; };
  ScriptedAgent agent;
  auto session = NewSession(agent.EditorSide(), "/p", helper, options);
  session->PromptWith("typed while starting");
  agent.Reply(agent.Expect("initialize"),
              Json::parse(R"({"protocolVersion":1,"authMethods":[
                {"id":"chatgpt","name":"Login with ChatGPT"},
                {"id":"key","name":"Use OPENAI_API_KEY","type":"env_var","varName":"OPENAI_API_KEY"},
                {"id":"tty","name":"Log in in a terminal","type":"terminal","args":["--login"]},
                {"id":"meta","name":"Told in _meta","_meta":{"type":"terminal","args":["--auth-type=openai"]}}]})"));
  agent.Send(authRequired(agent.Expect("session/new")));
  ASSERT_TRUE(WaitUntil([&] { return session->AuthRequired(); }));
  EXPECT_EQ(asked, 1);
  // Wanting a login is neither failure nor readiness: Err stays empty, and the prompt typed at the
  // start remains queued until a login succeeds.
  EXPECT_FALSE(session->Err());
  EXPECT_FALSE(session->Ready());
  // A method without a type counts as "agent", the one kind Authenticate can use. The single
  // varName becomes a list of one, and a type and arguments given under "_meta" count like those
  // given directly.
  EXPECT_EQ(session->AuthMethods(),
            (std::vector<AuthMethod>{{"chatgpt", "Login with ChatGPT", "", "agent"},
                                     {"key", "Use OPENAI_API_KEY", "", "env_var", {"OPENAI_API_KEY"}},
                                     {"tty", "Log in in a terminal", "", "terminal", {}, {"--login"}},
                                     {"meta", "Told in _meta", "", "terminal", {}, {"--auth-type=openai"}}}));

  // A login that fails asks again; one that works opens the session and sends what was typed.
  session->Authenticate("chatgpt");
  Json login = agent.Expect("authenticate");
  EXPECT_EQ(login["params"], Json::parse(R"({"methodId":"chatgpt"})"));
  agent.Send(Json{{"jsonrpc", "2.0"}, {"id", login["id"]}, {"error", {{"code", -32603}, {"message", "no browser"}}}});
  ASSERT_TRUE(WaitUntil([&] { return asked == 2; }));
  EXPECT_EQ(notices(*session).back(), "Logging in failed: jsonrpc: peer error -32603: no browser");
  session->Authenticate("chatgpt");
  agent.Reply(agent.Expect("authenticate"), Json::object());
  // No protocol session exists yet, so the successful login is followed by a new session/new. The
  // prompt queued at the start goes out after it.
  agent.Reply(agent.Expect("session/new"), Json{{"sessionId", "s1"}});
  ASSERT_TRUE(WaitUntil([&] { return session->Ready(); }));
  EXPECT_FALSE(session->AuthRequired());
  Json prompt = agent.Expect("session/prompt");
  EXPECT_EQ(prompt["params"]["prompt"][0]["text"], "typed while starting");

  // A prompt the agent refuses for want of a login asks for one; logging in then keeps the session.
  agent.Send(authRequired(prompt));
  ASSERT_TRUE(WaitUntil([&] { return asked == 3; }));
  EXPECT_TRUE(session->AuthRequired());
  session->Authenticate("chatgpt");
  agent.Reply(agent.Expect("authenticate"), Json::object());
  ASSERT_TRUE(WaitUntil([&] { return !session->AuthRequired(); }));
  // This time the session was already open. A second session/new would leave the agent without the
  // conversation so far, so nothing may be sent after the login.
  EXPECT_TRUE(agent.Quiet(50ms)) << "a second session was opened";
  EXPECT_TRUE(session->Ready());
}

TEST(Session, ModesModelsAndOptionsFollowTheAgent) {
  App app;
  ScriptedAgent agent;
  auto session = NewSession(agent.EditorSide(), "/p", helper, app.options());
  agent.Reply(agent.Expect("initialize"), Json{{"protocolVersion", 1}});
  agent.Reply(agent.Expect("session/new"), Json::parse(R"({"sessionId":"s1",
    "modes":{"currentModeId":"read-only","availableModes":[{"id":"read-only","name":"Read Only"},{"id":"auto","name":"Auto"}]},
    "models":{"currentModelId":"m1","availableModels":[{"modelId":"m1","name":"Small"},{"modelId":"m2","name":"Large"}]},
    "configOptions":[
      {"id":"effort","name":"Effort","category":"thought_level","type":"select","currentValue":"low",
       "options":[{"group":"fast","name":"Fast","options":[{"value":"low","name":"Low"}]},
                  {"group":"deep","name":"Deep","options":[{"value":"high","name":"High"}]}]},
      {"id":"web","name":"Web search","type":"boolean","currentValue":true},
      {"id":"broken","name":"Broken","type":"select","currentValue":3}]})"));
  ASSERT_TRUE(WaitUntil([&] { return session->Ready(); }));
  EXPECT_EQ(session->Modes(), (ModeState{"read-only", {{"read-only", "Read Only", ""}, {"auto", "Auto", ""}}}));
  EXPECT_EQ(session->Models()->Current, "m1");
  std::vector<ConfigOption> options = session->ConfigOptions();
  ASSERT_EQ(options.size(), 2u);  // the one that does not decode is left out
  // The agent's groups are flattened into one list in their order, each choice keeping the name of
  // its group, so "low" and "high" can be shown together and still be told apart.
  EXPECT_EQ(options[0].Choices, (std::vector<ConfigChoice>{{"low", "Low", "", "Fast"}, {"high", "High", "", "Deep"}}));
  EXPECT_EQ(options[0].CurrentName(), "Low");
  EXPECT_TRUE(options[1].On);

  session->SetMode("auto");
  Json set = agent.Expect("session/set_mode");
  EXPECT_EQ(set["params"], Json::parse(R"({"sessionId":"s1","modeId":"auto"})"));
  agent.Reply(set, Json::object());
  ASSERT_TRUE(WaitUntil([&] { return session->Modes()->Current == "auto"; }));
  // The agent changes its own mode.
  agent.Notify("session/update", {{"sessionId", "s1"}, {"update", {{"sessionUpdate", "current_mode_update"}, {"currentModeId", "read-only"}}}});
  ASSERT_TRUE(WaitUntil([&] { return session->Modes()->Current == "read-only"; }));

  session->SetModel("m2");
  Json model = agent.Expect("session/set_model");
  EXPECT_EQ(model["params"], Json::parse(R"({"sessionId":"s1","modelId":"m2"})"));
  agent.Reply(model, Json::object());
  ASSERT_TRUE(WaitUntil([&] { return session->Models()->Current == "m2"; }));

  // The std::string is needed to pick the right overload: a bare literal is a const char*, which
  // C++ would rather convert to bool than to std::string, and the call would switch the option on
  // instead.
  session->SetConfigOption(options[0], std::string("high"));
  Json config = agent.Expect("session/set_config_option");
  EXPECT_EQ(config["params"], Json::parse(R"({"sessionId":"s1","configId":"effort","value":"high"})"));
  agent.Reply(config, Json::parse(R"({"configOptions":[{"id":"effort","name":"Effort","type":"select","currentValue":"high","options":[]}]})"));
  // The list in the answer replaces the whole list and is not merged into it: two options were
  // held before and one remains.
  ASSERT_TRUE(WaitUntil([&] { return session->ConfigOptions().size() == 1; }));
  EXPECT_EQ(session->ConfigOptions()[0].Current, "high");
  // Uses the copy taken at the start, as the session's own list no longer holds "web". A switch is
  // sent with its type and a boolean value, while a choice was sent as a plain string without a
  // type.
  session->SetConfigOption(options[1], false);
  Json toggle = agent.Expect("session/set_config_option");
  EXPECT_EQ(toggle["params"], Json::parse(R"({"sessionId":"s1","configId":"web","type":"boolean","value":false})"));
  agent.Send(Json{{"jsonrpc", "2.0"}, {"id", toggle["id"]}, {"error", {{"code", -32602}, {"message", "no"}}}});
  ASSERT_TRUE(WaitUntil([&] { return !notices(*session).empty(); }));
  // A refusal leaves the session running and is told to the user in a notice that uses the
  // option's name, not its id.
  EXPECT_EQ(notices(*session).back(), "The agent would not change \"Web search\": jsonrpc: peer error -32602: no");
  agent.Notify("session/update", Json::parse(R"({"sessionId":"s1","update":{"sessionUpdate":"config_option_update",
    "configOptions":[{"id":"web","name":"Web search","type":"boolean","currentValue":true}]}})"));
  ASSERT_TRUE(WaitUntil([&] { return session->ConfigOptions().size() == 1 && session->ConfigOptions()[0].Id == "web"; }));
  agent.Notify("session/update", Json::parse(R"({"sessionId":"s1","update":{"sessionUpdate":"session_info_update","title":"Fix the tests"}})"));
  ASSERT_TRUE(WaitUntil([&] { return session->Title() == "Fix the tests"; }));
  // Each kind of update sent in this test is one the session knows, so none may have been counted
  // as unknown.
  EXPECT_EQ(session->Unknown(), 0);
}

TEST(Session, EarlierConversationsAreListedAndReopened) {
  struct Case {
    Json capabilities;
    std::string method;  // how the conversation is reopened
    bool resumeUnknown = false;  // the agent advertises resuming but does not know the method
  };
  // Resuming is preferred when the agent offers it, otherwise the conversation is loaded. In the
  // third case the agent offers resuming but answers -32601 to it, and loading has to be tried
  // next without the user noticing.
  const Case cases[] = {
      {Json::parse(R"({"loadSession":true,"sessionCapabilities":{"list":{},"resume":{}}})"), "session/resume"},
      {Json::parse(R"({"loadSession":true,"sessionCapabilities":{"list":{}}})"), "session/load"},
      {Json::parse(R"({"loadSession":true,"sessionCapabilities":{"list":{},"resume":{}}})"), "session/load", true},
  };
  for (const Case& c : cases) {
    App app;
    ScriptedAgent agent;
    auto session = NewSession(agent.EditorSide(), "/p", helper, app.options());
    agent.Handshake(c.capabilities);
    ASSERT_TRUE(WaitUntil([&] { return session->Ready(); }));
    EXPECT_TRUE(session->Abilities().List);
    std::mutex mu;
    // Empty until the callback has run, which keeps "not called yet" apart from "called with an
    // error". It is filled on a session thread, hence the mutex.
    std::optional<Result<std::vector<SessionInfo>>> listed;
    session->ListSessions([&](Result<std::vector<SessionInfo>> r) {
      std::lock_guard lock(mu);
      listed = std::move(r);
    });
    // Pages are followed; conversations of other directories are left out.
    Json first = agent.Expect("session/list");
    EXPECT_EQ(first["params"], Json::parse(R"({"cwd":"/p"})"));
    agent.Reply(first, Json::parse(R"({"sessions":[{"sessionId":"a","cwd":"/p","title":"Fix","updatedAt":"2026-01-02T03:04:05Z"},
                                                   {"sessionId":"b","cwd":"/elsewhere"}],"nextCursor":"2"})"));
    Json second = agent.Expect("session/list");
    EXPECT_EQ(second["params"]["cursor"], "2");
    agent.Reply(second, Json::parse(R"({"sessions":[{"sessionId":"c","cwd":"/p/"}]})"));
    ASSERT_TRUE(WaitUntil([&] {
      std::lock_guard lock(mu);
      return listed.has_value();
    }));
    ASSERT_TRUE(*listed);
    // Conversations a and c: the second page gives its directory as "/p/", which has to match the
    // session's "/p", while b belongs elsewhere.
    ASSERT_EQ((*listed)->size(), 2u);
    EXPECT_EQ((**listed)[0], (SessionInfo{"a", "/p", "Fix", "2026-01-02T03:04:05Z"}));

    session->PromptWith("before");
    agent.Reply(agent.Expect("session/prompt"), Json{{"stopReason", "end_turn"}});
    ASSERT_TRUE(WaitUntil([&] { return !session->Running(); }));
    session->Reopen((**listed)[0]);
    if (c.resumeUnknown) {
      Json tried = agent.Expect("session/resume");
      agent.Send(Json{{"jsonrpc", "2.0"}, {"id", tried["id"]}, {"error", {{"code", -32601}, {"message", "session/resume"}}}});
    }
    Json reopen = agent.Expect(c.method);
    // The request names the conversation taken from the list, while the directory is the session's
    // own.
    EXPECT_EQ(reopen["params"], Json::parse(R"({"sessionId":"a","cwd":"/p","mcpServers":[]})"));
    // A replay arrives before the answer and is shown as it comes.
    agent.Notify("session/update", {{"sessionId", "a"}, {"update", {{"sessionUpdate", "user_message_chunk"}, {"content", {{"type", "text"}, {"text", "old question"}}}}}});
    ASSERT_TRUE(WaitUntil([&] { return !session->Entries().empty() && session->Entries().back().Text == "old question"; }));
    // Reopening clears the transcript before the replay comes in, so "before" from the previous
    // conversation is gone and only the replayed question is left.
    EXPECT_EQ(session->Entries().size(), 1u) << "the earlier conversation stays in the transcript";
    agent.Reply(reopen, Json::parse(R"({"modes":{"currentModeId":"plan","availableModes":[{"id":"plan","name":"Plan"}]}})"));
    // The modes come only with the answer, so their presence shows that the reopening has been
    // completed and its result applied.
    ASSERT_TRUE(WaitUntil([&] { return session->Modes().has_value(); }));
    // Neither the replay nor the answer carried a title, so this one comes from the SessionInfo
    // passed to Reopen.
    EXPECT_EQ(session->Title(), "Fix");
    session->PromptWith("after");
    // The answer to the reopening holds no session id either. Prompts must use the id that was
    // asked for, "a", and not the one from the handshake.
    EXPECT_EQ(agent.Expect("session/prompt")["params"]["sessionId"], "a");
  }
}

TEST(Session, AnAgentThatDiesMidTurn) {
  App app;
  auto agent = std::make_unique<ScriptedAgent>();
  auto session = NewSession(agent->EditorSide(), "/p", helper, app.options());
  agent->Handshake();
  ASSERT_TRUE(WaitUntil([&] { return session->Ready(); }));
  session->PromptWith("work");
  agent->Expect("session/prompt");
  agent->Request("session/request_permission", {{"toolCall", {{"title", "x"}}}, {"options", {{{"optionId", "a"}, {"name", "A"}}}}});
  ASSERT_TRUE(WaitUntil([&] { return app.permissionCount() == 1; }));
  agent->Hangup();
  // Waits for both, because the turn's end and the notice are separate changes and a poll may fall
  // between them.
  ASSERT_TRUE(WaitUntil([&] { return !session->Running() && notices(*session).size() == 1; }));
  EXPECT_EQ(notices(*session), std::vector<std::string>{"The agent stopped."});
  EXPECT_FALSE(session->Ready());
  ASSERT_TRUE(session->Err());
  EXPECT_TRUE(Is(*session->Err(), ErrAgentEnded));
  session->PromptWith("more");
  EXPECT_EQ(notices(*session).back(), "The agent is not running: the agent ended the conversation");
  // Answering after the session has gone does no harm.
  session.reset();
  // The Permission is held by App and outlives the session. Answering it must not touch the
  // destroyed session or its connection, and simply does nothing.
  app.permissions[0].Answer("a");
}

TEST(Session, HostilePeers) {
  struct Case {
    std::string bytes;
    std::string failure;  // what Err says, "" for none
  };
  // The first two inputs break the message format and end the session. The third is a run of valid
  // but meaningless messages, of which only the session/update with the number 7 as its parameters
  // is counted.
  const Case cases[] = {
      {"this is not json\n", "jsonrpc: unreadable message: "},
      {"[1,2,3]\n", "jsonrpc: unreadable message: not a JSON object"},
      // Replies for ids nobody asked, notices of nothing, and empty lines are passed over.
      {"{\"jsonrpc\":\"2.0\",\"id\":999,\"result\":{}}\n{\"id\":\"x\",\"result\":1}\n{}\n\n\r\n"
       "{\"method\":\"session/update\",\"params\":7}\n",
       ""},
  };
  for (const Case& c : cases) {
    App app;
    ScriptedAgent agent;
    auto session = NewSession(agent.EditorSide(), "/p", helper, app.options());
    agent.Handshake();
    ASSERT_TRUE(WaitUntil([&] { return session->Ready(); }));
    agent.Raw(c.bytes);
    if (c.failure.empty()) {
      // Still talking: a prompt goes through.
      ASSERT_TRUE(WaitUntil([&] { return session->Unknown() == 1; }));
      EXPECT_EQ(session->Unreadable(), "an update: expected an object, not an integer");
      session->PromptWith("still there?");
      agent.Reply(agent.Expect("session/prompt"), Json{{"stopReason", "end_turn"}});
      ASSERT_TRUE(WaitUntil([&] { return !session->Running(); }));
      EXPECT_FALSE(session->Err());
    } else {
      ASSERT_TRUE(WaitUntil([&] { return session->Err().has_value(); }));
      // Compared only by its beginning, since for the first case the rest of the message is the
      // JSON parser's own wording.
      EXPECT_TRUE(session->Err()->Message().starts_with(c.failure)) << session->Err()->Message();
      EXPECT_FALSE(session->Ready());
    }
  }
}

TEST(Session, AMessageOverTheLimitEndsTheConversation) {
  App app;
  ScriptedAgent agent;
  auto session = NewSession(agent.EditorSide(), "/p", helper, app.options());
  agent.Handshake();
  ASSERT_TRUE(WaitUntil([&] { return session->Ready(); }));
  // Written from a thread of its own, because the session stops reading at the limit and the write
  // could then block. There is no line break in the data, so the session sees one message that
  // never ends.
  std::thread flood([&] { agent.Raw(std::string(MaxMessageBytes + 100, 'x')); });
  ASSERT_TRUE(WaitUntil([&] { return session->Err().has_value(); }, 60s));
  EXPECT_TRUE(Is(*session->Err(), ErrMessageTooLarge));
  (void)session->Close();
  // Joined after Close: closing the connection is what releases a write that is still blocked, so
  // joining first could wait forever.
  flood.join();
}

TEST(Session, StartRunsTheAgentTracedInItsDirectory) {
  zg::testing::TempDir tmp("acp-start");
  // Made canonical because the shell prints its directory with pwd, and a temporary directory
  // reached through a symbolic link could otherwise be spelled differently on the two sides.
  std::string project = CanonicalPath(tmp.Path());
  ASSERT_TRUE(MakeDirs(project + "/sub"));
  std::string trace = project + "/trace.log";
  // An agent that answers the two handshake requests by their ids and then waits.
  Agent sh{.Name = "sh",
           .Command = "/bin/sh",
           .Args = {"-c", "echo started in $(pwd) >&2; read a; "
                          "echo '{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"protocolVersion\":1}}'; read b; "
                          "echo '{\"jsonrpc\":\"2.0\",\"id\":2,\"result\":{\"sessionId\":\"x\"}}'; cat >/dev/null"},
           .Cwd = "sub"};
  App app;
  ::setenv("ZARVO_ACP_TRACE", trace.c_str(), 1);
  // The variable is set only around this call, so neither the second Start below nor other tests
  // are traced.
  auto session = Start(project, sh, app.options());
  ::unsetenv("ZARVO_ACP_TRACE");
  ASSERT_TRUE(session) << session.error().Message();
  ASSERT_TRUE(WaitUntil([&] { return (*session)->Ready(); }));
  ASSERT_TRUE(WaitUntil([&] { return !(*session)->Log().empty(); }));
  // The line comes from the agent's standard error and also proves the directory: Cwd "sub" was
  // taken below the project.
  EXPECT_EQ((*session)->Log(), std::vector<std::string>{"started in " + project + "/sub"});
  EXPECT_TRUE((*session)->Close());
  std::string traced = ReadFile(trace).value_or("");
  // One line per message, each way: the request opening the session in the agent's directory,
  // and its answer.
  auto traceLine = [&](std::string_view mark, std::string_view part) {
    for (std::size_t at = 0; at < traced.size();) {
      // Without a further line break nl is npos, and nl - at is then a length far past the end,
      // which substr cuts to what is left. The last step sets at to the size and ends the loop.
      std::size_t nl = traced.find('\n', at);
      std::string_view line = std::string_view(traced).substr(at, nl - at);
      // The direction mark takes the four characters after the first twelve of a line. The length
      // is tested first, because substr throws when its start lies beyond the end.
      if (line.size() > 13 && line.substr(12, 4) == mark && line.find(part) != std::string_view::npos) return true;
      at = nl == std::string::npos ? traced.size() : nl + 1;
    }
    return false;
  };
  EXPECT_TRUE(traceLine(" -> ", "\"cwd\":\"" + project + "/sub\"")) << traced;
  EXPECT_TRUE(traceLine(" <- ", "{\"jsonrpc\":\"2.0\",\"id\":2,\"result\":{\"sessionId\":\"x\"}}")) << traced;

  // A program that cannot be started is an error of Start itself: there is no session, and so no
  // Err to look at.
  auto missing = Start(project, Agent{.Name = "x", .Command = "zg-no-such-agent"}, app.options());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Message().starts_with("acp: starting zg-no-such-agent: ")) << missing.error().Message();
}

// An agent whose output closes before it writes why it stops: the session is shown stopped
// only with those lines in its log.
TEST(Session, AStoppedAgentsLastWordsAreInItsLog) {
  zg::testing::TempDir tmp("acp-last-words");
  Agent sh{.Name = "sh",
           .Command = "/bin/sh",
           .Args = {"-c", "exec >&-; sleep 0.05; i=0; while [ $i -lt 20 ]; do i=$((i+1)); echo line$i >&2; done"}};
  App app;
  auto session = Start(tmp.Path(), sh, app.options());
  ASSERT_TRUE(session) << session.error().Message();
  // The script closes its output first and writes its 20 lines only after 50 ms. Err may therefore
  // appear only once the rest of standard error has been collected, or the log read next would be
  // incomplete.
  ASSERT_TRUE(WaitUntil([&] { return (*session)->Err().has_value(); }));
  std::vector<std::string> log = (*session)->Log();
  ASSERT_EQ(log.size(), 20u);
  EXPECT_EQ(log.front(), "line1");
  EXPECT_EQ(log.back(), "line20");
}

TEST(Session, ClosingEndsEveryThread) {
  // Taken before any session exists, as the number to return to. Comparing with it keeps the test
  // independent of threads the test program has anyway.
  int before = threadCount();
  {
    App app;
    // An agent that never answers the handshake, one that is mid-turn with a permission open.
    ScriptedAgent silent, busy;
    // One session is closed during the handshake and the other in the middle of two turns, so the
    // threads waiting for answers, those moving the spinner and those cancelling are each left
    // with work open.
    auto a = NewSession(silent.EditorSide(), "/p", helper, app.options());
    auto b = NewSession(busy.EditorSide(), "/p", helper, app.options());
    silent.Expect("initialize");
    busy.Handshake();
    ASSERT_TRUE(WaitUntil([&] { return b->Ready(); }));
    b->PromptWith("one");
    // A second prompt does not wait for the first to be answered: both arrive below, so two turns
    // are in flight when the session closes.
    b->PromptWith("two");
    busy.Expect("session/prompt");
    busy.Expect("session/prompt");
    busy.Request("session/request_permission", {{"toolCall", Json::object()}, {"options", {{{"optionId", "a"}, {"name", "A"}}}}});
    ASSERT_TRUE(WaitUntil([&] { return app.permissionCount() == 1; }));
    b->Cancel();
    EXPECT_TRUE(b->Close());
    EXPECT_TRUE(a->Close());
    // Closing a second time is allowed and also reports success.
    EXPECT_TRUE(a->Close());
    app.permissions[0].Answer("a");
  }
  // The sessions' destructors have run by now. The count is polled for up to 2 seconds because a
  // thread that has ended can stay visible in /proc for a moment.
  EXPECT_TRUE(WaitUntil([&] { return threadCount() == before; }, 2s)) << threadCount() << " threads, " << before << " before";
}

}  // namespace
}  // namespace zg::acp
