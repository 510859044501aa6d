/*
 * Runs one conversation with an agent over a JSON-RPC stream and keeps its state for a view to
 * read. Opening a session starts a thread that reads the connection and another that performs the
 * handshake; prompts, file requests and later calls run as tasks, so their callers don't wait. The
 * handshake ends in a ready session, a request to log in or a failure, and prompts entered before
 * that wait in a queue. State shared between threads is guarded by mu_, which is released before
 * calling the agent or the editor's callbacks. Close ends the waits, and the destructor then joins
 * the threads.
 */
#include "acp/session.hpp"

#include <atomic>

#include "acp/framing.hpp"
#include "acp/summary.hpp"
#include "acp/task_group.hpp"
#include "acp/tracer.hpp"
#include "platform/files.hpp"
#include "platform/thread.hpp"
#include "platform/timer.hpp"

namespace zg::acp {

// Recorded by readingEnded when the stream ends without an error although nobody closed the
// session.
const Error ErrAgentEnded = Error::Identity("the agent ended the conversation");

// Copies of a Permission share one Once, so an answer given through one copy counts for the
// others.
struct Permission::Once {
  std::function<void(const Json&)> send;
  std::atomic<bool> answered{false};
};

Permission::Permission(std::string title, std::string detail, std::vector<PermissionOption> options,
                       std::function<void(const Json& result)> send)
    : Title(std::move(title)), Detail(std::move(detail)), Options(std::move(options)),
      once_(std::make_shared<Once>()) {
  once_->send = std::move(send);
}

// exchange returns the old value, so of two threads answering at the same moment just one gets
// past this line. Later answers are dropped silently.
void Permission::send(Json result) const {
  if (!once_ || once_->answered.exchange(true)) return;
  if (once_->send) once_->send(result);
}

void Permission::Answer(const std::string& optionID) const {
  send(Json{{"outcome", {{"outcome", "selected"}, {"optionId", optionID}}}});
}

void Permission::Cancel() const { send(Json{{"outcome", {{"outcome", "cancelled"}}}}); }

// The order of preference is allow_once, another kind of allowing except allow_always, then
// reject_once. With allow_always and reject_once on offer the second is chosen, so a lasting
// permission is not the default. With allow_always alone the result is empty.
std::string Permission::DefaultOption() const {
  for (const PermissionOption& o : Options) {
    if (o.Kind == "allow_once") return o.OptionID;
  }
  for (const PermissionOption& o : Options) {
    if (o.Kind.starts_with("allow") && o.Kind != "allow_always") return o.OptionID;
  }
  for (const PermissionOption& o : Options) {
    if (o.Kind == "reject_once") return o.OptionID;
  }
  return {};
}

// Without a reject_once the last option listed stands in; the id is empty when there are no
// options.
std::string Permission::RejectOption() const {
  for (const PermissionOption& o : Options) {
    if (o.Kind == "reject_once") return o.OptionID;
  }
  return Options.empty() ? std::string() : Options.back().OptionID;
}

// Nothing runs yet after construction: open must follow to create the connection and start the
// threads. process is null for a session on a stream supplied by the caller.
Session::Session(acp::Agent agent, Options options, std::unique_ptr<Process> process)
    : agent_(std::move(agent)), options_(std::move(options)), process_(std::move(process)),
      tasks_(std::make_shared<TaskGroup>()) {
  transcript_.SetAgentName(agent_.Name);
}

// Close comes first because it ends what the two threads wait for; joining before it could block
// for good. Threads and tasks use this, so both are finished with before the members are
// destroyed. If Close was called earlier it returns at once and the joins still happen.
Session::~Session() {
  (void)Close();
  if (reader_.joinable()) reader_.join();
  if (handshaker_.joinable()) handshaker_.join();
  tasks_->Close();
}

// conn_ must be set before either thread starts, since both use it. Reading has to run alongside
// the handshake, which waits for replies that the reader brings in. The callbacks hold this, so
// the session has to outlive the connection's reading.
void Session::open(std::shared_ptr<jsonrpc::Stream> stream, const std::string& cwd) {
  cwd_ = AbsolutePath(cwd);
  conn_ = std::make_unique<jsonrpc::Conn>(
      std::move(stream), std::make_unique<Framing>(),
      [this](const std::string& method, const Json& params) { onNotification(method, params); },
      [this](jsonrpc::Request request) { onRequest(std::move(request)); });
  reader_ = StartThread([this] { readingEnded(conn_->Run()); });
  handshaker_ = StartThread([this] { handshake(); });
}

// With no process there is no log to show and no last output to wait for. The session is returned
// while its handshake is still under way.
std::unique_ptr<Session> NewSession(std::shared_ptr<jsonrpc::Stream> stream, const std::string& cwd,
                                    const Agent& agent, Options options) {
  std::unique_ptr<Session> session(new Session(agent, std::move(options), nullptr));
  session->open(std::move(stream), cwd);
  return session;
}

// An error here means the process could not be started. Trouble in the handshake comes later,
// through a notice and Err, because open doesn't wait for it.
Result<std::unique_ptr<Session>> Start(const std::string& projectDir, const Agent& agent, Options options) {
  auto process = startProcess(projectDir, options.OnLog, agent);
  if (!process) return Fail(process.error());
  auto stream = Tracer::Wrap((*process)->Stream());
  // The stream is taken from the process above, before the process moves into the session.
  std::unique_ptr<Session> session(new Session(agent, std::move(options), std::move(*process)));
  session->open(std::move(stream), WorkingDir(projectDir, agent));
  return session;
}

// Call this without holding mu_: OnUpdate may well read the session, and the accessors lock the
// same mutex, which is not recursive.
void Session::update() const {
  if (options_.OnUpdate) options_.OnUpdate();
}

// Locks mu_ itself and lets go before update, so callers must not hold it.
void Session::notice(std::string text) {
  {
    std::lock_guard lock(mu_);
    transcript_.AddNotice(std::move(text));
  }
  update();
}

// ---- handshake

void Session::handshake() {
  // One deadline for both requests; closing the session ends the wait too.
  Context ctx = closing_.WithTimeout(options_.Handshake);
  if (auto init = initialize(ctx); !init) return failed(init.error());
  // Three outcomes are possible: an error fails the session, false means a login is needed and the
  // agent offers ways to do it, true means the session is open. After false this thread ends, and
  // Authenticate later takes up the work from newSession.
  Result<bool> ready = newSession(ctx);
  if (!ready) return failed(ready.error());
  if (!*ready) return askLogin("The agent asks you to log in first: pick how under Agent \u25b8 Log in\u2026.");
  opened();
}

// Has to succeed before newSession, which looks at the authMethods_ stored here to decide whether
// a login can be offered.
Result<void> Session::initialize(const Context& ctx) {
  Json init = {{"protocolVersion", ProtocolVersion},
               {"clientCapabilities", {{"fs", {{"readTextFile", true}, {"writeTextFile", true}}}}},
               {"clientInfo", Encode(options_.Client)}};
  // The terminal ability is announced on the same condition under which onRequest serves terminal
  // methods, so the two must change together.
  if (options_.CreateTerminal) init["clientCapabilities"]["terminal"] = true;
  auto reply = conn_->Call(ctx, "initialize", init);
  Result<InitializeResult> result = reply ? DecodeInitializeResult(*reply) : Fail(reply.error());
  if (!result) {
    // A reply that arrived but could not be decoded is told apart from a call that failed.
    Error cause = reply ? Wrapf(result.error(), "jsonrpc: unreadable result") : result.error();
    return Fail(Wrapf(cause, "the agent would not start a conversation"));
  }
  // The versions must be equal; neither an older nor a newer one is accepted.
  if (result->ProtocolVersion != ProtocolVersion) {
    return Fail(Errorf("the agent speaks protocol version {}; this editor speaks {}", result->ProtocolVersion,
                       ProtocolVersion));
  }
  // Agents list the ways they could log the user in; they ask for one only when they need it.
  std::lock_guard lock(mu_);
  agentInfo_ = result->AgentInfo;
  embeds_ = acp::EmbedsContext(result->AgentCapabilities);
  abilities_ = acp::Abilities(result->AgentCapabilities);
  authMethods_ = std::move(result->AuthMethods);
  return {};
}

namespace {

// Tells a request for a login from other failures by the error's code. Errors that did not come as
// an agent's response give a null pointer and count as no.
bool needsLogin(const Error& err) {
  const jsonrpc::ResponseError* e = jsonrpc::AsResponseError(err);
  return e && e->Code == CodeAuthRequired;
}

}  // namespace

// Returns true for an open session and false when the user must log in first; other trouble is an
// error.
Result<bool> Session::newSession(const Context& ctx) {
  auto opened = conn_->Call(ctx, "session/new", Json{{"cwd", cwd_}, {"mcpServers", Json::array()}});
  if (!opened && needsLogin(opened.error())) {
    std::lock_guard lock(mu_);
    // With no methods listed there would be nothing to pick from, so that case becomes a failure
    // with advice instead.
    if (!authMethods_.empty()) return false;
    return Fail(Error("the agent wants to be logged in first; log in with its own command and start it again"));
  }
  Result<SessionSetup> setup = opened ? DecodeSessionSetup(*opened) : Fail(opened.error());
  if (!setup) {
    Error cause = opened ? Wrapf(setup.error(), "jsonrpc: unreadable result") : setup.error();
    return Fail(Wrapf(cause, "the agent would not open a session"));
  }
  // An empty sessionID_ means "not open" elsewhere, so a session without an id could not be used.
  if (setup->SessionID.empty()) return Fail(Error("the agent opened a session with no id"));
  applySetup(*setup);
  return true;
}

// Parts absent from the reply leave the present values alone. That matters when a conversation is
// reopened, as its reply may leave some of them out.
void Session::applySetup(const SessionSetup& setup) {
  std::lock_guard lock(mu_);
  if (!setup.SessionID.empty()) sessionID_ = setup.SessionID;
  if (setup.Modes) modes_ = setup.Modes;
  if (setup.Models) models_ = setup.Models;
  if (setup.ConfigOptions) configOptions_ = *setup.ConfigOptions;
}

void Session::opened() {
  std::vector<Prompt> prompts;
  {
    std::lock_guard lock(mu_);
    authRequired_ = false;
    // Reading may have ended since the reply arrived. Setting true regardless would undo what
    // readingEnded stored and show a dead session as ready.
    ready_ = !readingDone_;
    // The queue is emptied under the same lock that sets ready_, so a prompt entered at this
    // moment is either taken here or sent by PromptWith, not lost or sent twice.
    prompts = std::exchange(queued_, {});
  }
  update();
  // Prompts typed while the agent started go out in order, one after the other.
  for (const Prompt& prompt : prompts) send(prompt);
}

// Prompts still waiting are dropped, as there is no session for them to go to; their text remains
// in the transcript. A later PromptWith sees failed_ and reports it.
void Session::failed(const Error& error) {
  awaitLastWords();
  {
    std::lock_guard lock(mu_);
    failed_ = error;
    queued_.clear();
  }
  notice(error.Message());
}

// Queued prompts are kept, and opened sends them once the login has worked.
void Session::askLogin(std::string text) {
  {
    std::lock_guard lock(mu_);
    authRequired_ = true;
  }
  notice(std::move(text));
  if (options_.OnAuthRequired) options_.OnAuthRequired();
}

void Session::Authenticate(const std::string& methodID) {
  tasks_->Go([this, methodID] {
    // One deadline covers the login and the opening of the session after it.
    Context ctx = closing_.WithTimeout(options_.Handshake);
    auto done = conn_->Call(ctx, "authenticate", Json{{"methodId", methodID}});
    if (!done) {
      // A failed login does not fail the session: the editor is told to ask again and the user can
      // try another way.
      notice("Logging in failed: " + done.error().Message());
      if (options_.OnAuthRequired) options_.OnAuthRequired();
      return;
    }
    // A session id exists already if the login was asked for by a turn rather than by the
    // handshake.
    bool open;
    {
      std::lock_guard lock(mu_);
      open = !sessionID_.empty();
    }
    // Asked in the middle of a conversation, the login is all there was to do.
    Result<bool> ready = open ? Result<bool>(true) : newSession(ctx);
    if (!ready) return failed(ready.error());
    if (!*ready) return askLogin("The agent still asks for a login: pick another way under Agent \u25b8 Log in\u2026.");
    // The notice comes before opened, so it precedes the answers to queued prompts.
    notice("Logged in.");
    opened();
  });
}

// Called on the reading thread once the connection has no more to read.
void Session::readingEnded(const Result<void>& outcome) {
  awaitLastWords();
  {
    std::lock_guard lock(mu_);
    // A failure recorded earlier, such as one from the handshake, is kept because it explains more
    // than the end of the stream. A clean end after Close is no failure at all.
    if (!failed_) {
      if (!outcome) {
        failed_ = outcome.error();
      } else if (!closed_) {
        failed_ = ErrAgentEnded;
      }
    }
    readingDone_ = true;
    ready_ = false;
  }
  update();
}

// An agent that fails usually says why on standard error just before it goes, and its
// output may close before the collecting thread has read that: wait for it (unless the user
// is closing the session), so that a session shown stopped already holds those lines.
void Session::awaitLastWords() const {
  if (process_ && !closing_.Done()) (void)process_->AwaitLog(LastWordsWait);
}

// ---- prompts

void Session::PromptWith(const std::string& text, const std::vector<Paste>& pastes,
                         const std::vector<Mention>& mentions) {
  // An empty prompt is ignored even if pastes or mentions come with it.
  if (text.empty()) return;
  Prompt prompt{text, pastes, mentions};
  bool ready;
  std::optional<Error> failure;
  {
    std::lock_guard lock(mu_);
    // The prompt shows at once, whether it is then sent, queued or refused. ready_ and failed_ are
    // read under the same lock as the queue is filled, so opened can't slip in between the check
    // and the push.
    transcript_.AddUser("You", text);
    ready = ready_;
    failure = failed_;
    if (!ready && !failure) queued_.push_back(prompt);
  }
  update();
  if (failure) {
    notice("The agent is not running: " + failure->Message());
  } else if (ready) {
    // send returns when the turn is over, so it runs as a task and not on the caller's thread.
    tasks_->Go([this, prompt = std::move(prompt)] { send(prompt); });
  }
}

// Runs one whole turn and blocks until the agent answers. turns_ is raised at the start and
// lowered after the reply whatever the outcome, and Running depends on that pairing.
void Session::send(const Prompt& prompt) {
  std::string id;
  bool embeds;
  {
    std::lock_guard lock(mu_);
    id = sessionID_;
    embeds = embeds_;
    ++turns_;
  }
  update();

  ReadFunc read;
  // Without a reader the function stays empty. Passing closing_ lets a read end when the session
  // closes.
  if (options_.ReadTextFile) {
    read = [this](const std::string& path) { return options_.ReadTextFile(closing_, path); };
  }
  Json blocks = Json::array();
  for (const ContentBlock& b : PromptBlocks(prompt.text, prompt.pastes, prompt.mentions, embeds, read)) {
    blocks.push_back(Encode(b));
  }
  Result<Json> reply;
  {
    // The ticker lives just as long as the call, redrawing the view so that a silent turn still
    // shows movement.
    Ticker pulse(SpinnerPeriod, [this] { update(); });
    // A turn has no deadline. Cancel merely notifies the agent, and the turn still ends with this
    // reply.
    reply = conn_->Call(Context::Background(), "session/prompt", Json{{"sessionId", id}, {"prompt", blocks}});
  }
  Result<std::string> reason = reply ? DecodePromptResult(*reply) : Fail(reply.error());
  if (reply && !reason) reason = Fail(Wrapf(reason.error(), "jsonrpc: unreadable result"));
  bool login;
  {
    // The count goes down before the notices below, so the view that they refresh no longer shows
    // this turn as running.
    std::lock_guard lock(mu_);
    --turns_;
    login = !reason && needsLogin(reason.error()) && !authMethods_.empty();
  }
  if (login) {
    askLogin("The agent asks you to log in first: pick how under Agent \u25b8 Log in\u2026, then send the prompt again.");
  } else if (!reason) {
    notice(Is(reason.error(), jsonrpc::ErrClosed) ? std::string("The agent stopped.")
                                                   : "The turn failed: " + reason.error().Message());
  } else if (!reason->empty() && *reason != "end_turn") {
    // An ordinary end is not worth a line; a reason such as cancelled gives "The turn ended:
    // cancelled".
    notice("The turn ended: " + *reason);
  }
  update();
}

// Does nothing when no turn is running. turns_ is not touched here, since send lowers it when the
// agent replies.
void Session::Cancel() {
  std::string id;
  {
    std::lock_guard lock(mu_);
    if (turns_ == 0 || readingDone_ || sessionID_.empty()) return;
    id = sessionID_;
  }
  tasks_->Go([this, id] { (void)conn_->Notify("session/cancel", Json{{"sessionId", id}}); });
}

Result<void> Session::Close() {
  {
    // The flag lets one caller through; a second Close returns success without waiting for the
    // first. It is set before the connection closes, so readingEnded doesn't take the end of
    // reading for the agent leaving.
    std::lock_guard lock(mu_);
    if (closed_) return {};
    closed_ = true;
  }
  // Cancelling first releases calls and file requests that wait on closing_, and tells
  // awaitLastWords not to wait.
  closing_.Cancel();
  killTerminals();
  auto closed = conn_->Close();
  if (process_) {
    // The process is stopped even if closing the connection failed, but the connection's error is
    // the one returned.
    if (auto stopped = process_->Stop(); !stopped && closed) closed = stopped;
  }
  return closed;
}

// ---- what the agent sends

void Session::onNotification(const std::string& method, const Json& params) {
  if (method != "session/update") return;
  auto decoded = DecodeSessionNotification(params);
  if (!decoded) {
    // Decoding failed, so the kind is dug out of the raw JSON, with each level's type checked
    // before use. A bad update of kind plan is remembered as "plan: " and the reason; without a
    // readable kind it is "an update: " and the reason.
    std::string kind = "an update";
    if (params.is_object()) {
      if (auto u = params.find("update"); u != params.end() && u->is_object()) {
        if (auto k = u->find("sessionUpdate"); k != u->end() && k->is_string()) kind = k->get<std::string>();
      }
    }
    {
      std::lock_guard lock(mu_);
      ++unknown_;
      unreadable_ = kind + ": " + decoded.error().Message();
    }
    update();
    return;
  }
  const Update& u = decoded->Update;
  {
    std::lock_guard lock(mu_);
    // The transcript sees each decoded update first, and false means that it doesn't know the
    // kind. The kinds handled below must therefore be accepted by Apply too, or their branches are
    // not reached.
    if (!transcript_.Apply(u)) {
      ++unknown_;
    } else if (u.SessionUpdate == "usage_update") {
      usage_ = {u.Used, u.Size};
    } else if (u.SessionUpdate == "available_commands_update") {
      commands_ = u.AvailableCommands;
    } else if (u.SessionUpdate == "current_mode_update") {
      // A mode change is ignored if the agent has not listed its modes, as there is no list to
      // mark it in.
      if (modes_) modes_->Current = u.CurrentModeID;
    } else if (u.SessionUpdate == "config_option_update") {
      configOptions_ = DecodeConfigOptions(u.ConfigOptions);
    } else if (u.SessionUpdate == "session_info_update") {
      if (!u.Title.empty()) title_ = u.Title;
    }
  }
  update();
}

namespace {

Error invalidParams(const Error& why) {
  return jsonrpc::ResponseError{jsonrpc::CodeInvalidParams, why.Message(), {}}.ToError();
}

}  // namespace

// Each request needs a reply, or the agent would go on waiting; methods not served here are
// answered with an error naming the method. Terminal methods fall into that case too when the
// editor can't create terminals.
void Session::onRequest(jsonrpc::Request request) {
  if (request.Method == "fs/read_text_file" || request.Method == "fs/write_text_file") {
    fileRequest(request);
  } else if (request.Method == "session/request_permission") {
    requestPermission(request);
  } else if (options_.CreateTerminal && request.Method.starts_with("terminal/")) {
    terminalRequest(request);
  } else {
    request.Reply(Fail(jsonrpc::ResponseError{jsonrpc::CodeMethodNotFound, request.Method, {}}.ToError()));
  }
}

// A file request may wait for the user (a path outside the project is asked about), so it is
// served from a task: the agent's other messages go on arriving meanwhile.
void Session::fileRequest(const jsonrpc::Request& request) {
  bool read = request.Method == "fs/read_text_file";
  // The request is copied into the task because the reference ends with this call.
  bool started = tasks_->Go([this, request, read] {
    if (read) {
      readTextFile(request);
    } else {
      writeTextFile(request);
    }
  });
  // A group that takes no more tasks would leave the request unanswered, so the refusal is sent
  // from here.
  if (!started) request.Reply(Fail(jsonrpc::ErrClosed));
}

// Each way out replies exactly once, which new branches must keep to.
void Session::readTextFile(const jsonrpc::Request& request) {
  auto params = DecodeReadTextFileParams(request.Params);
  if (!params) return request.Reply(Fail(invalidParams(params.error())));
  if (!options_.ReadTextFile) return request.Reply(Fail(Error("this editor cannot read files for an agent")));
  auto text = options_.ReadTextFile(closing_, params->Path);
  // A missing file gets a code of its own, so the agent can tell it from a file that could not be
  // read.
  if (!text && Is(text.error(), ErrNotExist)) {
    return request.Reply(Fail(
        jsonrpc::ResponseError{CodeResourceNotFound, "Resource not found: " + params->Path, {}}.ToError()));
  }
  if (!text) return request.Reply(Fail(text.error()));
  // The editor supplies the whole text, and the requested part is cut from it afterwards.
  request.Reply(Json{{"content", CutLines(*text, params->Line, params->Limit)}});
}

// Success is answered with an empty object, as there is nothing to return but the agent still
// needs a reply.
void Session::writeTextFile(const jsonrpc::Request& request) {
  auto params = DecodeWriteTextFileParams(request.Params);
  if (!params) return request.Reply(Fail(invalidParams(params.error())));
  if (!options_.WriteTextFile) return request.Reply(Fail(Error("this editor cannot write files for an agent")));
  auto written = options_.WriteTextFile(closing_, params->Path, params->Content);
  if (!written) return request.Reply(Fail(written.error()));
  request.Reply(Json::object());
}

void Session::requestPermission(const jsonrpc::Request& request) {
  auto params = DecodeRequestPermissionParams(request.Params);
  if (!params) return request.Reply(Fail(invalidParams(params.error())));
  const ToolCallUpdate& call = params->ToolCall;
  // A tool call first seen in the question shows in the conversation too.
  if (!call.ToolCallID.empty()) {
    {
      std::lock_guard lock(mu_);
      transcript_.Apply(call.AsUpdate());
    }
    update();
  }
  // The title falls back on the call's kind and then on fixed words, so the question has a subject
  // even for a bare call.
  std::string title = !call.Title.empty() ? call.Title : !call.Kind.empty() ? call.Kind : "the agent";
  // The answer is written from a task of the session, so whoever answers never waits on the
  // agent's pipe; once the session has closed there is nobody to write it.
  std::weak_ptr<TaskGroup> tasks = tasks_;
  Permission permission(std::move(title), Summary(call.RawInput), std::move(params->Options),
                        [tasks, request](const Json& result) {
                          if (auto group = tasks.lock()) group->Go([request, result] { request.Reply(result); });
                        });
  permission.Kind = call.Kind;
  // Contents or locations that can't be read become empty lists: the question is still asked, with
  // less to show.
  permission.Content = DecodeToolCallContents(call.Content).value_or(std::vector<ToolCallContent>{});
  permission.Locations = DecodeLocations(call.Locations).value_or(std::vector<Location>{});
  // With nobody to ask, the agent is told at once that the question was cancelled instead of being
  // left waiting.
  if (!options_.OnPermission) {
    permission.Cancel();
    return;
  }
  options_.OnPermission(std::move(permission));
  update();
}

// ---- modes, options, earlier conversations

void Session::callLater(std::string method, Json params, std::string what, std::function<void(const Json&)> done) {
  std::string id;
  {
    // Without an open session the request is dropped silently. The id is copied so that the lock
    // isn't held during the call.
    std::lock_guard lock(mu_);
    if (sessionID_.empty() || readingDone_) return;
    id = sessionID_;
  }
  params["sessionId"] = id;
  tasks_->Go([this, method = std::move(method), params = std::move(params), what = std::move(what),
              done = std::move(done)] {
    // There is no deadline here, but closing the session ends the wait, and such an ending is not
    // reported as a refusal.
    auto reply = conn_->Call(closing_, method, params);
    if (!reply) {
      if (!closing_.Done()) notice(what + ": " + reply.error().Message());
      return;
    }
    // done runs on the task's thread without mu_ held, so it must lock for itself. It is skipped
    // when the agent refuses.
    if (done) done(*reply);
    update();
  });
}

// The current mode changes here only after the agent has agreed, so a refusal leaves the old one
// showing.
void Session::SetMode(const std::string& modeID) {
  callLater("session/set_mode", Json{{"modeId", modeID}}, "The agent would not change its mode",
            [this, modeID](const Json&) {
              std::lock_guard lock(mu_);
              if (modes_) modes_->Current = modeID;
            });
}

// Works as SetMode does, on the list of models.
void Session::SetModel(const std::string& modelID) {
  callLater("session/set_model", Json{{"modelId", modelID}}, "The agent would not change its model",
            [this, modelID](const Json&) {
              std::lock_guard lock(mu_);
              if (models_) models_->Current = modelID;
            });
}

namespace {

// The agent answers with all of its options as they now are.
void takeOptions(std::mutex& mu, std::vector<ConfigOption>& options, const Json& reply) {
  // A reply without the options leaves the known ones as they are. The check also keeps the lookup
  // below from being made on a missing key.
  if (!reply.is_object() || !reply.contains("configOptions")) return;
  std::lock_guard lock(mu);
  options = DecodeConfigOptions(reply["configOptions"]);
}

}  // namespace

void Session::SetConfigOption(const ConfigOption& option, const std::string& value) {
  callLater("session/set_config_option", Json{{"configId", option.Id}, {"value", value}},
            "The agent would not change " + Quote(option.Name),
            [this](const Json& reply) { takeOptions(mu_, configOptions_, reply); });
}

// Sends the type along with the value, unlike the text form. Pass text values as std::string: a
// bare string literal converts to bool before it converts to a string and would choose this
// overload.
void Session::SetConfigOption(const ConfigOption& option, bool on) {
  callLater("session/set_config_option", Json{{"configId", option.Id}, {"type", "boolean"}, {"value", on}},
            "The agent would not change " + Quote(option.Name),
            [this](const Json& reply) { takeOptions(mu_, configOptions_, reply); });
}

// done is called once, from the task's thread. An error on a later page discards the conversations
// gathered so far.
void Session::ListSessions(std::function<void(Result<std::vector<SessionInfo>>)> done) {
  tasks_->Go([this, done = std::move(done)] {
    std::vector<SessionInfo> all;
    std::string cursor;
    // A few pages are more than a picker shows; an agent that keeps giving cursors stops there.
    for (int page = 0; page < 20; ++page) {
      Json params = {{"cwd", cwd_}};
      if (!cursor.empty()) params["cursor"] = cursor;
      // The deadline is made anew for each page, so a long list may take several times
      // options_.Handshake in all.
      auto reply = conn_->Call(closing_.WithTimeout(options_.Handshake), "session/list", params);
      Result<ListSessionsResult> list = reply ? DecodeListSessionsResult(*reply) : Fail(reply.error());
      if (!list) return done(Fail(list.error()));
      for (SessionInfo& info : list->Sessions) {
        // The directory was sent with the request, but the answers are checked against it as well.
        // A conversation that names no directory is kept.
        if (info.Cwd.empty() || CleanPath(info.Cwd) == cwd_) all.push_back(std::move(info));
      }
      cursor = list->NextCursor;
      if (cursor.empty()) break;
    }
    done(std::move(all));
  });
}

// Resuming is preferred where offered, otherwise the conversation is loaded. The checks and the
// clearing happen under one lock, so no turn can start in between.
void Session::Reopen(const SessionInfo& conversation) {
  bool resume = false;
  std::string refused;
  {
    std::lock_guard lock(mu_);
    resume = abilities_.Resume;
    if (!resume && !abilities_.Load) {
      refused = "This agent cannot reopen its conversations.";
    } else if (turns_ > 0 || readingDone_ || sessionID_.empty()) {
      refused = "A conversation can be reopened only while the agent is ready and no turn runs.";
    } else {
      // The conversation takes this one's place; a replay fills the transcript as it arrives.
      transcript_.Clear();
      title_ = conversation.Title;
      // Reopening counts as a turn, so it shows as running and a second Reopen is refused until
      // this one is done.
      ++turns_;
    }
  }
  if (!refused.empty()) return notice(refused);
  update();
  tasks_->Go([this, conversation, resume]() mutable {
    Json params = {{"sessionId", conversation.SessionID}, {"cwd", cwd_}, {"mcpServers", Json::array()}};
    auto reply = conn_->Call(closing_, resume ? "session/resume" : "session/load", params);
    // Some agents advertise resuming without answering it; loading, where offered, replays.
    const jsonrpc::ResponseError* unknown = reply ? nullptr : jsonrpc::AsResponseError(reply.error());
    // Abilities locks mu_, so it is called outside the locked parts. Other errors are not retried,
    // since they come from an agent that does know the method.
    if (resume && unknown && unknown->Code == jsonrpc::CodeMethodNotFound && Abilities().Load) {
      resume = false;
      // unknown was taken from the first reply's error, so nothing after this assignment may use
      // it.
      reply = conn_->Call(closing_, "session/load", params);
    }
    {
      std::lock_guard lock(mu_);
      --turns_;
    }
    if (!reply) {
      if (!closing_.Done()) notice("The agent would not reopen the conversation: " + reply.error().Message());
      return;
    }
    // An unreadable setup counts as an empty one: the conversation is open anyway, and applySetup
    // keeps the present modes and options. The id asked for is used whatever the reply says.
    SessionSetup setup = DecodeSessionSetup(*reply).value_or(SessionSetup{});
    setup.SessionID = conversation.SessionID;
    applySetup(setup);
    if (resume) notice("The conversation goes on from where it was; the agent keeps its earlier messages.");
    update();
  });
}

// ---- accessors

std::vector<Entry> Session::Entries() const {
  std::lock_guard lock(mu_);
  return transcript_.Entries();
}

// Entries and revision are brought up to date under one lock, so the copy is consistent in itself.
void Session::Refresh(TranscriptCopy& copy) const {
  std::lock_guard lock(mu_);
  transcript_.Refresh(copy);
}

// Takes the fields under a single lock, so they belong to the same moment; separate accessor calls
// could see a change in between.
Session::Shown Session::State() const {
  std::lock_guard lock(mu_);
  Shown s;
  s.AgentName = transcript_.AgentName();
  s.Title = title_;
  // A plain end of the stream is not shown as a failure, and Err follows the same rule.
  s.Failed = failed_ && !Is(*failed_, jsonrpc::ErrEOF);
  // Neither authRequired_ nor turns_ is reset when reading ends, so both are masked by
  // readingDone_ here and in their own accessors.
  s.AuthRequired = authRequired_ && !readingDone_;
  s.Ready = ready_;
  s.Running = turns_ > 0 && !readingDone_;
  s.HasCommands = !commands_.empty();
  s.Modes = modes_;
  s.Models = models_;
  s.ConfigOptions = configOptions_;
  return s;
}

std::vector<AuthMethod> Session::AuthMethods() const {
  std::lock_guard lock(mu_);
  return authMethods_;
}

bool Session::AuthRequired() const {
  std::lock_guard lock(mu_);
  return authRequired_ && !readingDone_;
}

std::optional<ModeState> Session::Modes() const {
  std::lock_guard lock(mu_);
  return modes_;
}

std::optional<ModeState> Session::Models() const {
  std::lock_guard lock(mu_);
  return models_;
}

std::vector<ConfigOption> Session::ConfigOptions() const {
  std::lock_guard lock(mu_);
  return configOptions_;
}

SessionAbilities Session::Abilities() const {
  std::lock_guard lock(mu_);
  return abilities_;
}

std::string Session::SessionID() const {
  std::lock_guard lock(mu_);
  return sessionID_;
}

std::string Session::Title() const {
  std::lock_guard lock(mu_);
  return title_;
}

std::uint64_t Session::Revision() const {
  std::lock_guard lock(mu_);
  return transcript_.Revision();
}

std::string Session::AgentName() const {
  std::lock_guard lock(mu_);
  return transcript_.AgentName();
}

bool Session::Ready() const {
  std::lock_guard lock(mu_);
  return ready_;
}

bool Session::Running() const {
  std::lock_guard lock(mu_);
  return turns_ > 0 && !readingDone_;
}

// ErrAgentEnded is reported, unlike ErrEOF, which gives no error.
std::optional<Error> Session::Err() const {
  std::lock_guard lock(mu_);
  if (failed_ && Is(*failed_, jsonrpc::ErrEOF)) return std::nullopt;
  return failed_;
}

acp::Usage Session::Usage() const {
  std::lock_guard lock(mu_);
  return usage_;
}

std::vector<Command> Session::Commands() const {
  std::lock_guard lock(mu_);
  return commands_;
}

// Counts updates that could not be decoded together with those whose kind the transcript refused.
std::int64_t Session::Unknown() const {
  std::lock_guard lock(mu_);
  return unknown_;
}

// Holds the latest undecodable update; refused kinds raise the count without changing this text.
std::string Session::Unreadable() const {
  std::lock_guard lock(mu_);
  return unreadable_;
}

Implementation Session::AgentInfo() const {
  std::lock_guard lock(mu_);
  return agentInfo_;
}

bool Session::EmbedsContext() const {
  std::lock_guard lock(mu_);
  return embeds_;
}

// process_ is set by the constructor, before the threads start, so reading it takes no lock.
std::vector<std::string> Session::Log() const { return process_ ? process_->Log() : std::vector<std::string>{}; }

}  // namespace zg::acp
