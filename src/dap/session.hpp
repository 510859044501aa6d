#pragma once
// One debug session: an adapter process and the conversation with it. The session starts the
// adapter, performs the handshake (initialize; launch or attach; on the adapter's "initialized"
// event the breakpoints, function breakpoints and exception filters, then configurationDone),
// runs the user's commands (continue, step, pause, restart, stop), and keeps the state a user
// looks at: threads, why and where the program stopped, the chosen thread's stack, the chosen
// frame's variables, the watches evaluated there, and the console.
//
// Threads: everything here, callbacks included, runs on the owner's thread (the application's
// loop). The session's own threads (reading and writing the adapter's stream, its output, the
// deadline timer, the dial-in and the ending of the process) only hand their results to the
// owner through Options::Post. Nothing here waits for the adapter: every request takes a
// callback, has a deadline, and can be abandoned.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "dap/adapter.hpp"
#include "dap/breakpoints.hpp"
#include "dap/config.hpp"
#include "dap/connection.hpp"
#include "dap/console.hpp"
#include "dap/variables.hpp"
#include "platform/error.hpp"
#include "platform/json.hpp"
#include "platform/timer.hpp"

namespace zg::dap {

enum class State {
  Starting,  // the handshake runs
  Running,
  Stopped,   // at a breakpoint, a step's end, an exception, a pause
  Ended,     // the adapter is gone or going; Err says why when it failed
};

struct Timeouts {
  std::chrono::milliseconds Request{10000};
  // Launching may build the program first.
  std::chrono::milliseconds Launch{60000};
  // An adapter that dials in has this long to do it.
  std::chrono::milliseconds Connect{10000};
  // For the answers to terminate and disconnect.
  std::chrono::milliseconds Stop{2000};
  // For the process to end after disconnecting, and again after being asked to terminate,
  // before its group is killed.
  std::chrono::milliseconds Exit{1000};
};

// How many frames of a stack one request fetches.
inline constexpr int FramePage = 64;

// Failures of requests made after the session ended, or pending when it did.
extern const Error ErrSessionEnded;  // "dap: the debug session has ended"
// The failure of a request the adapter did not answer in time.
extern const Error ErrNoAnswer;  // "dap: no answer from the adapter"

struct Thread {
  std::int64_t Id = 0;
  std::string Name;
};

struct Source {
  std::string Name;
  std::string Path;             // empty for a source known only by reference
  std::int64_t Reference = 0;   // fetch it with Source; 0 when it is a file
};

struct Frame {
  std::int64_t Id = 0;
  std::string Name;
  dap::Source Source;
  int Line = 0;    // from 0
  int Column = 0;  // from 0
  bool Subtle = false;  // a frame the adapter says to show faintly (library code, say)
  bool HasSource() const { return !Source.Path.empty() || Source.Reference > 0; }
};

struct StopInfo {
  std::string Reason;       // "breakpoint", "step", "exception", "pause", "entry"…
  std::string Description;  // the adapter's words for it, when it gives some
  std::string Text;         // more detail, such as an exception's message
  std::int64_t ThreadId = 0;
};

// The adapter asks for the debuggee to run in a terminal, so it can read input.
struct RunInTerminal {
  std::string Kind;  // "integrated" or "external"
  std::string Title;
  std::string Cwd;
  std::vector<std::string> Args;
  std::vector<std::pair<std::string, std::string>> Env;  // an empty value unsets the variable
};

// The adapter asks for another session of its own (a child process, say).
struct StartDebugging {
  std::string Request;  // "launch" or "attach"
  Json Configuration;
};

// The body of a successful answer, or why there is none.
using BodyFunc = std::function<void(Result<Json> body)>;

struct SessionOptions {
  PostFunc Post;
  std::string ProjectDir;  // where the adapter runs
  std::string ClientID;    // the editor, to the adapter
  std::string ClientName;
  std::shared_ptr<dap::Breakpoints> Breakpoints;
  // The watch expressions; the session evaluates them in the chosen frame after every stop.
  std::shared_ptr<std::vector<std::string>> Watches;
  // Something the owner may show changed.
  std::function<void()> OnChange;
  // The program stopped and its stack came: the frame to show (the first with a source).
  std::function<void(const Frame& frame)> OnStopped;
  // Offered to the adapter only when set; the answer is the process id of what was started,
  // when the owner knows it.
  std::function<void(const RunInTerminal& request, std::function<void(Result<std::optional<int>> processId)> answer)>
      OnRunInTerminal;
  std::function<void(const StartDebugging& request, std::function<void(Result<void>)> answer)> OnStartDebugging;
  dap::Timeouts Timeouts;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  // Starts the configuration's adapter in the project directory and begins the handshake.
  // Errors: "dap: starting %s: %w".
  static Result<std::shared_ptr<Session>> Start(const Configuration& configuration, SessionOptions options);
  // A session over a stream already connected to an adapter, with no process to end.
  static std::shared_ptr<Session> Open(std::shared_ptr<jsonrpc::Stream> stream, const Configuration& configuration,
                                       SessionOptions options);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // Asks the adapter to disconnect when it still runs, gives it Timeouts::Exit to go, then ends
  // its process group. Blocks that long at most: for the editor's way out.
  ~Session();

  dap::State State() const { return state_; }
  // The session has ended and its adapter's process is gone: dropping it costs nothing.
  bool Gone() const { return gone_; }
  // Why the session ended, when it failed.
  const std::optional<Error>& Err() const { return failure_; }
  std::optional<int> ExitCode() const { return exitCode_; }
  const dap::Configuration& Configuration() const { return configuration_; }
  // The adapter's capabilities (an object; empty before initialize has been answered).
  const Json& Capabilities() const { return capabilities_; }
  bool Supports(std::string_view capability) const;

