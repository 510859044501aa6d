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

const Error ErrAgentEnded = Error::Identity("the agent ended the conversation");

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

void Permission::send(Json result) const {
  if (!once_ || once_->answered.exchange(true)) return;
  if (once_->send) once_->send(result);
}

void Permission::Answer(const std::string& optionID) const {
  send(Json{{"outcome", {{"outcome", "selected"}, {"optionId", optionID}}}});
}

void Permission::Cancel() const { send(Json{{"outcome", {{"outcome", "cancelled"}}}}); }

std::string Permission::RejectOption() const {
  for (const PermissionOption& o : Options) {
    if (o.Kind == "reject_once") return o.OptionID;
  }
  return Options.empty() ? std::string() : Options.back().OptionID;
}

Session::Session(acp::Agent agent, Options options, std::unique_ptr<Process> process)
    : agent_(std::move(agent)), options_(std::move(options)), process_(std::move(process)),
      tasks_(std::make_shared<TaskGroup>()) {
  transcript_.SetAgentName(agent_.Name);
}

Session::~Session() {
  (void)Close();
  if (reader_.joinable()) reader_.join();
  if (handshaker_.joinable()) handshaker_.join();
  tasks_->Close();
}

void Session::open(std::shared_ptr<jsonrpc::Stream> stream, const std::string& cwd) {
  cwd_ = AbsolutePath(cwd);
  conn_ = std::make_unique<jsonrpc::Conn>(
      std::move(stream), std::make_unique<Framing>(),
      [this](const std::string& method, const Json& params) { onNotification(method, params); },
      [this](jsonrpc::Request request) { onRequest(std::move(request)); });
  reader_ = StartThread([this] { readingEnded(conn_->Run()); });
  handshaker_ = StartThread([this] { handshake(); });
}

std::unique_ptr<Session> NewSession(std::shared_ptr<jsonrpc::Stream> stream, const std::string& cwd,
                                    const Agent& agent, Options options) {
  std::unique_ptr<Session> session(new Session(agent, std::move(options), nullptr));
  session->open(std::move(stream), cwd);
  return session;
}

Result<std::unique_ptr<Session>> Start(const std::string& projectDir, const Agent& agent, Options options) {
  auto process = startProcess(projectDir, options.OnLog, agent);
  if (!process) return Fail(process.error());
  auto stream = Tracer::Wrap((*process)->Stream());
  std::unique_ptr<Session> session(new Session(agent, std::move(options), std::move(*process)));
  session->open(std::move(stream), WorkingDir(projectDir, agent));
  return session;
}

void Session::update() const {
  if (options_.OnUpdate) options_.OnUpdate();
}

void Session::notice(std::string text) {
  {
    std::lock_guard lock(mu_);
    transcript_.AddNotice(std::move(text));
  }
  update();
}

// ---- handshake

void Session::handshake() {
  auto prompts = handshakeSteps();
  if (!prompts) {
    awaitLastWords();
    {
      std::lock_guard lock(mu_);
      failed_ = prompts.error();
      queued_.clear();
    }
    notice(prompts.error().Message());
    return;
  }
  update();
  // Prompts typed while the agent started go out in order, one after the other.
  for (const Prompt& prompt : *prompts) send(prompt);
}

Result<std::vector<Session::Prompt>> Session::handshakeSteps() {
  // One deadline for both requests; closing the session ends the wait too.
  Context ctx = closing_.WithTimeout(options_.Handshake);
  Json init = {{"protocolVersion", ProtocolVersion},
               {"clientCapabilities", {{"fs", {{"readTextFile", true}, {"writeTextFile", true}}}}},
               {"clientInfo", Encode(options_.Client)}};
  if (options_.CreateTerminal) init["clientCapabilities"]["terminal"] = true;
  auto reply = conn_->Call(ctx, "initialize", init);
  Result<InitializeResult> result = reply ? DecodeInitializeResult(*reply) : Fail(reply.error());
  if (!result) {
    Error cause = reply ? Wrapf(result.error(), "jsonrpc: unreadable result") : result.error();
    return Fail(Wrapf(cause, "the agent would not start a conversation"));
  }
  if (result->ProtocolVersion != ProtocolVersion) {
    return Fail(Errorf("the agent speaks protocol version {}; this editor speaks {}", result->ProtocolVersion,
                       ProtocolVersion));
  }
  if (!result->AuthMethods.empty()) {
    return Fail(Errorf("the agent wants to be logged in first ({}); log in with its own command and start it again",
                       result->AuthMethods.front().Name));
  }
  {
    std::lock_guard lock(mu_);
    agentInfo_ = result->AgentInfo;
    embeds_ = acp::EmbedsContext(result->AgentCapabilities);
  }

  auto opened = conn_->Call(ctx, "session/new", Json{{"cwd", cwd_}, {"mcpServers", Json::array()}});
  Result<std::string> id = opened ? DecodeNewSessionResult(*opened) : Fail(opened.error());
  if (!id) {
    Error cause = opened ? Wrapf(id.error(), "jsonrpc: unreadable result") : id.error();
    return Fail(Wrapf(cause, "the agent would not open a session"));
  }
  if (id->empty()) return Fail(Error("the agent opened a session with no id"));

  std::lock_guard lock(mu_);
  sessionID_ = std::move(*id);
  ready_ = !readingDone_;
  return std::exchange(queued_, {});
}

