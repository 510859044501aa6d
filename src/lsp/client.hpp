#pragma once
// The editor's side of the language server protocol over one connection: the handshake,
// full-text document synchronisation, the requests made for the user, and the server's own
// notifications and requests.
//
// Each request comes in two forms. The blocking one waits for the answer, at most the request
// deadline, and suits a background thread. The other returns the request's id at once and
// hands the decoded answer (or why there is none) to a callback, once, on the thread that runs
// Run (or the connection's deadline thread, or Cancel's caller); it can be cancelled.
// Requests may come from any thread. The handlers for what the server sends run on the thread
// that runs Run. The client's lock guards its readiness, the document versions and the
// callbacks, and is never held while a message is sent or a callback runs.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jsonrpc/conn.hpp"
#include "lsp/capabilities.hpp"
#include "lsp/protocol.hpp"
#include "platform/context.hpp"
#include "platform/error.hpp"

namespace zg::lsp {

inline constexpr std::chrono::milliseconds RequestTimeout{3000};
inline constexpr std::chrono::milliseconds InitializeTimeout{30000};
inline constexpr std::int64_t CodeMethodNotFound = jsonrpc::CodeMethodNotFound;
inline constexpr std::int64_t CodeInternalError = jsonrpc::CodeInternalError;

using jsonrpc::ErrClosed;
extern const Error ErrNotReady;  // "lsp: the server is not ready yet"

// The deadlines of a client and its server; tests shorten them.
struct Timeouts {
  std::chrono::milliseconds Request = RequestTimeout;
  std::chrono::milliseconds Initialize = InitializeTimeout;
  // How long stopping a server waits for the process to end after closing its pipes, and
  // again after asking it to terminate, before killing its process group.
  std::chrono::milliseconds Exit{1000};
};

// The id of a request made with a callback, for Cancel.
using RequestID = std::int64_t;
// Hears the outcome of a request made with a callback: its decoded answer, or ErrClosed, the
// server's error, ErrDeadlineExceeded, ErrCanceled, or the decoding error.
template <class T>
using Answer = std::function<void(Result<T> outcome)>;

using DiagnosticsFunc = std::function<void(const std::string& path, const std::vector<Diagnostic>& diagnostics)>;
using LogFunc = std::function<void(const std::string& message)>;

class Client {
 public:
  // A client over the stream, not yet ready; its connection reads once Run runs. An empty name
  // announces "zarvo-editors".
  Client(std::shared_ptr<jsonrpc::Stream> stream, std::string root, std::string name, Timeouts timeouts = {});
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Runs the connection's reading loop (see jsonrpc::Conn::Run).
  Result<void> Run();
  bool Ready() const;
  // What the server said it offers in the handshake; nothing before it.
  ServerCapabilities Capabilities() const;

  // Called on the reading thread with each published list (which replaces what the receiver
  // held for that file; an empty list clears it) and each non-empty log or shown message.
  // They may be set at any time, also while the connection reads.
  void SetOnDiagnostics(DiagnosticsFunc f);
  void SetOnLog(LogFunc f);

  // The handshake: "initialize" within the initialisation deadline, then "initialized".
  // Errors: "lsp: initialize: %w", "lsp: initialized: %w".
  Result<void> Initialize(const Context& ctx);

  // Notifications, sent whether or not the client is ready; each gives a writing error.
  Result<void> DidOpen(const std::string& path, const std::string& text);
  Result<void> DidChange(const std::string& path, const std::string& text);
  // The changes since the last version the server had, in order, as one notification; only
  // for a server whose capabilities ask for incremental changes.
  Result<void> DidChange(const std::string& path, const std::vector<ContentChange>& changes);
  Result<void> DidSave(const std::string& path, const std::string& text);
  Result<void> DidClose(const std::string& path);
  Result<void> FileCreated(const std::string& path);