  const std::vector<Thread>& Threads() const { return threads_; }
  // The chosen thread: the one that stopped, unless the user chose another.
  std::int64_t ThreadId() const { return threadId_; }
  const StopInfo& Stopped() const { return stopped_; }
  // The chosen thread's stack as far as fetched; TotalFrames when the adapter said how deep.
  const std::vector<Frame>& Frames() const { return frames_; }
  std::optional<std::int64_t> TotalFrames() const { return totalFrames_; }
  int FrameIndex() const { return frameIndex_; }
  const Frame* CurrentFrame() const;

  VarTree& Variables() { return variables_; }
  VarTree& Watches() { return watches_; }
  dap::Console& Console() { return console_; }
  // Changes with every change of the state above (the trees and the console count their own).
  std::uint64_t Revision() const { return revision_; }

  void Continue();
  void Next();
  void StepIn();
  void StepOut();
  void Pause();
  bool CanRestart() const;
  void Restart();
  // Ends the session: terminate where the adapter offers it for a launched program, then
  // disconnect, each answered within Timeouts::Stop, then the process ends within twice
  // Timeouts::Exit. A second Stop ends it at once.
  void Stop();

  void SelectThread(std::int64_t id);
  void SelectFrame(int index);
  // Fetches the next page of the chosen thread's stack, when there is more.
  void MoreFrames();

  // Evaluates in the chosen frame; context is "watch", "repl", "hover" or "clipboard". Gives an
  // id for Abandon.
  std::int64_t Evaluate(const std::string& expression, const std::string& context, BodyFunc answer);
  // The callback of that request is not called; the adapter is asked to cancel it when it can.
  void Abandon(std::int64_t id);
  // Echoes the expression into the console and adds its result, or why there is none.
  void EvaluateInConsole(const std::string& expression);
  // Evaluates the watch expressions again (after they changed).
  void RefreshWatches();

  bool CanSetVariable() const { return Supports("supportsSetVariable"); }
  // Sets a variable of the variables tree to the value the expression gives.
  void SetVariable(VarNode& node, const std::string& value, std::function<void(Result<void>)> done);
  // The text of a source the adapter knows by reference.
  std::int64_t SourceText(std::int64_t reference, std::function<void(Result<std::string>)> answer);

  // Sends the breakpoints of one file as they are now (after a save, or a change in the list).
  void SendBreakpoints(const std::string& path);
  void SendFunctionBreakpoints();
  void SendExceptionFilters();

 private:
  struct Pending {
    std::string command;
    std::chrono::steady_clock::time_point deadline;
    BodyFunc answer;
  };
  struct OutputSink;

  Session(dap::Configuration configuration, SessionOptions options);
  VarTree::Fetch fetcher();
  // What every session needs once it is owned: its timer and its output's way back.
  void begin();
  void connect(std::shared_ptr<jsonrpc::Stream> stream);
  std::int64_t request(const std::string& command, const Json& arguments, BodyFunc answer,
                       std::chrono::milliseconds within);
  std::int64_t request(const std::string& command, const Json& arguments, BodyFunc answer);
  void expire();
  void armTimer();
  void changed();
  void fail(Error why);
  void finish(std::optional<Error> why);
  void disconnect();

  void initialize();
  void launch();
  void configure();
  void configured();

  void onMessage(Message m);
  void onResponse(Message m);
  void onEvent(const Message& m);
  void onRequest(const Message& m);
  void onStopped(const Json& body);
  void onThread(const Json& body);
  void onOutput(const Json& body);
  void runInTerminal(const Message& m);
  void startDebugging(const Message& m);

  void resume(const std::string& command, bool all);
  void running();
  void fetchThreads();
  void fetchStack(bool announce);
  void loadFrame();
  void evaluateWatches();
  void sendBreakpointsOf(const std::string& path, std::function<void()> then);
  void sendFunctionBreakpoints(std::function<void()> then);
  void sendExceptionFilters(std::function<void()> then);

  const dap::Configuration configuration_;
  const SessionOptions options_;
  std::shared_ptr<OutputSink> sink_;
  std::unique_ptr<Adapter> adapter_;
  std::unique_ptr<Connection> connection_;
  std::jthread connector_;  // waits for an adapter that dials in
  std::jthread ender_;      // ends the adapter's process once the session is over
  std::unique_ptr<Timer> timer_;

  dap::State state_ = State::Starting;
  bool gone_ = false;
  std::optional<Error> failure_;
  std::optional<int> exitCode_;
  Json capabilities_ = Json::object();
  bool initialized_ = false;    // the adapter sent its "initialized" event
  bool configuring_ = false;    // configuration requests are out
  int configurationLeft_ = 0;
  bool launched_ = false;       // launch or attach succeeded
  bool stopping_ = false;
  bool disconnecting_ = false;
  std::map<std::int64_t, Pending> pending_;
  std::optional<std::chrono::steady_clock::time_point> armed_;

  std::vector<Thread> threads_;
  std::int64_t threadId_ = 0;
  StopInfo stopped_;
  std::uint64_t epoch_ = 0;  // a step ahead: answers about the old stop are dropped
  std::vector<Frame> frames_;
  std::optional<std::int64_t> totalFrames_;
  bool fetchingFrames_ = false;
  int frameIndex_ = 0;
  std::uint64_t watchRound_ = 0;  // answers of an earlier round of watches are dropped
  VarTree variables_;
  VarTree watches_;
  dap::Console console_;
  std::uint64_t revision_ = 0;
};

}  // namespace zg::dap
