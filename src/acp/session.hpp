#pragma once
// One conversation with one agent over the Agent Client Protocol: the handshake, prompts with
// mentioned files and pasted texts, cancelling a turn, the agent's updates turned into the
// transcript, and the agent's requests (reading and writing files, asking permission) served
// through the application's callbacks.
//
// Threads: the connection's reading thread (which also runs the agent's requests and so the
// file callbacks and OnPermission), the handshake thread, one thread per prompt with its pulse,
// and short threads for cancelling and for permission answers. The session's lock is held only
// for short copies and never while the agent or a callback is called. The application reads the
// state through the accessors below, each a consistent snapshot, and is told of changes by
// OnUpdate.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "acp/agent.hpp"
#include "acp/agent_terminal.hpp"
#include "acp/process.hpp"
#include "acp/prompt.hpp"
#include "acp/protocol.hpp"
#include "acp/transcript.hpp"
#include "jsonrpc/conn.hpp"
#include "jsonrpc/stream.hpp"
#include "platform/context.hpp"
#include "platform/error.hpp"

namespace zg::acp {

// How long the agent has to answer both handshake requests together.
inline constexpr std::chrono::milliseconds HandshakeTimeout{60000};
// How often OnUpdate is called while a turn runs, so the view's spinner moves.
inline constexpr std::chrono::milliseconds SpinnerPeriod{120};

// The failure of a session whose agent ended the connection (it closed its output, or exited).
extern const Error ErrAgentEnded;  // "the agent ended the conversation"

class TaskGroup;

// One question of the agent to the user: may it run this tool? Copies share one answer: only
// the first Answer or Cancel of any copy is sent; later ones, and answers after the session
// has closed, do nothing. Answering never waits on the agent.
class Permission {
 public:
  std::string Title;   // what the agent wants to do
  std::string Detail;  // the tool's input on one line (a command as one line), possibly empty
  std::vector<PermissionOption> Options;
  std::string Kind;                      // the tool's kind: "edit", "execute", ...
  std::vector<ToolCallContent> Content;  // what the tool call shows: diffs, texts, terminals
  std::vector<Location> Locations;       // the files it touches

  Permission() = default;
  // A permission whose answer (the result object of the request) goes to send. For tests of the
  // application's side; sessions make their own.
  Permission(std::string title, std::string detail, std::vector<PermissionOption> options,
             std::function<void(const Json& result)> send);

  // Answers "selected" with the option.
  void Answer(const std::string& optionID) const;
  // Answers "cancelled".
  void Cancel() const;
  // The first option of kind "reject_once", else the last option; "" without options.
  std::string RejectOption() const;
  // The option Enter takes: the first of kind "allow_once", else the first other allowing
  // option that is not lasting, else the reject option; never an "always" option, so that one
  // key press grants no more than this once. "" when there is none such.
  std::string DefaultOption() const;

 private:
  struct Once;
  void send(Json result) const;
  std::shared_ptr<Once> once_;
};

struct Options {
  // Who the editor is: the profile's slug as name, its display name as title.
  Implementation Client;
  // Called after every change the screen may show, on the session's threads. May be empty.
  std::function<void()> OnUpdate;
  // Called on the reading thread with each permission request; it should only queue it and
  // return. Empty: every request is answered "cancelled".
  std::function<void(Permission)> OnPermission;
  // Serve the agent's file requests (and embed mentioned files), on the reading thread and the
  // prompt threads. `closing` is cancelled when the session closes: a callback that waits for
  // another thread (the application's loop, say) must give up then, since closing the session
  // waits for these threads. Empty: reads and writes fail and mentions are linked, not embedded.
  std::function<Result<std::string>(const Context& closing, const std::string& path)> ReadTextFile;
  std::function<Result<void>(const Context& closing, const std::string& path, const std::string& content)>
      WriteTextFile;
  // Starts the agent's command in a terminal that feeds terminal its output and exit status and
  // gives it the means to kill the command; on the reading thread, giving up once `closing` is
  // cancelled, like the file callbacks. Empty: the agent is not offered terminals.
  std::function<Result<void>(const Context& closing, const TerminalCommand& command,
                             const std::shared_ptr<AgentTerminal>& terminal)>
      CreateTerminal;
  // Called on a session thread when the agent wants the user logged in before it goes on (see
  // AuthRequired). May be empty.
  std::function<void()> OnAuthRequired;
  // Gets each line of the agent's standard error, on the collecting thread. May be empty.
  LogFunc OnLog;
  // The handshake's deadline; tests shorten it.
  std::chrono::milliseconds Handshake = HandshakeTimeout;
};

struct Usage {
  std::int64_t Used = 0;  // tokens of the context in use
  std::int64_t Size = 0;  // the context's size
};

class Session {
 public:
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // Closes the session if that was not done and waits for all of its threads.
  ~Session();

