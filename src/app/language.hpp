#pragma once
// The language session: starts the language server in the background, keeps a one-line status,
// forwards document events once a server is attached, remembers which files the server knows,
// stores the diagnostics it publishes, and calls OnUpdate whenever its state changes.
//
// Document events and requests are queued and written to the server by a thread of the
// session's, in the order they were given, so a large text or a server that reads slowly never
// holds up the caller. Changes of a document given while an earlier one still waits join it,
// unless a request or another event of that document came between: the server gets one
// notification per document per write.
//
// Changes go as the edited ranges when the server asks for incremental changes, and as the
// whole text otherwise, or when in doubt: after a failed write (below), when the caller gives
// only the whole text (a reload from disk), and when more than maxQueuedChanges changes of one
// document wait to be written (a server that has fallen that far behind reads one text faster
// than the ranges).
//
// Requests are made on the loop and never wait there: each returns its id at once, goes out
// behind the changes queued before it (so the server answers about the text the request was
// made for), and its answer is handed to the post function given at construction, which runs
// it on the loop. Each request is answered exactly once unless it is cancelled; a cancelled
// request is never answered.
//
// A document event that cannot be written leaves the server out of step with that document:
// the status says so, and the document's next change sends its whole text (or opens it again
// when the server never heard of it).
//
// The session's state is guarded by one lock, never held while a message is sent, while the
// server is stopped or while OnUpdate runs; the requests waiting for their answers have a lock
// of their own, and what only the loop touches (the receiver of the server's edits) has none.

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
  // More changes than this waiting for one document are replaced by its whole text.
  static constexpr std::size_t maxQueuedChanges = 1000;

  // Runs a task on the loop thread, after those posted before it; callable from any thread.
  using Post = std::function<void(std::function<void()> task)>;
  using RequestID = std::uint64_t;
  // Hears the answer to a request on the loop: the decoded answer, or ErrNotReady without a
  // server, or the request's failure (ErrClosed, the server's error, the deadline, a
  // decoding error).
  template <class T>
  using Answer = std::function<void(Result<T> outcome)>;

  Language(profile::Server wanted, std::string clientName, std::function<void()> onUpdate, Post post,
           lsp::Timeouts timeouts = {});
  ~Language();
  Language(const Language&) = delete;
  Language& operator=(const Language&) = delete;

  // Finds, starts and attaches the server; runs on a background thread of the caller's.
  void Start(const Context& ctx, const std::string& root);
  // Attaches a client whose handshake is done and whose connection someone else runs (Start
  // does this with the server it started).
  void Attach(std::shared_ptr<lsp::Client> client);
  void Stop(const Context& ctx);

  std::string Status() const;
  bool Ready() const;
  // Document events or requests are still being written. A caller that gives whole texts may
  // keep further changes until OnUpdate says the queue is empty, and then give only the newest
  // text; changes given as ranges should be given at once: they join what waits here.
  bool Busy() const;
  // Counts the lists of diagnostics received, so a reader can tell whether anything changed.
  std::uint64_t DiagnosticsRevision() const;
  bool Knows(const std::string& path) const;
  // The version of the document (by the path as given) that the server holds once everything
  // of it has been written; nullopt while an event of it still waits or is being written, or
  // when the server has not been told of it.
  std::optional<int> SentVersion(const std::string& path) const;
  std::vector<lsp::Diagnostic> Diagnostics(const std::string& path) const;
  std::optional<lsp::Diagnostic> FirstError(const std::string& path) const;
  std::vector<FileDiagnostic> AllDiagnostics() const;
  app::Report Report() const;

  // The document's whole text is asked for only when there is a server to send it to; it is
  // made on the caller's thread, at once.
  using Text = std::function<std::string()>;
  void DidOpen(const std::string& path, const Text& text);
  // A change known only by its result: the whole text goes.
  void DidChange(const std::string& path, const Text& text);
  // The edits of one document in the order they were made, each with its range in the text as
  // it was just before it, in UTF-16 units (lsp/columns.hpp converts rune columns); whole
  // gives the text after them, for when the ranges cannot go.
  void DidChange(const std::string& path, std::vector<lsp::ContentChange> changes, const Text& whole);
  // Whether the server takes changes as edited ranges, so that keeping them is worth it.
  bool WantsRanges() const;
  void DidSave(const std::string& path, const Text& text);
  void FileCreated(const std::string& path);
  void DidClose(const std::string& path);

  // Requests made on the loop: each gives its id at once and its answer later, on the loop.
  // Positions are a line and a rune column in lineText, the text of that line.
  RequestID Complete(const std::string& path, int line, int col, std::string_view lineText,
                     Answer<std::vector<lsp::CompletionItem>> answer);
  RequestID Hover(const std::string& path, int line, int col, std::string_view lineText, Answer<std::string> answer);
  RequestID Definition(const std::string& path, int line, int col, std::string_view lineText,
                       Answer<std::vector<lsp::Location>> answer);
  RequestID TypeDefinition(const std::string& path, int line, int col, std::string_view lineText,
                           Answer<std::vector<lsp::Location>> answer);
  RequestID Implementation(const std::string& path, int line, int col, std::string_view lineText,
                           Answer<std::vector<lsp::Location>> answer);
  // References with the declaration included.
  RequestID References(const std::string& path, int line, int col, std::string_view lineText,
                       Answer<std::vector<lsp::Location>> answer);
  RequestID DocumentSymbols(const std::string& path, Answer<std::vector<lsp::Symbol>> answer);
  RequestID WorkspaceSymbols(const std::string& query, Answer<std::vector<lsp::Symbol>> answer);
  // Cancels a request that has not been answered on the loop yet: it is never answered, and
  // a server that was already asked is sent "$/cancelRequest". An id that was answered or
  // cancelled before is ignored.
  void Cancel(RequestID id);

  // What the attached server offers; nothing without one. The features below are offered to
  // the user only when it offers them.
  lsp::ServerCapabilities Capabilities() const;
  // Requests only some servers offer, made like those above; a server that does not offer
  // one answers ErrNotOffered. Ranges are in UTF-16 units (lsp/columns.hpp).
  RequestID PrepareRename(const std::string& path, int line, int col, std::string_view lineText,
                          Answer<std::optional<lsp::PrepareRename>> answer);
  RequestID Rename(const std::string& path, int line, int col, std::string_view lineText, const std::string& newName,
                   Answer<lsp::WorkspaceEdit> answer);
  RequestID Format(const std::string& path, const lsp::FormattingOptions& options,
                   Answer<std::vector<lsp::TextEdit>> answer);
  RequestID FormatRange(const std::string& path, const lsp::Range& range, const lsp::FormattingOptions& options,
                        Answer<std::vector<lsp::TextEdit>> answer);
  // The actions for the range, given the diagnostics that lie in it.
  RequestID CodeActions(const std::string& path, const lsp::Range& range, std::vector<lsp::Diagnostic> diagnostics,
                        Answer<std::vector<lsp::CodeAction>> answer);
  RequestID ExecuteCommand(const lsp::Command& command, Answer<Json> answer);
  RequestID SignatureHelp(const std::string& path, int line, int col, std::string_view lineText,
                          Answer<lsp::SignatureHelp> answer);
  RequestID DocumentHighlights(const std::string& path, int line, int col, std::string_view lineText,
                               Answer<std::vector<lsp::DocumentHighlight>> answer);

  // The edits the server asks the editor to apply: f runs on the loop with each, and the
  // answer it is given says, on the loop and once, whether the edit was applied. Without f
  // the server hears that nothing was.
  using ApplyEdit = std::function<void(const std::string& label, lsp::WorkspaceEdit edit, lsp::ApplyEditAnswer answer)>;
  void SetOnApplyEdit(ApplyEdit f);

 private:
  // The requests not yet answered on the loop, and the server's ids of those sent. Shared with
  // the answers posted to the loop, which may run after the session has gone.
  struct Requests {
    std::mutex mu;
    RequestID last = 0;
    std::map<RequestID, std::optional<lsp::RequestID>> live;
    RequestID Open();
    bool Live(RequestID id);
    // Records the server's id of a request just sent; false when it was cancelled meanwhile.
    bool Sent(RequestID id, lsp::RequestID wire);
    // Forgets the request; the server's id when it had been sent, 0 when not, nullopt when it
    // was not live.
    std::optional<lsp::RequestID> Close(RequestID id);
  };

  struct outgoing {
    enum Kind { open, change, save, close, created, request, cancel, task } kind;
    std::string path = {};
    std::string text = {};
    // A change: the whole text, or else the ranges.
    bool whole = true;
    std::vector<lsp::ContentChange> changes = {};
    RequestID id = 0;  // a request: the session's id of it
    // A request: sends it through the client; fail: tells the asker it could not be.
    std::function<Result<lsp::RequestID>(lsp::Client&)> ask = {};
    std::function<void(const Error&)> fail = {};
    lsp::RequestID wire = 0;  // a cancellation: the server's id of the request
    std::function<void()> run = {};  // a task: what to write, in order with the rest
  };
  void queue(outgoing message);
  // The queued change of the document that a newer change may join, or nullptr; under mu_.
  outgoing* joinable(const std::string& path);
  // A change by its ranges, or by its whole text only (changes nullptr).
  void change(const std::string& path, std::vector<lsp::ContentChange>* changes, const Text& whole);
  // Queues a request made through the client with its callback form, answering on the loop.
  template <class T, class Send>
  RequestID request(Answer<T> answer, Send send);
  void sendRequest(lsp::Client& client, const outgoing& message);
  // A document event could not be written: the server's copy of the document is in doubt
  // until the whole text reaches it again.
  void outOfStep(const outgoing& message, const Error& err);
  void write(std::stop_token stop);
  void send(lsp::Client& client, const outgoing& message);
  void setStatus(std::string status);
  void receiveDiagnostics(const std::string& path, const std::vector<lsp::Diagnostic>& diagnostics);
  // On the reading thread: hands the server's edit to the loop.
  void receiveEdit(const std::string& label, lsp::WorkspaceEdit edit, lsp::ApplyEditAnswer answer);
  std::shared_ptr<lsp::Client> client() const;

  mutable std::mutex mu_;
  std::unique_ptr<lsp::Server> server_;
  std::shared_ptr<lsp::Client> client_;
  lsp::TextDocumentSyncKind sync_ = lsp::SyncNone;  // what client_'s server asked for
  profile::Server wanted_;
  std::string clientName_;
  std::string serverPath_;
  std::string root_;
  std::string status_ = "LSP: off";
  std::map<std::string, std::vector<lsp::Diagnostic>> diagnostics_;
  std::uint64_t diagnosticsRevision_ = 0;
  std::set<std::string> documents_;
  // Documents whose last event did not reach the server, by the path as given, and what their
  // next change sends instead.
  enum class Resync { reopen, wholeText };
  std::map<std::string, Resync> resync_;
  bool outOfStep_ = false;  // the status says so
  std::function<void()> onUpdate_;
  Post post_;
  std::shared_ptr<Requests> requests_ = std::make_shared<Requests>();
  ApplyEdit onApplyEdit_;  // used on the loop only
  // Lets what was posted to the loop tell whether the session is still there; both live on
  // the loop.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  lsp::Timeouts timeouts_;
  std::deque<outgoing> outbox_;
  bool writing_ = false;
  std::string writingPath_;  // the document whose event is being written, if one is
  std::condition_variable_any written_;  // the outbox changed or a write ended
  std::jthread writer_;                  // last: joined before the rest goes
};

}  // namespace zg::app
