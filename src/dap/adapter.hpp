#pragma once
// A debug adapter's process. Most adapters speak over their standard input and output; one
// whose arguments hold "{address}" is given a loopback address to dial instead (delve's
// --client-addr), and its standard output is then the debuggee's output like its standard error.
//
// The process leads a session (and so a process group) of its own, without a controlling
// terminal, so ending it reaches the debuggee and whatever else it started, nothing of it can
// take the editor's terminal, and the program's exit handlers end the group should the editor
// itself go.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "jsonrpc/stream.hpp"
#include "platform/error.hpp"
#include "platform/process.hpp"

namespace zg::dap {

// Gets what the adapter writes outside the protocol, a piece at a time, with "stdout" or
// "stderr" as its category; on the threads that read it.
using RawOutputFunc = std::function<void(std::string_view category, std::string_view text)>;

// Put in place of this in an adapter's argument: the address it dials.
inline constexpr std::string_view AddressPlaceholder = "{address}";

class Adapter {
 public:
  // Starts line[0] with the rest as arguments in dir. Errors: "dap: starting <program>: %w".
  static Result<std::unique_ptr<Adapter>> Start(const std::vector<std::string>& line, const std::string& dir,
                                                RawOutputFunc onOutput);
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;
  // Kills the process group if End did not, and waits for the reading threads.
  ~Adapter();

  pid_t Pid() const { return process_.Pid(); }
  bool DialsIn() const { return dialsIn_; }
  // The stream to the adapter. Over standard input and output it is there at once; a dialling
  // adapter is waited for up to within, or until the process ends or Cancel is called (blocks:
  // for a background thread). Errors: "dap: the adapter did not connect within %s", "dap: the
  // adapter exited before it connected".
  Result<std::shared_ptr<jsonrpc::Stream>> Connect(std::chrono::milliseconds within);
  // Makes a waiting Connect give up. Safe from any thread.
  void Cancel();
  // Waits up to grace for the process to end by itself, then asks its group to terminate, and
  // after grace again kills the group. Blocks for at most twice grace and a little.
  void End(std::chrono::milliseconds grace);

 private:
  Adapter(Process process, UniqueFd listener, UniqueFd cancel);
  void drain(std::shared_ptr<jsonrpc::PipeStream> from, std::string category, RawOutputFunc onOutput);
  // Whether the process ended within the time, without reaping it.
  bool awaitEnd(std::chrono::milliseconds within);

  Process process_;
  std::shared_ptr<jsonrpc::PipeStream> stdio_;  // the protocol's stream, when not dialling in
  bool dialsIn_ = false;
  UniqueFd listener_;  // used by Connect only
  UniqueFd cancel_;  // an eventfd that Cancel makes readable
  std::vector<std::shared_ptr<jsonrpc::PipeStream>> drained_;
  std::vector<std::jthread> drainers_;
};

}  // namespace zg::dap
