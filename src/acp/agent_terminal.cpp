/*
 * Keeps the tail of one command's output, its exit status and the callbacks waiting for it behind
 * a single mutex, so that some threads can feed it while others poll, kill or wait.
 */
#include "acp/agent_terminal.hpp"

namespace zg::acp {

std::string TerminalCommand::CommandLine() const {
  std::string line = Command;
  for (const std::string& arg : Args) line += " " + arg;
  return line;
}

void AgentTerminal::SetKill(std::function<void()> kill) {
  std::lock_guard lock(mu_);
  kill_ = std::move(kill);
}

void AgentTerminal::Write(std::string_view bytes) {
  std::lock_guard lock(mu_);
  output_.Append(bytes);
}

void AgentTerminal::Exited(const ExitStatus& status) {
  std::vector<std::function<void(const ExitStatus&)>> waiting;
  {
    std::lock_guard lock(mu_);
    if (status_) return;
    status_ = status;
    waiting.swap(waiting_);
  }
  for (auto& done : waiting) done(status);
}

TerminalOutput AgentTerminal::Output() const {
  std::lock_guard lock(mu_);
  OutputTail::Text text = output_.Current();
  return {std::move(text.Output), text.Truncated, status_};
}

void AgentTerminal::Kill() const {
  std::function<void()> kill;
  {
    std::lock_guard lock(mu_);
    if (status_) return;
    kill = kill_;
  }
  // The command may end between the unlock and this call, so kill has to cope with one already
  // gone. Before SetKill nothing happens.
  if (kill) kill();
}

void AgentTerminal::OnExit(std::function<void(const ExitStatus&)> done) {
  std::optional<ExitStatus> status;
  {
    std::lock_guard lock(mu_);
    // This check and the push share the lock with Exited's swap, so a callback is either in the
    // list Exited takes or finds the status here.
    if (!status_) {
      waiting_.push_back(std::move(done));
      return;
    }
    status = status_;
  }
  done(*status);
}

}  // namespace zg::acp
