#include "app/language_commands.hpp"

#include <fmt/format.h>

#include "lsp/uri.hpp"
#include "platform/files.hpp"
#include "platform/thread.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

namespace {

editor::Severity markSeverity(lsp::Severity s) {
  switch (s) {
    case lsp::SeverityWarning: return editor::MarkWarning;
    case lsp::SeverityInformation: return editor::MarkInformation;
    case lsp::SeverityHint: return editor::MarkHint;
    default: return editor::MarkError;
  }
}

const char* severityTag(lsp::Severity s) {
  switch (s) {
    case lsp::SeverityError: return "error  ";
    case lsp::SeverityWarning: return "warning";
    case lsp::SeverityInformation: return "info   ";
    case lsp::SeverityHint: return "hint   ";
    default: return "       ";
  }
}

// The text a document event sends, made only when it is sent.
Language::Text textOf(const editor::View& view) {
  return [&view] { return view.Buffer().ValidText(); };
}

EditorPane* editorPane(Host& host, const ui::Window& window) {
  return dynamic_cast<EditorPane*>(host.paneOf(window));
}

}  // namespace

std::string problemLabel(const FileDiagnostic& d) {
  std::string message = d.Diagnostic.Message;
  std::replace(message.begin(), message.end(), '\n', ' ');
  return fmt::format("{}  {}:{}  {}", severityTag(d.Diagnostic.Severity), BaseName(d.Path),
                     d.Diagnostic.Range.Start.Line + 1, message);
}

LanguageCommands::LanguageCommands(Host& host, const profile::Profile& profile) : host_(host) {
  // Readiness, diagnostics and an emptied queue of document events are seen once a turn,
  // however many arrived.
  language_ = std::make_unique<Language>(profile.Server, profile.Name, PostOnce(host_, [this] { Refresh(); }),
                                         [this](std::function<void()> task) { host_.post(std::move(task)); });
}

void LanguageCommands::Start(const Context& ctx, const std::string& root) {
  start_ = StartThread([this, ctx, root] { language_->Start(ctx, root); });
}

void LanguageCommands::Stop(const Context& ctx) { language_->Stop(ctx); }

void LanguageCommands::Opened(EditorPane& pane) {
  // Before the announcement the server hears of every open document at once.
  if (announced_) language_->DidOpen(pane.View().Buffer().Path(), textOf(pane.View()));
  RefreshMarks(pane);
}

void LanguageCommands::Changed(EditorPane& pane) {
  auto w = pane.Window();
  if (!w) return;
  if (std::none_of(changed_.begin(), changed_.end(), [&](const auto& c) { return c.lock() == w; })) {
    changed_.push_back(w);
  }
}

void LanguageCommands::SendChanges(bool force) {
  if (changed_.empty() || (!force && language_->Busy())) return;
  auto changed = std::move(changed_);
  changed_.clear();
  for (const auto& weak : changed) {
    auto w = weak.lock();
    auto* pane = w ? editorPane(host_, *w) : nullptr;
    if (pane) language_->DidChange(pane->View().Buffer().Path(), textOf(pane->View()));
  }
}

void LanguageCommands::Saved(EditorPane& pane, const std::string& previousPath, bool created) {
  const std::string& path = pane.View().Buffer().Path();
  SendChanges(true);
  if (!previousPath.empty() && CanonicalPath(previousPath) != CanonicalPath(path)) language_->DidClose(previousPath);
  if (language_->Knows(path)) {
    language_->DidSave(path, textOf(pane.View()));
  } else {
    language_->DidOpen(path, textOf(pane.View()));
  }
  if (created) language_->FileCreated(path);
  RefreshMarks(pane);
}

void LanguageCommands::Closed(EditorPane& pane) { language_->DidClose(pane.View().Buffer().Path()); }

void LanguageCommands::announce() {
  if (announced_ || !language_->Ready()) return;
  announced_ = true;
  changed_.clear();
  for (const auto& w : host_.desktop().Windows()) {
    if (auto* pane = editorPane(host_, *w)) language_->DidOpen(pane->View().Buffer().Path(), textOf(pane->View()));
  }
}

void LanguageCommands::Refresh() {
  announce();
  SendChanges();
  for (const auto& w : host_.desktop().Windows()) {
    if (auto* pane = editorPane(host_, *w)) RefreshMarks(*pane);
  }
}

void LanguageCommands::RefreshMarks(EditorPane& pane) {
  auto& seen = pane.Diagnostics();
  std::uint64_t revision = language_->DiagnosticsRevision();
  const std::string& path = pane.View().Buffer().Path();
  if (seen.revision == revision && seen.path == path) return;
  seen.revision = revision;
  seen.path = path;
  seen.firstError.reset();
  editor::Marks marks;
  for (const auto& d : language_->Diagnostics(path)) {
    auto& level = marks[d.Range.Start.Line];
    level = std::max(level, markSeverity(d.Severity));
    if (!seen.firstError && d.Severity == lsp::SeverityError) seen.firstError = d.Message;
  }
  if (marks != pane.View().CurrentMarks()) pane.View().SetMarks(std::move(marks));
}

void LanguageCommands::ShowProblems() {
  auto all = language_->AllDiagnostics();
  if (all.empty()) {
    host_.Message(language_->Ready() ? "No problems reported" : language_->Status());
    return;
  }
  std::vector<std::string> labels;
  for (const auto& d : all) labels.push_back(problemLabel(d));
  auto [dialog, list] = ui::NewChoiceDialog(fmt::format("Problems ({})", all.size()), labels, 0, host_.screenRect());
  host_.pushModal(dialog, [this, all, list = list](ui::Result r) {
    int i = list->Selected();
    if (r != ui::ResultOK || i < 0 || i >= static_cast<int>(all.size())) return;
    const auto& d = all[static_cast<std::size_t>(i)];
    JumpTo({lsp::PathToURI(d.Path), d.Diagnostic.Range});
  });
}

std::vector<std::string> LanguageCommands::currentFileReport() {
  auto* v = host_.activeView();
  if (!v) return {};
  const std::string& path = v->Buffer().Path();
  if (path.empty()) {
    return {"", "This window has no file yet, so the server", "has nothing to answer about. Save it first."};
  }
  std::vector<std::string> lines{"File:   " + BaseName(path)};
  if (!language_->Knows(path)) {
    lines.insert(lines.end(), {"", "The server has not been told about it."});
  } else if (auto err = language_->FirstError(path)) {
    lines.insert(lines.end(), {"Problem: " + err->Message, "", "Completion needs the file's package to compile."});
  }
  return lines;
}

std::vector<std::string> LanguageCommands::Report() {
  app::Report r = language_->Report();
  std::vector<std::string> lines{r.Status};
  if (!r.ServerPath.empty()) lines.push_back("Server: " + r.ServerPath);
  if (!r.Root.empty()) lines.push_back("Root:   " + r.Root);
  if (r.Ready) {
    auto file = currentFileReport();
    lines.insert(lines.end(), file.begin(), file.end());
  } else {
    lines.insert(lines.end(), {"", "Editing and colouring work without it;", "only completion needs a language server."});
  }
  return lines;
}

void LanguageCommands::ShowStatus() {
  host_.ShowMessage("Language server", fmt::format("{}", fmt::join(Report(), "\n")));
}

}  // namespace zg::app
