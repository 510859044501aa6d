#pragma once
// Child processes: start a program with an argument list (never through a shell), a working
// directory, an environment and pipes; wait for it with or without a time limit; signal it or
// its process group; look programs up on PATH.
//
// Every descriptor made here is close-on-exec, so a child inherits only its three standard
// descriptors. A failure to reach exec (a missing program, a working directory that cannot be
// entered) is an error of Start, never a child that silently exits 127.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.hpp"

namespace zg {

// An owned file descriptor, closed when dropped.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  // Closes the descriptor now and gives the system's complaint, if any.
  Result<void> Close();

 private:
  int fd_ = -1;
};

// A pipe whose both ends are close-on-exec.
struct Pipe {
  UniqueFd Read;
  UniqueFd Write;
};
Result<Pipe> MakePipe();

// Where one of the child's standard descriptors goes.
enum class Stdio {
  Null,     // the null device
  Inherit,  // this process's own descriptor
  Pipe,     // a pipe whose other end the Process holds
  // For standard error only: wherever standard output goes, so that both arrive as one
  // stream in the order they were written.
  SameAsStdout,
};

enum class ProcessGroup {
  Inherit,     // stays in this process's group
  NewGroup,    // leads a new process group in this session
  NewSession,  // leads a new session (and so a new group) without a controlling terminal
};

struct Command {
  // A path, or a bare name looked up with LookPath.
  std::string Program;
  std::vector<std::string> Args;  // the arguments after the program's name
  std::string Dir;                // working directory; empty keeps this process's
  // Added to this process's environment; a name it already has takes the value given here.
  std::vector<std::pair<std::string, std::string>> Env;
  Stdio Stdin = Stdio::Null;
  Stdio Stdout = Stdio::Null;
  Stdio Stderr = Stdio::Null;
  ProcessGroup Group = ProcessGroup::Inherit;
};

struct ExitStatus {
  int Code = 0;    // the exit code when the process exited
  int Signal = 0;  // the signal that ended it, 0 when it exited
  bool Success() const { return Signal == 0 && Code == 0; }
  // "exit status 3" or "signal: killed".
  std::string String() const;
  // The signal's short name ("SIGKILL"); empty when the process exited.
  std::string SignalName() const;
};

// This process's environment as "NAME=value" entries, with each extra entry replacing any of
// the same name and coming after the inherited ones.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& extra);

class Process {
 public:
  // Starts the command. Errors: "<program>: executable file not found in $PATH" (wrapping
  // ErrNotExist), "<path>: <reason>" when exec fails, "chdir <dir>: <reason>", and system
  // failures making pipes or the process.
  static Result<Process> Start(const Command& command);

  Process(Process&&) noexcept;
  Process& operator=(Process&&) noexcept;
  // A process that was started and never waited for is killed (its group too, when it leads
  // one) and reaped here, so none is left running or as a zombie.
  ~Process();

  pid_t Pid() const;
  // This side of the pipes asked for with Stdio::Pipe; take them with std::move.
  UniqueFd& Stdin();
  UniqueFd& Stdout();
  UniqueFd& Stderr();

  // Waits for the process to end and reaps it; later calls give the same status. Safe to call
  // from several threads, and beside Kill.
  Result<ExitStatus> Wait();
  // Like Wait, but gives nullopt when the process is still running after the timeout.
  Result<std::optional<ExitStatus>> WaitFor(std::chrono::milliseconds timeout);
  // Whether the process has ended, without reaping it: until Wait, its pid and its group
  // stay reserved, so Kill and KillGroup still reach whatever is left of the group.
  bool Ended();
  // A descriptor that polls readable once the process has ended, or -1 where the kernel
  // offers none (then ask Ended from time to time). It belongs to the Process.
  int EndFd() const;
  // Sends a signal to the process; nothing happens once it has been reaped.
  Result<void> Kill(int signal);
  // Sends a signal to the process group the process leads (ProcessGroup::NewGroup or
  // NewSession); nothing happens once the leader has been reaped.
  Result<void> KillGroup(int signal);

 private:
  struct State;
  explicit Process(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The path of an executable regular file named `name`: a name holding a slash is checked as it
// is; a bare name is searched in the directories of $PATH (relative entries are skipped, so a
// program is never picked up from the working directory by accident), then in extraDirs, where
// any existing file that is not a directory is taken (starting it reports a missing execute
// permission). Fails with "<name>: executable file not found in $PATH", wrapping ErrNotExist.
Result<std::string> LookPath(std::string_view name, std::span<const std::string> extraDirs = {});

}  // namespace zg