  // Sends the prompt, or queues it until the handshake is done; the transcript shows the text
  // as typed at once. An empty text does nothing.
  void PromptWith(const std::string& text, const std::vector<Paste>& pastes = {},
                  const std::vector<Mention>& mentions = {});
  // Asks the agent to end the running turn; the turn ends when the agent answers the prompt.
  void Cancel();
  // Closes the connection, stops the agent's process and kills the commands it runs in
  // terminals. Does not wait for the session's threads (the destructor does), so it may be
  // called while a callback waits for the caller.
  Result<void> Close();
  // Shows what the agent's terminal of that id shows now in the tool calls that embed it.
  void ShowTerminal(const std::string& id, std::vector<std::string> lines);

  // Logging in. The agent lists the ways it can log the user in, and asks for one only when it
  // answers a session or a prompt with "authentication required"; Authenticate then logs in with
  // the chosen method (one of the "agent" kind) and opens the session.
  std::vector<AuthMethod> AuthMethods() const;
  bool AuthRequired() const;
  void Authenticate(const std::string& methodID);

  // The session's modes, models (the older way agents offer them) and configuration options,
  // as the agent last told them; changing one asks the agent and follows its answer.
  std::optional<ModeState> Modes() const;
  std::optional<ModeState> Models() const;
  std::vector<ConfigOption> ConfigOptions() const;
  void SetMode(const std::string& modeID);
  void SetModel(const std::string& modelID);
  void SetConfigOption(const ConfigOption& option, const std::string& value);
  void SetConfigOption(const ConfigOption& option, bool on);

  // Earlier conversations: what the agent can do, its conversations in this project (done is
  // called on a session thread), and reopening one in place of this one, resumed or replayed.
  SessionAbilities Abilities() const;
  void ListSessions(std::function<void(Result<std::vector<SessionInfo>>)> done);
  void Reopen(const SessionInfo& conversation);
  // The conversation's title as the agent gives it; "" until it does.
  std::string Title() const;
  // The protocol session's id; "" until the agent opened one.
  std::string SessionID() const;

  // What a window shows of the session besides the transcript, taken at once: a frame asks
  // for it once rather than for each part, so a busy agent never keeps the loop waiting long.
  struct Shown {
    std::string AgentName;
    std::string Title;
    bool Failed = false;
    bool AuthRequired = false;
    bool Ready = false;
    bool Running = false;
    bool HasCommands = false;
    std::optional<ModeState> Modes;
    std::optional<ModeState> Models;
    std::vector<ConfigOption> ConfigOptions;
  };
  Shown State() const;

  std::vector<Entry> Entries() const;
  // Brings the reader's copy of the transcript up to date.
  void Refresh(TranscriptCopy& copy) const;
  // The transcript's revision: Entries and AgentName are unchanged while it stays the same.
  std::uint64_t Revision() const;
  std::string AgentName() const;
  bool Ready() const;
  bool Running() const;
  // The failure that stopped the session, if any.
  std::optional<Error> Err() const;
  acp::Usage Usage() const;
  std::vector<Command> Commands() const;
  std::int64_t Unknown() const;
  std::string Unreadable() const;
  Implementation AgentInfo() const;
  bool EmbedsContext() const;
  // The kept lines of the agent's standard error; none for a session opened on a stream.
  std::vector<std::string> Log() const;
  const acp::Agent& Agent() const { return agent_; }

