#pragma once
// A command an agent runs in a terminal of the editor's, as its conversation sees it: the end
// of its output, its exit status once it has ended, and a way to kill it. The application
// starts the command, feeds its output and exit status in from the terminal's threads, and
// gives it the means to kill the command; the session answers the agent's requests from it.
//
// Threads: every operation is safe from any thread. The lock is held only for copies, never
// while a callback runs.

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acp/output_tail.hpp"
#include "platform/process.hpp"

namespace zg::acp {

// The most output an agent's command keeps, and what it keeps when the agent names no limit.
inline constexpr std::size_t MaxTerminalOutputBytes = 1 << 20;
// How many terminals one conversation may hold at once (created and not yet released).
inline constexpr std::size_t MaxTerminals = 8;

// What the agent asked to run.
struct TerminalCommand {
  std::string Command;
  std::vector<std::string> Args;
  std::vector<std::pair<std::string, std::string>> Env;  // on top of the editor's own
  std::string Cwd;                                       // absolute
  // The command and its arguments joined by spaces, for titles.
  std::string CommandLine() const;
};

struct TerminalOutput {
  std::string Output;
  bool Truncated = false;
  std::optional<ExitStatus> Exit;  // once the command has ended
};

class AgentTerminal {
 public:
  AgentTerminal(std::string id, std::size_t outputLimit) : id_(std::move(id)), output_(outputLimit) {}
  AgentTerminal(const AgentTerminal&) = delete;
  AgentTerminal& operator=(const AgentTerminal&) = delete;

  const std::string& Id() const { return id_; }

  // The application's side. kill ends the command; it may be called on any thread.
  void SetKill(std::function<void()> kill);
  void Write(std::string_view bytes);
  // The command has ended and its output is complete; the first status counts.
  void Exited(const ExitStatus& status);

  // The session's side.
  TerminalOutput Output() const;
  // Ends the command unless it has ended already.
  void Kill() const;
  // Calls done with the exit status once the command has ended: at once when it has, else on
  // the thread that reports the end.
  void OnExit(std::function<void(const ExitStatus&)> done);

 private:
  const std::string id_;
  mutable std::mutex mu_;
  OutputTail output_;
  std::optional<ExitStatus> status_;
  std::function<void()> kill_;
  std::vector<std::function<void(const ExitStatus&)>> waiting_;
};

}  // namespace zg::acp
