/*
 * Feeds one language server from a queue and keeps what it reports back. Document events and
 * requests enter outbox_ under mu_, and the writer thread takes them out one at a time in write
 * and hands them to the client through send. When an open, change or save fails there, outOfStep
 * marks its path in resync_, and change consults that mark to decide what goes next. Diagnostics
 * come the other way, through the callback Attach sets, and are kept by canonical path. Stop ends
 * the writer before it takes the client and the server away.
 */
#include "app/language.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/files.hpp"
#include "platform/thread.hpp"

namespace zg::app {

// The writer thread starts in the initializer list and uses the lock, the outbox and the condition
// at once, so writer_ has to stay the last member declared: members are built in that order.
Language::Language(profile::Server wanted, std::string clientName, std::function<void()> onUpdate, Post post,
                   lsp::Timeouts timeouts)
    : wanted_(std::move(wanted)),
      clientName_(std::move(clientName)),
      onUpdate_(std::move(onUpdate)),
      post_(std::move(post)),
      timeouts_(timeouts),
      writer_(StartThread([this](std::stop_token stop) { write(stop); })) {}

Language::~Language() { Stop(Context()); }

void Language::queue(outgoing message) {
  {
    std::lock_guard lock(mu_);
    if (!client_) {
      // Runs with mu_ held, so fail must not call back into anything that locks mu_. A message
      // without fail is dropped silently.
      if (message.fail) message.fail(lsp::ErrNotReady);
      return;
    }
    outbox_.push_back(std::move(message));
  }
  written_.notify_all();
}

// Looks from the newest message back, and the nearest event of the document decides. With "change
// a, save a" queued, a new change of a meets the save and gets a message of its own; with "change
// a, save b" it joins the first. Use the pointer before mu_ is released, since the writer may take
// the message out.
Language::outgoing* Language::joinable(const std::string& path) {
  for (auto it = outbox_.rbegin(); it != outbox_.rend(); ++it) {
    // The server must see the text a request was made for, as it was then.
    if (it->kind == outgoing::request) return nullptr;
    if (it->path != path || it->kind == outgoing::created) continue;
    return it->kind == outgoing::change ? &*it : nullptr;
  }
  return nullptr;
}

void Language::change(const std::string& path, std::vector<lsp::ContentChange>* changes, const Text& whole) {
  if (path.empty()) return;
  {
    std::unique_lock lock(mu_);
    if (!client_) return;
    auto resync = resync_.find(path);
    if (resync != resync_.end() && resync->second == Resync::reopen) {
      // DidOpen locks mu_ itself and clears the mark.
      lock.unlock();
      return DidOpen(path, whole);
    }
    // Settled before the mark is erased, which leaves the iterator unusable.
    bool wholeText = !changes || sync_ != lsp::SyncIncremental || resync != resync_.end();
    if (resync != resync_.end()) resync_.erase(resync);
    if (!wholeText) {
      outgoing* queued = joinable(path);
      if (!queued) {
        outgoing m{outgoing::change, path};
        m.whole = false;
        m.changes = std::move(*changes);
        outbox_.push_back(std::move(m));
        lock.unlock();
        written_.notify_all();
        return;
      }
      // Ranges can only be appended to ranges, in order, because each is relative to the text left
      // by the one before. With 990 waiting, 10 more make 1000 and join; 11 more make 1001 and the
      // whole text goes instead. No wakeup is needed, as the message is already queued.
      if (!queued->whole && queued->changes.size() + changes->size() <= maxQueuedChanges) {
        queued->changes.insert(queued->changes.end(), std::make_move_iterator(changes->begin()),
                               std::make_move_iterator(changes->end()));
        return;
      }
    }
  }
  // The whole text, made outside the lock; it replaces whatever of this document is still
  // queued, which it contains.
  std::string text = whole();
  {
    // The lock was free while the text was made, so the client may be gone and the writer may have
    // taken the queued change: both are looked up again.
    std::lock_guard lock(mu_);
    if (!client_) return;
    if (outgoing* queued = joinable(path)) {
      queued->whole = true;
      queued->text = std::move(text);
      queued->changes.clear();
    } else {
      outbox_.push_back({outgoing::change, path, std::move(text)});
    }
  }
  written_.notify_all();
}

void Language::write(std::stop_token stop) {
  std::unique_lock lock(mu_);
  for (;;) {
    // Once stopping, what is still queued is left to Stop.
    if (!written_.wait(lock, stop, [this] { return !outbox_.empty(); }) || stop.stop_requested()) return;
    outgoing message = std::move(outbox_.front());
    outbox_.pop_front();
    // Set before the lock is released, so that Busy and Stop still see a message that has left the
    // outbox.
    writing_ = true;
    writingPath_ = message.kind == outgoing::request || message.kind == outgoing::cancel ? std::string() : message.path;
    // This copy keeps the client alive through the send, which runs unlocked.
    auto c = client_;
    lock.unlock();
    if (c) send(*c, message);
    lock.lock();
    writing_ = false;
    writingPath_.clear();
    bool idle = outbox_.empty();
    // Wakes Stop too, which waits on the same condition for writing_ to turn false.
    written_.notify_all();
    if (idle && onUpdate_) {
      // OnUpdate may call Busy or Status, which lock mu_.
      lock.unlock();
      onUpdate_();
      lock.lock();
    }
  }
}

// Only a failed open, change or save puts a document out of step; the other kinds return before
// the check.
void Language::send(lsp::Client& c, const outgoing& m) {
  Result<void> sent;
  switch (m.kind) {
    case outgoing::open: sent = c.DidOpen(m.path, m.text); break;
    case outgoing::change: sent = m.whole ? c.DidChange(m.path, m.text) : c.DidChange(m.path, m.changes); break;
    case outgoing::save: sent = c.DidSave(m.path, m.text); break;
    case outgoing::close: (void)c.DidClose(m.path); return;
    case outgoing::created: (void)c.FileCreated(m.path); return;
    case outgoing::request: sendRequest(c, m); return;
    case outgoing::cancel: c.Cancel(m.wire); return;
    case outgoing::task: m.run(); return;
  }
  if (!sent) return outOfStep(m, sent.error());
  bool caughtUp;
  {
    std::lock_guard lock(mu_);
    // With two documents marked, a good write for one leaves the status alone while the other's
    // mark remains.
    caughtUp = outOfStep_ && resync_.empty();
    if (caughtUp) outOfStep_ = false;
  }
  if (caughtUp) setStatus("LSP: ready");
}

void Language::outOfStep(const outgoing& m, const Error& err) {
  {
    std::lock_guard lock(mu_);
    // A document the server never heard of is opened again; one it has in some other state
    // is sent whole.
    if (m.kind == outgoing::open) {
      resync_[m.path] = Resync::reopen;
      // DidOpen listed the document when it queued the open, so a failed write takes it off again.
      documents_.erase(CanonicalPath(m.path));
    } else if (!resync_.contains(m.path)) {
      resync_[m.path] = Resync::wholeText;
    }
    outOfStep_ = true;
  }
  setStatus(fmt::format("LSP: the server is out of step with {}: {}", BaseName(m.path), err.Message()));
}

bool Language::WantsRanges() const {
  std::lock_guard lock(mu_);
  return client_ && sync_ == lsp::SyncIncremental;
}

bool Language::Busy() const {
  std::lock_guard lock(mu_);
  return writing_ || !outbox_.empty();
}

std::uint64_t Language::DiagnosticsRevision() const {
  std::lock_guard lock(mu_);
  return diagnosticsRevision_;
}

void Language::setStatus(std::string status) {
  {
    std::lock_guard lock(mu_);
    status_ = std::move(status);
  }
  if (onUpdate_) onUpdate_();
}

// The callbacks are set before client_ is, so nothing is sent through this client before its
// replies have a receiver. client_ and sync_ change under one lock, so that change never pairs a
// new client with the old sync kind.
void Language::Attach(std::shared_ptr<lsp::Client> client) {
  client->SetOnDiagnostics([this](const std::string& p, const std::vector<lsp::Diagnostic>& d) {
    receiveDiagnostics(p, d);
  });
  client->SetOnApplyEdit([this](const std::string& label, lsp::WorkspaceEdit edit, lsp::ApplyEditAnswer answer) {
    receiveEdit(label, std::move(edit), std::move(answer));
  });
  auto sync = client->Capabilities().Sync;
  {
    std::lock_guard lock(mu_);
    client_ = std::move(client);
    sync_ = sync;
  }
  setStatus("LSP: ready");
}

// Failures are reported through the status alone. The server's path is stored before the launch,
// so Report shows it even when the launch fails.
void Language::Start(const Context& ctx, const std::string& root) {
  {
    std::lock_guard lock(mu_);
    root_ = root;
  }
  setStatus("LSP: starting…");
  auto failed = [this](const Error& err) {
    if (Is(err, lsp::ErrServerNotFound)) {
      setStatus("LSP: no " + wanted_.Command + " — " + wanted_.InstallHint);
    } else {
      setStatus("LSP: " + err.Message());
    }
  };
  auto path = lsp::FindServer(wanted_);
  if (!path) return failed(path.error());
  {
    std::lock_guard lock(mu_);
    serverPath_ = *path;
  }
  auto server = lsp::StartServerCommand(ctx, *path, wanted_.Args, root, clientName_, timeouts_);
  if (!server) return failed(server.error());
  auto client = (*server)->Client();
  {
    std::lock_guard lock(mu_);
    server_ = std::move(*server);
  }
  Attach(std::move(client));
}

// Waits up to timeouts_.Exit for the write in progress, then closes the connection to end it, and
// joins the writer. Requests left in the queue fail with ErrClosed, outside the lock; unsent
// document events are dropped. A second call finds nothing left to do, so the destructor may
// follow an explicit Stop. It must not be called from OnUpdate, which can run on the writer
// thread: that thread would join itself.
void Language::Stop(const Context& ctx) {
  if (writer_.joinable()) {
    writer_.request_stop();
    // A server that stopped reading holds the writer in a write for as long as it likes;
    // closing the connection ends the write, and the polite shutdown with it.
    std::unique_lock lock(mu_);
    if (!written_.wait_for(lock, timeouts_.Exit, [this] { return !writing_; }) && client_) client_->Close();
    lock.unlock();
    writer_.join();
  }
  std::unique_ptr<lsp::Server> server;
  std::deque<outgoing> unsent;
  {
    std::lock_guard lock(mu_);
    server = std::move(server_);
    client_.reset();
    unsent.swap(outbox_);
  }
  for (const auto& m : unsent) {
    if (m.fail) m.fail(lsp::ErrClosed);
  }
  if (server) (void)server->Stop(ctx);
}

void Language::receiveDiagnostics(const std::string& path, const std::vector<lsp::Diagnostic>& diagnostics) {
  std::string canonical = CanonicalPath(path);
  {
    std::lock_guard lock(mu_);
    // Replaces the earlier list, so an empty one clears the file's diagnostics and still counts as
    // a revision.
    diagnostics_[canonical] = diagnostics;
    ++diagnosticsRevision_;
  }
  if (onUpdate_) onUpdate_();
}

std::shared_ptr<lsp::Client> Language::client() const {
  std::lock_guard lock(mu_);
  return client_;
}

std::string Language::Status() const {
  std::lock_guard lock(mu_);
  return status_;
}

bool Language::Ready() const {
  auto c = client();
  return c && c->Ready();
}

bool Language::Knows(const std::string& path) const {
  std::lock_guard lock(mu_);
  return documents_.contains(CanonicalPath(path));
}

std::optional<int> Language::SentVersion(const std::string& path) const {
  std::shared_ptr<lsp::Client> c;
  {
    std::lock_guard lock(mu_);
    // Compares paths as given, not canonical ones.
    if (!client_ || writingPath_ == path) return std::nullopt;
    for (const auto& m : outbox_) {
      if (m.path == path && m.kind != outgoing::request) return std::nullopt;
    }
    c = client_;
  }
  return c->Version(path);
}

std::vector<lsp::Diagnostic> Language::Diagnostics(const std::string& path) const {
  std::lock_guard lock(mu_);
  auto it = diagnostics_.find(CanonicalPath(path));
  return it == diagnostics_.end() ? std::vector<lsp::Diagnostic>{} : it->second;
}

std::optional<lsp::Diagnostic> Language::FirstError(const std::string& path) const {
  for (const auto& d : Diagnostics(path)) {
    if (d.Severity == lsp::SeverityError) return d;
  }
  return std::nullopt;
}

// Diagnostics that start on the same line keep the order the server gave them.
std::vector<FileDiagnostic> Language::AllDiagnostics() const {
  std::vector<FileDiagnostic> all;
  {
    std::lock_guard lock(mu_);
    for (const auto& [path, list] : diagnostics_) {
      for (const auto& d : list) all.push_back({path, d});
    }
  }
  // The map already orders paths; within one path, by start line.
  std::stable_sort(all.begin(), all.end(), [](const FileDiagnostic& a, const FileDiagnostic& b) {
    if (a.Path != b.Path) return a.Path < b.Path;
    return a.Diagnostic.Range.Start.Line < b.Diagnostic.Range.Start.Line;
  });
  return all;
}

Report Language::Report() const {
  // Asked before locking, because Ready takes mu_ too.
  auto ready = Ready();
  std::lock_guard lock(mu_);
  return {status_, serverPath_, root_, ready};
}

void Language::DidOpen(const std::string& path, const Text& text) {
  if (path.empty() || !client()) return;
  {
    std::lock_guard lock(mu_);
    documents_.insert(CanonicalPath(path));
    resync_.erase(path);
  }
  queue({outgoing::open, path, text()});
}

void Language::DidChange(const std::string& path, const Text& text) { change(path, nullptr, text); }

void Language::DidChange(const std::string& path, std::vector<lsp::ContentChange> changes, const Text& whole) {
  change(path, &changes, whole);
}

void Language::DidSave(const std::string& path, const Text& text) {
  if (!path.empty() && client()) queue({outgoing::save, path, text()});
}

void Language::FileCreated(const std::string& path) {
  if (!path.empty()) queue({outgoing::created, path, {}});
}

void Language::DidClose(const std::string& path) {
  if (path.empty()) return;
  queue({outgoing::close, path, {}});
  std::string canonical = CanonicalPath(path);
  std::lock_guard lock(mu_);
  // The revision moves only if a list was really removed. This cleanup happens without a client as
  // well.
  if (diagnostics_.erase(canonical) > 0) ++diagnosticsRevision_;
  documents_.erase(canonical);
  resync_.erase(path);
}

}  // namespace zg::app
