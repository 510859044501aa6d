#pragma once
// Finding, starting and stopping the language server program.

#include <sys/types.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "jsonrpc/stream.hpp"
#include "lsp/client.hpp"
#include "platform/context.hpp"
#include "platform/process.hpp"
#include "profile/profile.hpp"

namespace zg::lsp {

extern const Error ErrServerNotFound;  // "lsp: language server not found"

// The full path of the server program: Command on PATH, else the first existing non-directory
// of that name in Dirs. Fails with "lsp: language server not found: golo is not in PATH or
// /usr/local/bin" (wrapping ErrServerNotFound), naming the non-empty Dirs.
Result<std::string> FindServer(const profile::Server& server);

// A running server: its process, the pipes to it and the client speaking over them, with a
// thread reading the connection.
class Server {
 public:
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  // Ends whatever Stop did not: closes the pipes, kills the process group, joins the reader.
  ~Server();

  std::shared_ptr<lsp::Client> Client() const { return client_; }
  pid_t Pid() const { return process_.Pid(); }

  // Shuts the server down politely ("shutdown", "exit"), closes its pipes and waits for it to
  // end. A server still running after Timeouts::Exit is asked to terminate, and after as long
  // again killed with its whole process group, so Stop always returns. Gives the shutdown
  // error, if any.
  Result<void> Stop(const Context& ctx);

 private:
  friend Result<std::unique_ptr<Server>> StartServerCommand(const Context&, const std::string&,
                                                            const std::vector<std::string>&, const std::string&,
                                                            const std::string&, Timeouts);
  Server(std::shared_ptr<lsp::Client> client, Process process, std::shared_ptr<jsonrpc::PipeStream> stream,
         Timeouts timeouts);
  // Waits for the process, escalating to signals as Stop describes.
  void endProcess(const Context& ctx);

  std::shared_ptr<lsp::Client> client_;
  Process process_;
  std::shared_ptr<jsonrpc::PipeStream> stream_;
  Timeouts timeouts_;
  std::jthread reader_;
};

// Starts the program at command with args in the directory root, in a process group of its
// own with standard error on the null device, connects a client named clientName to its
// standard input and output, starts reading, and performs the handshake within ctx. A failed
// handshake stops the process before its error is given. Errors: "lsp: starting %s: %w",
// "lsp: connecting to the server's input: %w", the handshake's errors.
Result<std::unique_ptr<Server>> StartServerCommand(const Context& ctx, const std::string& command,
                                                   const std::vector<std::string>& args, const std::string& root,
                                                   const std::string& clientName, Timeouts timeouts = {});

}  // namespace zg::lsp