void Session::readingEnded(const Result<void>& outcome) {
  awaitLastWords();
  {
    std::lock_guard lock(mu_);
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
  if (text.empty()) return;
  Prompt prompt{text, pastes, mentions};
  bool ready;
  std::optional<Error> failure;
  {
    std::lock_guard lock(mu_);
    transcript_.AddUser("You", text);
    ready = ready_;
    failure = failed_;
    if (!ready && !failure) queued_.push_back(prompt);
  }
  update();
  if (failure) {
    notice("The agent is not running: " + failure->Message());
  } else if (ready) {
    tasks_->Go([this, prompt = std::move(prompt)] { send(prompt); });
  }
}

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
  if (options_.ReadTextFile) {
    read = [this](const std::string& path) { return options_.ReadTextFile(closing_, path); };
  }
  Json blocks = Json::array();
  for (const ContentBlock& b : PromptBlocks(prompt.text, prompt.pastes, prompt.mentions, embeds, read)) {
    blocks.push_back(Encode(b));
  }
  Result<Json> reply;
  {
    Ticker pulse(SpinnerPeriod, [this] { update(); });
    reply = conn_->Call(Context::Background(), "session/prompt", Json{{"sessionId", id}, {"prompt", blocks}});
  }
  Result<std::string> reason = reply ? DecodePromptResult(*reply) : Fail(reply.error());
  if (reply && !reason) reason = Fail(Wrapf(reason.error(), "jsonrpc: unreadable result"));
  {
    std::lock_guard lock(mu_);
    --turns_;
  }
  if (!reason) {
    notice(Is(reason.error(), jsonrpc::ErrClosed) ? std::string("The agent stopped.")
                                                   : "The turn failed: " + reason.error().Message());
  } else if (!reason->empty() && *reason != "end_turn") {
    notice("The turn ended: " + *reason);
  }
  update();
}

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
    std::lock_guard lock(mu_);
    if (closed_) return {};
    closed_ = true;
  }
  closing_.Cancel();
  killTerminals();
  auto closed = conn_->Close();
  if (process_) {
    if (auto stopped = process_->Stop(); !stopped && closed) closed = stopped;
  }
  return closed;
}

// ---- what the agent sends

void Session::onNotification(const std::string& method, const Json& params) {
  if (method != "session/update") return;
  auto decoded = DecodeSessionNotification(params);
  if (!decoded) {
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
    if (!transcript_.Apply(u)) {
      ++unknown_;
    } else if (u.SessionUpdate == "usage_update") {
      usage_ = {u.Used, u.Size};
    } else if (u.SessionUpdate == "available_commands_update") {
      commands_ = u.AvailableCommands;
    }
  }
  update();
}

namespace {

Error invalidParams(const Error& why) {
  return jsonrpc::ResponseError{jsonrpc::CodeInvalidParams, why.Message(), {}}.ToError();
}

}  // namespace

void Session::onRequest(jsonrpc::Request request) {
  if (request.Method == "fs/read_text_file") {
    readTextFile(request);
  } else if (request.Method == "fs/write_text_file") {
    writeTextFile(request);
  } else if (request.Method == "session/request_permission") {
    requestPermission(request);
  } else if (options_.CreateTerminal && request.Method.starts_with("terminal/")) {
    terminalRequest(request);
  } else {
    request.Reply(Fail(jsonrpc::ResponseError{jsonrpc::CodeMethodNotFound, request.Method, {}}.ToError()));
  }
}

void Session::readTextFile(const jsonrpc::Request& request) {
  auto params = DecodeReadTextFileParams(request.Params);
  if (!params) return request.Reply(Fail(invalidParams(params.error())));
  if (!options_.ReadTextFile) return request.Reply(Fail(Error("this editor cannot read files for an agent")));
  auto text = options_.ReadTextFile(closing_, params->Path);
  if (!text) return request.Reply(Fail(text.error()));
  request.Reply(Json{{"content", CutLines(*text, params->Line, params->Limit)}});
}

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
  std::string title = !call.Title.empty() ? call.Title : !call.Kind.empty() ? call.Kind : "the agent";
  // The answer is written from a task of the session, so whoever answers never waits on the
  // agent's pipe; once the session has closed there is nobody to write it.
  std::weak_ptr<TaskGroup> tasks = tasks_;
  Permission permission(std::move(title), Summary(call.RawInput), std::move(params->Options),
                        [tasks, request](const Json& result) {
                          if (auto group = tasks.lock()) group->Go([request, result] { request.Reply(result); });
                        });
  if (!options_.OnPermission) {
    permission.Cancel();
    return;
  }
  options_.OnPermission(std::move(permission));
  update();
}

// ---- accessors

std::vector<Entry> Session::Entries() const {
  std::lock_guard lock(mu_);
  return transcript_.Entries();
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

std::int64_t Session::Unknown() const {
  std::lock_guard lock(mu_);
  return unknown_;
}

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

std::vector<std::string> Session::Log() const { return process_ ? process_->Log() : std::vector<std::string>{}; }

}  // namespace zg::acp
