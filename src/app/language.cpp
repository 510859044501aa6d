#include "app/language.hpp"

#include <algorithm>

#include "platform/files.hpp"

namespace zg::app {

Language::Language(profile::Server wanted, std::string clientName, std::function<void()> onUpdate,
                   lsp::Timeouts timeouts)
    : wanted_(std::move(wanted)),
      clientName_(std::move(clientName)),
      onUpdate_(std::move(onUpdate)),
      timeouts_(timeouts) {}

Language::~Language() { Stop(Context()); }

void Language::setStatus(std::string status) {
  {
    std::lock_guard lock(mu_);
    status_ = std::move(status);
  }
  if (onUpdate_) onUpdate_();
}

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
  client->SetOnDiagnostics([this](const std::string& p, const std::vector<lsp::Diagnostic>& d) {
    receiveDiagnostics(p, d);
  });
  {
    std::lock_guard lock(mu_);
    server_ = std::move(*server);
    client_ = client;
  }
  setStatus("LSP: ready");
}

void Language::Stop(const Context& ctx) {
  std::unique_ptr<lsp::Server> server;
  {
    std::lock_guard lock(mu_);
    server = std::move(server_);
    client_.reset();
  }
  if (server) (void)server->Stop(ctx);
}

void Language::receiveDiagnostics(const std::string& path, const std::vector<lsp::Diagnostic>& diagnostics) {
  {
    std::lock_guard lock(mu_);
    diagnostics_[CanonicalPath(path)] = diagnostics;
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
  auto ready = Ready();
  std::lock_guard lock(mu_);
  return {status_, serverPath_, root_, ready};
}

void Language::DidOpen(const std::string& path, const Text& text) {
  auto c = client();
  if (!c || path.empty()) return;
  if (c->DidOpen(path, text())) {
    std::lock_guard lock(mu_);
    documents_.insert(CanonicalPath(path));
  }
}

void Language::DidChange(const std::string& path, const Text& text) {
  if (auto c = client(); c && !path.empty()) (void)c->DidChange(path, text());
}

void Language::DidSave(const std::string& path, const Text& text) {
  if (auto c = client(); c && !path.empty()) (void)c->DidSave(path, text());
}

void Language::FileCreated(const std::string& path) {
  if (auto c = client(); c && !path.empty()) (void)c->FileCreated(path);
}

void Language::DidClose(const std::string& path) {
  if (path.empty()) return;
  if (auto c = client()) (void)c->DidClose(path);
  std::lock_guard lock(mu_);
  std::string canonical = CanonicalPath(path);
  diagnostics_.erase(canonical);
  documents_.erase(canonical);
}

Result<std::vector<lsp::CompletionItem>> Language::Complete(const std::string& path, int line, int col,
                                                            std::string_view lineText) {
  return withClient([&](lsp::Client& c) { return c.Complete(Context(), path, line, col, lineText); });
}

Result<std::string> Language::Hover(const std::string& path, int line, int col, std::string_view lineText) {
  return withClient([&](lsp::Client& c) { return c.Hover(Context(), path, line, col, lineText); });
}

Result<std::vector<lsp::Location>> Language::Definition(const std::string& path, int line, int col,
                                                        std::string_view lineText) {
  return withClient([&](lsp::Client& c) { return c.Definition(Context(), path, line, col, lineText); });
}

Result<std::vector<lsp::Location>> Language::TypeDefinition(const std::string& path, int line, int col,
                                                            std::string_view lineText) {
  return withClient([&](lsp::Client& c) { return c.TypeDefinition(Context(), path, line, col, lineText); });
}

Result<std::vector<lsp::Location>> Language::Implementation(const std::string& path, int line, int col,
                                                            std::string_view lineText) {
  return withClient([&](lsp::Client& c) { return c.Implementation(Context(), path, line, col, lineText); });
}

Result<std::vector<lsp::Location>> Language::References(const std::string& path, int line, int col,
                                                        std::string_view lineText) {
  return withClient([&](lsp::Client& c) { return c.References(Context(), path, line, col, lineText, true); });
}

Result<std::vector<lsp::Symbol>> Language::DocumentSymbols(const std::string& path) {
  return withClient([&](lsp::Client& c) { return c.DocumentSymbols(Context(), path); });
}

Result<std::vector<lsp::Symbol>> Language::WorkspaceSymbols(const std::string& query) {
  return withClient([&](lsp::Client& c) { return c.WorkspaceSymbols(Context(), query); });
}

}  // namespace zg::app
