#pragma once
// The language session: starts the language server in the background, keeps a one-line status,
// forwards document events once a server is attached, remembers which files the server knows,
// stores the diagnostics it publishes, and calls OnUpdate whenever its state changes.
//
// Document events are queued and written to the server by a thread of the session's, in the
// order they were given, so a large text never holds up the caller; a change queued behind
// another change of the same file replaces it (the server only needs the newest text).
// Requests first wait until everything queued before them was written.
//
// Every field is guarded by one lock, never held while a message is sent, while the server is
// stopped or while OnUpdate runs.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <thread>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "lsp/client.hpp"
#include "lsp/server.hpp"
#include "platform/context.hpp"
#include "profile/profile.hpp"

namespace zg::app {

struct FileDiagnostic {
  std::string Path;
  lsp::Diagnostic Diagnostic;
};

struct Report {
  std::string Status, ServerPath, Root;
  bool Ready = false;
};

class Language {
 public:
  Language(profile::Server wanted, std::string clientName, std::function<void()> onUpdate,
           lsp::Timeouts timeouts = {});
  ~Language();
  Language(const Language&) = delete;
  Language& operator=(const Language&) = delete;

  // Finds, starts and attaches the server; runs on a background thread of the caller's.
  void Start(const Context& ctx, const std::string& root);
  void Stop(const Context& ctx);

  std::string Status() const;
  bool Ready() const;
  // Document events are still being written: a caller with more changes may keep them until
  // OnUpdate says the queue is empty, and then give only the newest text.
  bool Busy() const;
  // Counts the lists of diagnostics received, so a reader can tell whether anything changed.
  std::uint64_t DiagnosticsRevision() const;
  bool Knows(const std::string& path) const;
  std::vector<lsp::Diagnostic> Diagnostics(const std::string& path) const;
  std::optional<lsp::Diagnostic> FirstError(const std::string& path) const;
  std::vector<FileDiagnostic> AllDiagnostics() const;
  app::Report Report() const;

  // The document's whole text is asked for only when there is a server to send it to; it is
  // made on the caller's thread, at once.
  using Text = std::function<std::string()>;
  void DidOpen(const std::string& path, const Text& text);
  void DidChange(const std::string& path, const Text& text);
  void DidSave(const std::string& path, const Text& text);
  void FileCreated(const std::string& path);
  void DidClose(const std::string& path);

  // Requests at a position; ErrNotReady without an attached client.
  Result<std::vector<lsp::CompletionItem>> Complete(const std::string& path, int line, int col,
                                                    std::string_view lineText);
  Result<std::string> Hover(const std::string& path, int line, int col, std::string_view lineText);
  Result<std::vector<lsp::Location>> Definition(const std::string& path, int line, int col,
                                                std::string_view lineText);
  Result<std::vector<lsp::Location>> TypeDefinition(const std::string& path, int line, int col,
                                                    std::string_view lineText);
  Result<std::vector<lsp::Location>> Implementation(const std::string& path, int line, int col,
                                                    std::string_view lineText);
  Result<std::vector<lsp::Location>> References(const std::string& path, int line, int col,
                                                std::string_view lineText);
  Result<std::vector<lsp::Symbol>> DocumentSymbols(const std::string& path);
  Result<std::vector<lsp::Symbol>> WorkspaceSymbols(const std::string& query);

 private:
  struct outgoing {
    enum Kind { open, change, save, close, created } kind;
    std::string path;
    std::string text;
  };
  void queue(outgoing message);
  void write(std::stop_token stop);
  void send(lsp::Client& client, const outgoing& message);
  // Waits until everything queued was written, at most the request deadline.
  void drain();
  void setStatus(std::string status);
  void receiveDiagnostics(const std::string& path, const std::vector<lsp::Diagnostic>& diagnostics);
  std::shared_ptr<lsp::Client> client() const;
  // A request through the attached client; ErrNotReady without one.
  template <class F>
  auto withClient(F request) -> decltype(request(std::declval<lsp::Client&>())) {
    auto c = client();
    if (!c) return Fail(lsp::ErrNotReady);
    drain();
    return request(*c);
  }

  mutable std::mutex mu_;
  std::unique_ptr<lsp::Server> server_;
  std::shared_ptr<lsp::Client> client_;
  profile::Server wanted_;
  std::string clientName_;
  std::string serverPath_;
  std::string root_;
  std::string status_ = "LSP: off";
  std::map<std::string, std::vector<lsp::Diagnostic>> diagnostics_;
  std::uint64_t diagnosticsRevision_ = 0;
  std::set<std::string> documents_;
  std::function<void()> onUpdate_;
  lsp::Timeouts timeouts_;
  std::deque<outgoing> outbox_;
  bool writing_ = false;
  std::condition_variable_any written_;  // the outbox changed or a write ended
  std::jthread writer_;                  // last: joined before the rest goes
};

}  // namespace zg::app
