#include "lsp/server.hpp"

#include <signal.h>

#include <algorithm>

#include "platform/thread.hpp"

namespace zg::lsp {

const Error ErrServerNotFound = Error::Identity("lsp: language server not found");

Result<std::string> FindServer(const profile::Server& server) {
  auto found = LookPath(server.Command, server.Dirs);
  if (found) return found;
  std::string elsewhere;
  for (const std::string& dir : server.Dirs) {
    if (!dir.empty()) elsewhere += " or " + dir;
  }
  return Fail(Error(fmt::format("{}: {} is not in PATH{}", ErrServerNotFound.Message(), server.Command, elsewhere),
                    ErrServerNotFound));
}

Server::Server(std::shared_ptr<lsp::Client> client, Process process, std::shared_ptr<jsonrpc::PipeStream> stream,
               Timeouts timeouts)
    : client_(std::move(client)), process_(std::move(process)), stream_(std::move(stream)), timeouts_(timeouts) {
  // The thread keeps the client alive for as long as it reads.
  reader_ = StartThread([client = client_] { (void)client->Run(); });
}

Server::~Server() {
  (void)stream_->Close();
  if (reader_.joinable()) reader_.join();
  // Dropping process_ kills the group and reaps the process if Stop did not.
}

void Server::endProcess(const Context& ctx) {
  // Each wait is cut short when ctx ends; a server that takes no hint is killed regardless.
  auto waitBounded = [&](std::chrono::milliseconds limit) {
    if (auto deadline = ctx.Deadline()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Context::Clock::now());
      limit = std::clamp(left, std::chrono::milliseconds(0), limit);
    }
    if (ctx.Done()) limit = std::chrono::milliseconds(0);
    auto status = process_.WaitFor(limit);
    return status && status->has_value();
  };
  if (waitBounded(timeouts_.Exit)) return;
  (void)process_.KillGroup(SIGTERM);
  if (waitBounded(timeouts_.Exit)) return;
  (void)process_.KillGroup(SIGKILL);
  (void)process_.Wait();
}

Result<void> Server::Stop(const Context& ctx) {
  auto shutdown = client_->Shutdown(ctx);
  // The connection may have been closed already by the end of its reading, which leaves the
  // pipes to close here.
  (void)stream_->Close();
  endProcess(ctx);
  if (reader_.joinable()) reader_.join();
  return shutdown;
}

Result<std::unique_ptr<Server>> StartServerCommand(const Context& ctx, const std::string& command,
                                                   const std::vector<std::string>& args, const std::string& root,
                                                   const std::string& clientName, Timeouts timeouts) {
  zg::Command c;
  c.Program = command;
  c.Args = args;
  c.Dir = root;
  c.Stdin = Stdio::Pipe;
  c.Stdout = Stdio::Pipe;
  c.Stderr = Stdio::Null;
  // A group of its own, so that stopping a stubborn server also reaches what it started.
  c.Group = ProcessGroup::NewGroup;
  auto process = Process::Start(c);
  if (!process) return Fail(Wrapf(process.error(), "lsp: starting {}", command));
  auto stream = jsonrpc::PipeStream::New(std::move(process->Stdout()), std::move(process->Stdin()));
  if (!stream) return Fail(Wrapf(stream.error(), "lsp: connecting to the server's input"));

  auto client = std::make_shared<lsp::Client>(*stream, root, clientName, timeouts);
  std::unique_ptr<Server> server(new Server(client, std::move(*process), *stream, timeouts));
  if (auto ready = client->Initialize(ctx); !ready) {
    (void)server->Stop(ctx);
    return Fail(ready.error());
  }
  return server;
}

}  // namespace zg::lsp
