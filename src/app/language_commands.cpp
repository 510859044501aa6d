// The application's side of the language session: starting it, announcing documents, marks,
// the Problems list and the status report.

#include <fmt/format.h>

#include "app/app.hpp"
#include "lsp/uri.hpp"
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

}  // namespace

std::string problemLabel(const FileDiagnostic& d) {
  std::string message = d.Diagnostic.Message;
  std::replace(message.begin(), message.end(), '\n', ' ');
  return fmt::format("{}  {}:{}  {}", severityTag(d.Diagnostic.Severity), BaseName(d.Path),
                     d.Diagnostic.Range.Start.Line + 1, message);
}

void App::StartLanguageServer(const Context& ctx, const std::string& root) {
  languageStart_ = std::jthread([this, ctx, root] { language_->Start(ctx, root); });
}

void App::StopLanguageServer(const Context& ctx) { language_->Stop(ctx); }

void App::announceOpenDocuments() {
  if (announced_ || !language_->Ready()) return;
  announced_ = true;
  for (const auto& w : desktop_->Windows()) {
    if (auto* v = editorView(*w)) language_->DidOpen(v->Buffer().Path(), textOf(*v));
  }
}

Language::Text App::textOf(const editor::View& view) {
  return [&view] { return view.Buffer().ValidText(); };
}

void App::sendDocumentChanges() {
  auto changed = std::move(changedDocuments_);
  changedDocuments_.clear();
  for (const auto& weak : changed) {
    auto w = weak.lock();
    auto* v = w ? editorView(*w) : nullptr;
    if (v) language_->DidChange(v->Buffer().Path(), textOf(*v));
  }
}

void App::refreshMarks() {
  for (const auto& w : desktop_->Windows()) {
    auto* v = editorView(*w);
    if (!v) continue;
    auto diagnostics = language_->Diagnostics(v->Buffer().Path());
    editor::Marks marks;
    for (const auto& d : diagnostics) {
      auto& level = marks[d.Range.Start.Line];
      level = std::max(level, markSeverity(d.Severity));
    }
    if (marks != v->CurrentMarks()) v->SetMarks(std::move(marks));
  }
}

void App::ShowProblems() {
  auto all = language_->AllDiagnostics();
  if (all.empty()) {
    Message(language_->Ready() ? "No problems reported" : language_->Status());
    return;
  }
  std::vector<std::string> labels;
  for (const auto& d : all) labels.push_back(problemLabel(d));
  auto [dialog, list] = ui::NewChoiceDialog(fmt::format("Problems ({})", all.size()), labels, 0, screenRect());
  pushModal(dialog, [this, all, list = list](ui::Result r) {
    int i = list->Selected();
    if (r != ui::ResultOK || i < 0 || i >= static_cast<int>(all.size())) return;
    const auto& d = all[static_cast<std::size_t>(i)];
    jumpTo({lsp::PathToURI(d.Path), d.Diagnostic.Range});
  });
}

std::vector<std::string> App::currentFileReport() {
  auto* v = activeView();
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

std::vector<std::string> App::languageReport() {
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

void App::ShowLanguageStatus() { ShowMessage("Language server", fmt::format("{}", fmt::join(languageReport(), "\n"))); }

}  // namespace zg::app
