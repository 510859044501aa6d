#pragma once
// The commands agents run in terminals: each in a window of its own that opens behind the
// active one, titled with the agent's name and the command, its last lines shown in the tool
// calls of the conversation that embed it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/terminal_windows.hpp"
#include "platform/process.hpp"

namespace zg::app {

// How many of a terminal's last lines a tool call shows.
inline constexpr int terminalGlimpseLines = 5;

// "Helper: make test", then "Helper: make test — done", "… — exit 2" or "… — signal: killed"
// once the command has ended.
std::string agentTerminalTitle(const std::string& agent, const std::string& commandLine,
                               const std::optional<ExitStatus>& status);

class AgentTerminalPane : public TerminalPane {
 public:
  AgentTerminalPane(Host& host, std::shared_ptr<terminal::View> view, std::uint64_t owner, std::string terminalID,
                    std::string agent, std::string commandLine);

  std::string Title() const override;
  // The agent window whose conversation runs the command.
  std::uint64_t Owner() const { return owner_; }
  const std::string& TerminalID() const { return terminalID_; }
  // The terminal's last lines when they are not those this returned last.
  std::optional<std::vector<std::string>> NewLastLines();

 private:
  std::shared_ptr<terminal::View> view_;
  const std::uint64_t owner_;
  const std::string terminalID_;
  const std::string agent_;
  const std::string commandLine_;
  std::vector<std::string> shown_;
};

}  // namespace zg::app
