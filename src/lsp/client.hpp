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
#include <optional>
#include <string>
#include <vector>

#include "jsonrpc/conn.hpp"
#include "lsp/capabilities.hpp"
#include "lsp/code_action.hpp"
#include "lsp/signature_help.hpp"
#include "lsp/workspace_edit.hpp"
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
// A request for what the server's capabilities do not offer: "lsp: the server does not offer
// <method>".
extern const Error ErrNotOffered;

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

// The server asks the editor to apply an edit ("workspace/applyEdit"). The receiver says
// whether it did, once, from any thread, with why not when it did not; until then the server
// waits.
using ApplyEditAnswer = std::function<void(bool applied, const std::string& failureReason)>;
using ApplyEditFunc = std::function<void(const std::string& label, WorkspaceEdit edit, ApplyEditAnswer answer)>;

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
  // The version of the document last sent, by the path as given; nullopt when it is not open.
  std::optional<int> Version(const std::string& path) const;

  // Called on the reading thread with each published list (which replaces what the receiver
  // held for that file; an empty list clears it) and each non-empty log or shown message.
  // They may be set at any time, also while the connection reads.
  void SetOnDiagnostics(DiagnosticsFunc f);
  void SetOnLog(LogFunc f);
  // Called on the reading thread with each edit the server asks for. Without a receiver the
  // server hears that nothing was applied.
  void SetOnApplyEdit(ApplyEditFunc f);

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

  // Requests that change code or help to, each with a callback and the request deadline, and
  // each only when the server's capabilities offer it (ErrNotOffered at once otherwise).
  // Ranges are in UTF-16 units.
  //
  // Whether the symbol at the position can be renamed: nullopt when the server says it
  // cannot; a refusal with a reason comes as the server's error.
  Result<RequestID> PrepareRename(const std::string& path, int line, int runeColumn, std::string_view lineText,
                                  Answer<std::optional<lsp::PrepareRename>> onAnswer);
  // The edit that renames the symbol at the position; empty when the server has none.
  Result<RequestID> Rename(const std::string& path, int line, int runeColumn, std::string_view lineText,
                           const std::string& newName, Answer<WorkspaceEdit> onAnswer);
  // The edits that format the document, or the range of it.
  Result<RequestID> Format(const std::string& path, const FormattingOptions& options,
                           Answer<std::vector<TextEdit>> onAnswer);
  Result<RequestID> FormatRange(const std::string& path, const Range& range, const FormattingOptions& options,
                                Answer<std::vector<TextEdit>> onAnswer);
  // The actions offered for the range, given the diagnostics that lie in it, in the server's
  // order.
  Result<RequestID> CodeActions(const std::string& path, const Range& range, const std::vector<Diagnostic>& diagnostics,
                                Answer<std::vector<CodeAction>> onAnswer);
  // Runs the command at the server; its answer as the server gave it.
  Result<RequestID> ExecuteCommand(const lsp::Command& command, Answer<Json> onAnswer);
  // The signatures of the call at the position; none when the server has nothing.
  Result<RequestID> SignatureHelp(const std::string& path, int line, int runeColumn, std::string_view lineText,
                                  Answer<lsp::SignatureHelp> onAnswer);
  // Where the symbol at the position appears in its document.
  Result<RequestID> DocumentHighlights(const std::string& path, int line, int runeColumn, std::string_view lineText,
                                       Answer<std::vector<DocumentHighlight>> onAnswer);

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
  Result<RequestID> ask(std::string_view method, Json params, Decode decode, Answer<T> onAnswer) {
    if (!Ready()) return Fail(ErrNotReady);
    return conn_.CallAsync(method, std::move(params), jsonrpc::Conn::Clock::now() + timeouts_.Request,
                           [decode = std::move(decode), onAnswer = std::move(onAnswer)](Result<Json> raw) {
                             onAnswer(decode(raw));
                           });
  }
  // Like ask, for a request only some servers offer.
  template <class T, class Decode>
  Result<RequestID> askIfOffered(bool ServerCapabilities::*offer, std::string_view method, Json params, Decode decode,
                                 Answer<T> onAnswer) {
    if (Ready() && !(Capabilities().*offer)) return Fail(notOffered(method));
    return ask(method, std::move(params), std::move(decode), std::move(onAnswer));
  }
  static Error notOffered(std::string_view method);
  void applyEdit(jsonrpc::Request request);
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
  ApplyEditFunc onApplyEdit_;

  jsonrpc::Conn conn_;  // last: its handlers use the members above
};

}  // namespace zg::lsp
