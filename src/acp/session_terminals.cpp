// The agent's terminal requests: commands it runs in terminals that the application opens,
// their output, their end, killing and releasing them.
#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "acp/session.hpp"
#include "acp/task_group.hpp"
#include "platform/files.hpp"

namespace zg::acp {

namespace {

Error invalidTerminalParams(const Error& why) {
  return jsonrpc::ResponseError{jsonrpc::CodeInvalidParams, why.Message(), {}}.ToError();
}

bool holdsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// What makes a command impossible to run as the agent asked: a NUL byte would cut a program,
// argument, directory or variable short, and a name with "=" would set another variable.
std::optional<std::string> badCommand(const CreateTerminalParams& p) {
  if (p.Command.empty()) return "command: expected a program to run";
  if (holdsNul(p.Command)) return "command: holds a NUL byte";
  for (std::size_t i = 0; i < p.Args.size(); ++i) {
    if (holdsNul(p.Args[i])) return fmt::format("args[{}]: holds a NUL byte", i);
  }
  if (holdsNul(p.Cwd)) return "cwd: holds a NUL byte";
  for (std::size_t i = 0; i < p.Env.size(); ++i) {
    const EnvVariable& v = p.Env[i];
    if (v.Name.empty()) return fmt::format("env[{}].name: expected a variable name", i);
    if (holdsNul(v.Name) || v.Name.find('=') != std::string::npos) {
      return fmt::format("env[{}].name: {} is no variable name", i, Quote(v.Name));
    }
    if (holdsNul(v.Value)) return fmt::format("env[{}].value: holds a NUL byte", i);
  }
  return std::nullopt;
}

}  // namespace

void Session::terminalRequest(const jsonrpc::Request& request) {
  const std::string& method = request.Method;
  if (method == "terminal/create") return createTerminal(request);
  if (method == "terminal/output") {
    if (auto terminal = namedTerminal(request, false)) {
      TerminalOutput out = terminal->Output();
      Json result = {{"output", std::move(out.Output)}, {"truncated", out.Truncated}};
      if (out.Exit) result["exitStatus"] = Encode(*out.Exit);
      request.Reply(result);
    }
  } else if (method == "terminal/wait_for_exit") {
    if (auto terminal = namedTerminal(request, false)) {
      // Answered from a task of the session, so the thread reporting the end never waits on
      // the agent's pipe; once the session has closed there is nobody to answer.
      std::weak_ptr<TaskGroup> tasks = tasks_;
      terminal->OnExit([tasks, request](const ExitStatus& status) {
        if (auto group = tasks.lock()) group->Go([request, status] { request.Reply(Encode(status)); });
      });
    }
  } else if (method == "terminal/kill" || method == "terminal/release") {
    // A released command that is still running is killed: the agent can no longer reach it.
    if (auto terminal = namedTerminal(request, method == "terminal/release")) {
      terminal->Kill();
      request.Reply(Json::object());
    }
  } else {
    request.Reply(Fail(jsonrpc::ResponseError{jsonrpc::CodeMethodNotFound, method, {}}.ToError()));
  }
}

void Session::createTerminal(const jsonrpc::Request& request) {
  auto params = DecodeCreateTerminalParams(request.Params);
  if (!params) return request.Reply(Fail(invalidTerminalParams(params.error())));
  if (auto bad = badCommand(*params)) return request.Reply(Fail(invalidTerminalParams(Error(*bad))));
  std::size_t limit = MaxTerminalOutputBytes;
  if (params->OutputByteLimit) limit = std::min(limit, static_cast<std::size_t>(*params->OutputByteLimit));
  std::shared_ptr<AgentTerminal> terminal;
  {
    std::lock_guard lock(mu_);
    if (terminals_.size() >= MaxTerminals) {
      return request.Reply(Fail(
          Errorf("this conversation already holds {} terminals; release one before creating another", MaxTerminals)));
    }
    terminal = std::make_shared<AgentTerminal>(fmt::format("term-{}", ++terminalsMade_), limit);
  }

  TerminalCommand command{params->Command, params->Args, {}, cwd_};
  for (const EnvVariable& v : params->Env) command.Env.emplace_back(v.Name, v.Value);
  // A relative directory is taken in the project, as the agent's own working directory is.
  if (!params->Cwd.empty()) {
    command.Cwd = params->Cwd.front() == '/' ? CleanPath(params->Cwd) : CleanPath(JoinPath(cwd_, params->Cwd));
  }
  if (auto made = options_.CreateTerminal(closing_, command, terminal); !made) {
    return request.Reply(Fail(made.error()));
  }
  {
    std::lock_guard lock(mu_);
    terminals_.emplace(terminal->Id(), terminal);
  }
  // Closed while the terminal was being made: Close has killed the others already.
  if (closing_.Done()) terminal->Kill();
  request.Reply(Json{{"terminalId", terminal->Id()}});
}

std::shared_ptr<AgentTerminal> Session::namedTerminal(const jsonrpc::Request& request, bool release) {
  auto params = DecodeTerminalParams(request.Params);
  if (!params) {
    request.Reply(Fail(invalidTerminalParams(params.error())));
    return nullptr;
  }
  std::shared_ptr<AgentTerminal> terminal;
  {
    std::lock_guard lock(mu_);
    if (auto found = terminals_.find(params->TerminalID); found != terminals_.end()) {
      terminal = found->second;
      if (release) terminals_.erase(found);
    }
  }
  if (!terminal) {
    request.Reply(Fail(
        jsonrpc::ResponseError{CodeResourceNotFound, "no terminal " + Quote(params->TerminalID), {}}.ToError()));
  }
  return terminal;
}

void Session::killTerminals() {
  std::vector<std::shared_ptr<AgentTerminal>> running;
  {
    std::lock_guard lock(mu_);
    for (const auto& [id, terminal] : terminals_) running.push_back(terminal);
  }
  for (const auto& terminal : running) terminal->Kill();
}

void Session::ShowTerminal(const std::string& id, std::vector<std::string> lines) {
  {
    std::lock_guard lock(mu_);
    transcript_.SetTerminalLines(id, std::move(lines));
  }
  update();
}

}  // namespace zg::acp
