#pragma once
// A tool command running with its output captured: /bin/sh -c <command> in its own process
// group, standard output and standard error on one pipe, read line by line on a reader thread
// that then waits for the exit. The application polls it on its loop; the reader thread only
// stores lines under the lock and calls the on-line operation.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/error.hpp"
#include "platform/process.hpp"

namespace zg::tools {

// The output lines kept; older ones are dropped and counted.
inline constexpr std::size_t maxLines = 10000;
// How long the output may stay open after the shell has ended, for what its background
// children still write; then reading stops.
inline constexpr std::chrono::milliseconds stopGrace = std::chrono::seconds(2);
// A longer line of output is cut to this many bytes and marked with cutLineMark; the reading
// goes on with the next line, so the command runs to its end and its later lines still show.
inline constexpr std::size_t maxLineBytes = 1 << 20;
inline constexpr std::string_view cutLineMark = " … (line cut at 1 MiB)";
// While output keeps coming, the reader tells about it at most this often, as a terminal
// window's reader does: a loop drawing what it is told draws a flood once a frame, not once a
// line.
inline constexpr std::chrono::milliseconds tellInterval{16};

// The arguments given to /bin/sh to run a command line.
std::vector<std::string> ShellArgs(const std::string& command);

// A consistent copy of what a run has produced so far.
struct Snapshot {
  std::vector<std::string> Lines;  // the kept lines, oldest first
  std::int64_t Dropped = 0;        // lines dropped before the first kept one
  bool Finished = false;
  int Exit = 0;                    // when finished: the exit code, -1 after a signal
  // Changes with every line and with the end, so a caller can tell that nothing is new.
  std::uint64_t Revision = 0;
};

class Run {
 public:
  // Called on the reader thread when there is something new: lines, or the end. Calls are
  // coalesced: after one call the next comes only once Lines or Current has been called, and
  // no sooner than tellInterval after it (the end is told at once), so a loop woken by it is
  // woken once per look and per interval however fast the lines come.
  using OnLine = std::function<void()>;

  // Starts the command in dir. Errors read "running <command>: <cause>".
  static Result<std::unique_ptr<Run>> Start(std::string command, const std::string& dir,
                                            OnLine onLine);

  // Stops the run if it has not finished (as Stop) and waits for its reader thread; no
  // process of the group is left running and no call of onLine comes any more.
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  const std::string& Command() const { return command_; }
  std::vector<std::string> Lines() const;
  std::int64_t Dropped() const;
  // Whether the process has ended and its exit code is known, and that code.
  std::pair<bool, int> Done() const;
  Snapshot Current() const;
  // Kills the process group with SIGKILL (the process itself if that fails), unless the run
  // has finished. The run then finishes with exit code -1 once its output has closed.
  void Stop();

 private:
  Run(std::string command, Process process, UniqueFd output, UniqueFd quit, OnLine onLine);
  void read();
  // Keeps the lines read from one chunk of output, under one taking of the lock.
  void add(std::vector<std::string>& lines);
  void finish(int exit);
  // Calls onLine unless an earlier call is still waiting for a look.
  void tell();

  const std::string command_;
  Process process_;
  UniqueFd output_;  // the read end of the combined output
  UniqueFd quit_;    // an eventfd that tells the reader to stop at once
  const OnLine onLine_;

  mutable std::mutex mu_;
  std::deque<std::string> lines_;
  std::int64_t dropped_ = 0;
  bool finished_ = false;
  int exit_ = 0;
  std::uint64_t revision_ = 0;
  mutable bool told_ = false;  // onLine was called and nobody has looked since
  bool quitting_ = false;

  std::jthread reader_;  // last: started when everything above is ready, joined first
};

// The lines of the output dialog: a notice of the dropped lines in front, and "(no output)"
// for a run that finished without any.
std::vector<std::string> DialogLines(const Snapshot& snapshot);
// The output dialog's title: the command and " — running", " — ok" or " — exit <code>".
std::string DialogTitle(std::string_view command, const Snapshot& snapshot);
// The kept lines joined by line feeds, for an editor window.
std::string EditorText(const Snapshot& snapshot);

}  // namespace zg::tools