  // Requests at a position: line is 0-based, runeColumn counts code points in lineText. Each
  // gives ErrNotReady at once before the handshake and ends after the request deadline.
  Result<std::vector<CompletionItem>> Complete(const Context& ctx, const std::string& path, int line,
                                               int runeColumn, std::string_view lineText);
  // The hover text; empty when the server has none.
  Result<std::string> Hover(const Context& ctx, const std::string& path, int line, int runeColumn,
                            std::string_view lineText);
  Result<std::vector<Location>> Definition(const Context& ctx, const std::string& path, int line,
                                           int runeColumn, std::string_view lineText);
  Result<std::vector<Location>> TypeDefinition(const Context& ctx, const std::string& path, int line,
                                               int runeColumn, std::string_view lineText);
  Result<std::vector<Location>> Implementation(const Context& ctx, const std::string& path, int line,
                                               int runeColumn, std::string_view lineText);
  Result<std::vector<Location>> References(const Context& ctx, const std::string& path, int line,
                                           int runeColumn, std::string_view lineText, bool includeDeclaration);
  // The file's symbols in outline order, parents before their children.
  Result<std::vector<Symbol>> DocumentSymbols(const Context& ctx, const std::string& path);
  Result<std::vector<Symbol>> WorkspaceSymbols(const Context& ctx, const std::string& query);

  // The same requests with a callback and the request deadline. Each gives ErrNotReady before
  // the handshake, or the error of sending; the callback is then never called.
  Result<RequestID> Complete(const std::string& path, int line, int runeColumn, std::string_view lineText,
                             Answer<std::vector<CompletionItem>> onAnswer);
  Result<RequestID> Hover(const std::string& path, int line, int runeColumn, std::string_view lineText,
                          Answer<std::string> onAnswer);
  Result<RequestID> Definition(const std::string& path, int line, int runeColumn, std::string_view lineText,
                               Answer<std::vector<Location>> onAnswer);
  Result<RequestID> TypeDefinition(const std::string& path, int line, int runeColumn, std::string_view lineText,
                                   Answer<std::vector<Location>> onAnswer);
  Result<RequestID> Implementation(const std::string& path, int line, int runeColumn, std::string_view lineText,
                                   Answer<std::vector<Location>> onAnswer);
  Result<RequestID> References(const std::string& path, int line, int runeColumn, std::string_view lineText,
                               bool includeDeclaration, Answer<std::vector<Location>> onAnswer);
  Result<RequestID> DocumentSymbols(const std::string& path, Answer<std::vector<Symbol>> onAnswer);
  Result<RequestID> WorkspaceSymbols(const std::string& query, Answer<std::vector<Symbol>> onAnswer);

  // Gives up a request made with a callback: when it still waited, its callback hears
  // ErrCanceled now and the server is sent "$/cancelRequest"; whatever the server answers
  // later is dropped. It writes to the server, so the loop thread leaves it to another.
  void Cancel(RequestID id);

  // "shutdown" within the request deadline, then "exit" if it succeeded, and in every case
  // closes the connection. Gives the request's error, else the closing error.
  Result<void> Shutdown(const Context& ctx);
  // Closes the connection without a word to the server: a write under way ends, and every
  // later request and notification fails with ErrClosed.
  void Close();

 private:
  void handleNotification(const std::string& method, const Json& params);
  void handleRequest(jsonrpc::Request request);
  Result<void> didChange(const std::string& path, Json contentChanges);
  Result<Json> request(const Context& ctx, std::string_view method, Json params);
  // Sends the request with the request deadline; the callback hears decode(raw answer).
  template <class T, class Decode>
  Result<RequestID> ask(std::string_view method, Json params, Decode decode, Answer<T> onAnswer);
  Json positionParams(const std::string& path, int line, int runeColumn, std::string_view lineText) const;

  std::string root_;
  std::string name_;
  Timeouts timeouts_;

  mutable std::mutex mu_;
  bool ready_ = false;
  ServerCapabilities capabilities_;
  std::map<std::string, int> versions_;
  DiagnosticsFunc onDiagnostics_;
  LogFunc onLog_;

  jsonrpc::Conn conn_;  // last: its handlers use the members above
};

}  // namespace zg::lsp