 private:
  struct Prompt {
    std::string text;
    std::vector<Paste> pastes;
    std::vector<Mention> mentions;
  };

  friend std::unique_ptr<Session> NewSession(std::shared_ptr<jsonrpc::Stream>, const std::string&, const acp::Agent&,
                                             Options);
  friend Result<std::unique_ptr<Session>> Start(const std::string&, const acp::Agent&, Options);
  Session(acp::Agent agent, Options options, std::unique_ptr<Process> process);
  void open(std::shared_ptr<jsonrpc::Stream> stream, const std::string& cwd);

  void update() const;
  void notice(std::string text);
  void handshake();
  Result<void> initialize(const Context& ctx);
  // Opens the protocol session; false when the agent wants a login first.
  Result<bool> newSession(const Context& ctx);
  void applySetup(const SessionSetup& setup);
  // Marks the session ready and sends the prompts typed meanwhile.
  void opened();
  void failed(const Error& error);
  void askLogin(std::string notice);
  // Calls the agent about this session from a task; failures become a notice after `what`.
  void callLater(std::string method, Json params, std::string what, std::function<void(const Json&)> done);
  void send(const Prompt& prompt);
  void readingEnded(const Result<void>& outcome);
  void awaitLastWords() const;

  void onNotification(const std::string& method, const Json& params);
  void onRequest(jsonrpc::Request request);
  void fileRequest(const jsonrpc::Request& request);
  void readTextFile(const jsonrpc::Request& request);
  void writeTextFile(const jsonrpc::Request& request);
  void requestPermission(const jsonrpc::Request& request);
  void terminalRequest(const jsonrpc::Request& request);
  void createTerminal(const jsonrpc::Request& request);
  // The terminal the request names, or nullptr after answering that there is none; release
  // takes it out of the session.
  std::shared_ptr<AgentTerminal> namedTerminal(const jsonrpc::Request& request, bool release);
  void killTerminals();

  const acp::Agent agent_;
  const Options options_;
  const std::unique_ptr<Process> process_;
  std::unique_ptr<jsonrpc::Conn> conn_;
  Context closing_;
  std::shared_ptr<TaskGroup> tasks_;
  std::string cwd_;  // absolute

  mutable std::mutex mu_;  // guards everything below but the threads
  Transcript transcript_;
  std::string sessionID_;
  bool ready_ = false;
  bool readingDone_ = false;
  bool closed_ = false;
  std::optional<Error> failed_;
  int turns_ = 0;  // prompts in flight
  std::vector<Prompt> queued_;
  bool embeds_ = false;
  acp::Usage usage_;
  std::vector<Command> commands_;
  Implementation agentInfo_;
  std::int64_t unknown_ = 0;
  std::string unreadable_;
  std::vector<AuthMethod> authMethods_;
  bool authRequired_ = false;
  SessionAbilities abilities_;
  std::optional<ModeState> modes_;
  std::optional<ModeState> models_;
  std::vector<ConfigOption> configOptions_;
  std::string title_;
  // The terminals the agent holds, by id.
  std::map<std::string, std::shared_ptr<AgentTerminal>> terminals_;
  std::uint64_t terminalsMade_ = 0;

  std::jthread reader_;
  std::jthread handshaker_;
};

// A session over a stream that is already connected to an agent, running in cwd. The handshake
// starts at once in the background.
std::unique_ptr<Session> NewSession(std::shared_ptr<jsonrpc::Stream> stream, const std::string& cwd,
                                    const Agent& agent, Options options);

// Starts the agent's program in its working directory below projectDir, traces its traffic when
// ZARVO_ACP_TRACE names a file, and opens a session on it. Errors are those of startProcess.
Result<std::unique_ptr<Session>> Start(const std::string& projectDir, const Agent& agent, Options options);

}  // namespace zg::acp
