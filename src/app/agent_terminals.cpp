/*
 * Starts an agent's command in a terminal window and ties that window to the conversation that
 * asked for it. A request first passes the access check for its folder on the calling thread, then
 * moves to the loop, where the window is made. Output and exit status go straight to the agent's
 * terminal object, while changes of the view are gathered and the last lines passed to the
 * conversation when they differ. The owner's number links the two windows, so either can close
 * first.
 */
#include "app/agent_terminals.hpp"

#include <fmt/format.h>

#include "app/agent_windows.hpp"
#include "app/post_once.hpp"

namespace zg::app {

std::string agentTerminalTitle(const std::string& agent, const std::string& commandLine,
                               const std::optional<ExitStatus>& status) {
  std::string title = agent + ": " + commandLine;
  if (!status) return title;
  // Success is tested before the signal, and the exit code is named only when neither applies.
  if (status->Success()) return title + " — done";
  if (status->Signal != 0) return title + " — " + status->String();
  return fmt::format("{} — exit {}", title, status->Code);
}

AgentTerminalPane::AgentTerminalPane(Host& host, std::shared_ptr<terminal::View> view, std::uint64_t owner,
                                     std::string terminalID, std::string agent, std::string commandLine)
    : TerminalPane(host, view),
      view_(std::move(view)),
      owner_(owner),
      terminalID_(std::move(terminalID)),
      agent_(std::move(agent)),
      commandLine_(std::move(commandLine)) {}

std::string AgentTerminalPane::Title() const {
  // The status is passed on only after the exit, so a running command shows the plain title.
  return agentTerminalTitle(agent_, commandLine_, view_->Exited() ? view_->Status() : std::nullopt);
}

std::optional<std::vector<std::string>> AgentTerminalPane::NewLastLines() {
  // The comparison saves the conversation a redraw when output left the last lines the same.
  // `shown_` starts empty, so a terminal with no lines yet reports nothing new.
  std::vector<std::string> lines = view_->LastLines(terminalGlimpseLines);
  if (lines == shown_) return std::nullopt;
  shown_ = lines;
  return lines;
}

// The agent windows' side.

Result<void> AgentWindows::OpenTerminal(const Context& closing, std::uint64_t owner,
                                        const acp::TerminalCommand& command,
                                        const std::shared_ptr<acp::AgentTerminal>& terminal) {
  // This can wait for the user's answer, which arrives through the loop, so it must finish before
  // any work is handed to the loop.
  if (auto allowed = allowAccess(closing, owner, "run a command in a folder", command.Cwd); !allowed) {
    return Fail(allowed.error());
  }
  Result<void> opened;
  // The lambda may use these locals by reference because onLoop does not return while the work
  // runs.
  if (!onLoop(closing, [&] { opened = openTerminal(owner, command, terminal); })) return Fail(*closing.Err());
  return opened;
}

Result<void> AgentWindows::openTerminal(std::uint64_t owner, const acp::TerminalCommand& command,
                                        const std::shared_ptr<acp::AgentTerminal>& terminal) {
  auto* conversation = paneWithId(owner);
  if (!conversation) return Fail(Error("the conversation has ended"));
  std::string agent = conversation->Session().Agent().Name;

  terminal::ViewOptions options;
  options.Shell = command.Command;
  options.Args = command.Args;
  options.Dir = command.Cwd;
  options.Env = EnvironmentWith(command.Env);
  options.OnOutput = [terminal](std::string_view bytes) { terminal->Write(bytes); };
  options.OnExited = [terminal](const ExitStatus& status) { terminal->Exited(status); };
  // The callbacks must be complete before the pane exists, so they share this slot, which the
  // factory below fills. A change reported earlier finds it empty and does nothing.
  auto made = std::make_shared<std::weak_ptr<AgentTerminalPane>>();
  options.OnChange = PostOnce(host_, [this, made] {
    if (auto pane = made->lock()) showTerminal(*pane);
  });
  auto window = terminals_.Start(std::move(options), false, [&](std::shared_ptr<terminal::View> view) {
    // The view's callbacks hold the terminal, so a strong pointer back to the view would keep both
    // alive for good. A kill after the view is gone has no effect.
    std::weak_ptr<terminal::View> weak = view;
    terminal->SetKill([weak] {
      if (auto v = weak.lock()) (void)v->Kill();
    });
    auto pane = std::make_shared<AgentTerminalPane>(host_, std::move(view), owner, terminal->Id(), agent,
                                                    command.CommandLine());
    *made = pane;
    return pane;
  });
  if (!window) return Fail(window.error());
  return {};
}

void AgentWindows::showTerminal(AgentTerminalPane& pane) {
  auto lines = pane.NewLastLines();
  if (!lines) return;
  // Nothing is shown once the conversation's window has closed.
  if (auto* conversation = paneWithId(pane.Owner())) conversation->Session().ShowTerminal(pane.TerminalID(), *lines);
}

}  // namespace zg::app
