#pragma once
// A started agent program: the stream over its standard input and output, and the latest lines
// of its standard error, collected by a thread of its own.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "acp/agent.hpp"
#include "jsonrpc/stream.hpp"
#include "platform/error.hpp"
#include "platform/process.hpp"

namespace zg::acp {

// How many lines of standard error are kept.
inline constexpr std::size_t MaxLogLines = 200;
// Longer lines of standard error are kept cut to this many bytes.
inline constexpr std::size_t MaxLogLineBytes = 1 << 20;
// How long what an agent still writes to standard error is waited for once its output has
// ended: its last lines usually say why it stopped.
inline constexpr std::chrono::milliseconds LastWordsWait{250};

using LogFunc = std::function<void(const std::string& line)>;

class Process {
 public:
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  // Stops the program if Stop was not called and waits for the standard-error thread.
  ~Process();

  // Reads come from the program's standard output, writes go to its standard input; closing
  // closes standard input first.
  std::shared_ptr<jsonrpc::Stream> Stream() const { return stream_; }
  pid_t Pid() const { return child_.Pid(); }

  // Closes the stream, kills the program with whatever it started in its process group, and
  // waits for it. Gives the error of closing the stream.
  Result<void> Stop();
  // The kept lines of standard error, oldest first.
  std::vector<std::string> Log() const;
  // Waits until standard error has been read to its end, but no longer than bound; gives
  // whether it was.
  bool AwaitLog(std::chrono::milliseconds bound) const;

 private:
  friend Result<std::unique_ptr<Process>> startProcess(const std::string&, LogFunc, const Agent&);
  Process(zg::Process child, std::shared_ptr<jsonrpc::PipeStream> stream,
          std::shared_ptr<jsonrpc::PipeStream> errors, LogFunc onLog);
  void drain(const LogFunc& onLog);

  zg::Process child_;
  std::shared_ptr<jsonrpc::PipeStream> stream_;
  std::shared_ptr<jsonrpc::PipeStream> errors_;  // standard error, read only by drainer_
  mutable std::mutex logMu_;
  std::deque<std::string> log_;
  bool logEnded_ = false;
  mutable std::condition_variable logEndedCv_;
  std::jthread drainer_;
};

// Starts the agent in its working directory (WorkingDir) with its arguments and environment,
// with pipes for its three standard streams, and starts collecting its standard error; onLog,
// when set, gets every line on the collecting thread. Errors: "acp: starting <command line>:
// %w", "acp: connecting to <command>: %w".
Result<std::unique_ptr<Process>> startProcess(const std::string& projectDir, LogFunc onLog, const Agent& agent);

}  // namespace zg::acp
