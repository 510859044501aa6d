/*
 * Keeps a language server session in step with the open documents and shows what the server says
 * of them. Workspace events reach follow, edits gather in edits_ and changed_, and SendChanges
 * hands them to the session once typing pauses, or at once when forced. The session's callback
 * leads to Refresh, which announces the documents, sends what is due and copies diagnostics to
 * documents and then to window marks. The shared state has no lock, so it belongs to the loop;
 * timers come back to it through host_.post.
 */
#include "app/language_commands.hpp"

#include <fmt/format.h>

#include "app/server_edits.hpp"
#include "lsp/uri.hpp"
#include "platform/files.hpp"
#include "platform/unicode.hpp"
#include "platform/thread.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

namespace {

// An unknown severity is marked as an error, though RefreshMarks takes its firstError text only
// from a diagnostic whose severity really is SeverityError.
editor::Severity markSeverity(lsp::Severity s) {
  switch (s) {
    case lsp::SeverityWarning: return editor::MarkWarning;
    case lsp::SeverityInformation: return editor::MarkInformation;
    case lsp::SeverityHint: return editor::MarkHint;
    default: return editor::MarkError;
  }
}

// Each tag is padded to seven characters, the blank one too, so that the file names after it line
// up in the list.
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
Language::Text textOf(const std::shared_ptr<workspace::Document>& doc) {
  // The closure holds a share of the document, so the text can still be made if the document is
  // closed before the event is sent.
  return [doc] { return doc->Buffer().ValidText(); };
}

EditorPane* editorPane(Host& host, const ui::Window& window) {
  return dynamic_cast<EditorPane*>(host.paneOf(window));
}

}  // namespace

std::string problemLabel(const FileDiagnostic& d) {
  std::string message = d.Diagnostic.Message;
  // A label must stay on one row of the list. Lines count from zero in the protocol, so a
  // Start.Line of 11 is shown as 12.
  std::replace(message.begin(), message.end(), '\n', ' ');
  return fmt::format("{}  {}:{}  {}", severityTag(d.Diagnostic.Severity), BaseName(d.Path),
                     d.Diagnostic.Range.Start.Line + 1, message);
}

LanguageCommands::LanguageCommands(Host& host, const profile::Profile& profile) : host_(host) {
  // Readiness, diagnostics and an emptied queue of document events are seen once a turn,
  // however many arrived.
  language_ = std::make_unique<Language>(profile.Server, profile.Name, PostOnce(host_, [this] { Refresh(); }),
                                         [this](std::function<void()> task) { host_.post(std::move(task)); });
  host_.documents().Subscribe([this](const workspace::Event& e) { follow(e); });
}

void LanguageCommands::Start(const Context& ctx, const std::string& root) {
  // The thread gets its own copies of ctx and root, as it can outlast this call. Assigning to a
  // jthread that is still running joins it first, so a second Start would wait for the first.
  start_ = StartThread([this, ctx, root] { language_->Start(ctx, root); });
}

void LanguageCommands::Stop(const Context& ctx) { language_->Stop(ctx); }

void LanguageCommands::follow(const workspace::Event& e) {
  using workspace::EventKind;
  if (!e.Doc) return;
  const std::string& path = e.Doc->Buffer().Path();
  switch (e.Kind) {
    case EventKind::Opened: {
      // Before the announcement the server hears of every open document at once.
      if (announced_) language_->DidOpen(path, textOf(e.Doc));
      // A plain pointer, because a shared one kept by the document's own buffer would hold the
      // document alive. The Closed case takes the listener away again.
      const workspace::Document* doc = e.Doc.get();
      edits_[doc->Id()].listener = e.Doc->Buffer().Listen([this, doc](const buffer::Edit& edit) { keepEdit(*doc, edit); });
      break;
    }
    case EventKind::Changed:
      // A document is listed once however many changes it has; the edits themselves are in edits_.
      if (std::none_of(changed_.begin(), changed_.end(), [&](const auto& c) { return c.lock() == e.Doc; })) {
        changed_.push_back(e.Doc);
      }
      // The timer starts again with each change: changes at 0, 100 and 200 ms bring the loop back
      // at about 350 ms, when SendChanges finds the 150 ms pause complete.
      lastChange_ = std::chrono::steady_clock::now();
      if (!paused_) paused_ = std::make_unique<Timer>([this] { host_.post([this] { SendChanges(); }); });
      paused_->Reset(changePause);
      break;
    case EventKind::Renamed:
      // The server hears of the new name with the whole text when the save is announced.
      if (!e.PreviousPath.empty()) language_->DidClose(e.PreviousPath);
      std::erase_if(changed_, [&](const auto& c) { return c.lock() == e.Doc; });
      edits_[e.Doc->Id()].ranges.clear();
      // The revision is the largest 64-bit value, which stands for no real one, so the next
      // refreshDiagnostics sees a difference and asks again under the new path.
      e.Doc->SetDiagnostics({}, ~std::uint64_t{0});  // what the server says of the new name
      break;
    case EventKind::Saved:
      // The server must have the changed text before it hears of the save, so this does not wait
      // for the pause.
      SendChanges(true);
      if (language_->Knows(path)) {
        language_->DidSave(path, textOf(e.Doc));
      } else {
        language_->DidOpen(path, textOf(e.Doc));
      }
      if (e.Created) language_->FileCreated(path);
      refreshDiagnostics();
      break;
    case EventKind::Closed:
      language_->DidClose(path);
      // The listener goes before its entry: keepEdit looks up with edits_[], so a later edit would
      // otherwise make a new entry for a closed document.
      if (auto it = edits_.find(e.Doc->Id()); it != edits_.end()) {
        e.Doc->Buffer().Unlisten(it->second.listener);
        edits_.erase(it);
      }
      break;
    case EventKind::ProjectFileChanged:
      break;
  }
}

// Runs before each change of an open document is made, while the text it replaces can still
// be measured in the units the server counts.
void LanguageCommands::keepEdit(const workspace::Document& doc, const buffer::Edit& edit) {
  auto& kept = edits_[doc.Id()];
  // Once an edit is missing, later ranges have no known text to apply to, so nothing more is kept
  // until SendChanges sends the whole text.
  if (!kept.complete) return;
  if (edit.Whole || !language_->WantsRanges()) {
    kept.complete = false;
    kept.ranges.clear();
    return;
  }
  const buffer::Buffer& buf = doc.Buffer();
  // Columns count UTF-16 units: after an "a" and one emoji the column is 3, one unit plus two,
  // whatever the length in bytes.
  lsp::Range range{{edit.From.Line, buf.UTF16Column(edit.From)}, {edit.To.Line, buf.UTF16Column(edit.To)}};
  // As the whole text would have it: valid UTF-8, and the buffer's line ends.
  std::string text = unicode::Sanitize(edit.Text());
  // A carriage return goes before each line feed, so the three bytes of "a\nb" become four.
  if (buf.CRLF()) {
    std::string crlf;
    crlf.reserve(text.size());
    for (char c : text) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    text = std::move(crlf);
  }
  // Order matters: the server applies the ranges one after another, each measured in the text left
  // by those before it.
  kept.ranges.push_back({range, std::move(text)});
}

void LanguageCommands::SendChanges(bool force) {
  // Before a request, edits not yet announced (made earlier in the same turn) go too.
  if (force) host_.documents().AnnounceChanges();
  if (changed_.empty()) return;
  // Refresh also comes here for reasons other than typing, so the pause is checked again. The list
  // is left whole for the timer's turn.
  if (!force && std::chrono::steady_clock::now() - lastChange_ < changePause) return;
  std::vector<std::weak_ptr<workspace::Document>> later;
  for (const auto& weak : changed_) {
    auto doc = weak.lock();
    // Documents that are gone or shown in no window drop off the list here, which is also how
    // closed ones leave it.
    if (!doc || doc->Views() == 0) continue;
    auto& kept = edits_[doc->Id()];
    // Complete ranges go even when the session is busy. A whole text goes when forced or when the
    // session is free; otherwise the document is put off with complete still false, so its next
    // edits are not kept either.
    if (kept.complete && !kept.ranges.empty()) {
      // Ranges join what is still queued: they go at once.
      language_->DidChange(doc->Buffer().Path(), std::move(kept.ranges), textOf(doc));
    } else if (!force && language_->Busy()) {
      // A whole text waits until the writer is free, so that a burst costs one copy of it.
      later.push_back(doc);
      continue;
    } else {
      language_->DidChange(doc->Buffer().Path(), textOf(doc));
    }
    kept.ranges.clear();
    kept.complete = true;
  }
  // Those put off are tried again when the emptied queue of document events leads to Refresh.
  changed_ = std::move(later);
}

void LanguageCommands::announce() {
  if (announced_ || !language_->Ready()) return;
  announced_ = true;
  changed_.clear();
  // The server starts from the whole texts; earlier edits are in them.
  for (auto& [id, kept] : edits_) kept = {kept.listener, {}, true};
  for (const auto& doc : host_.documents().All()) {
    if (doc->Views() > 0) language_->DidOpen(doc->Buffer().Path(), textOf(doc));
  }
}

// The order counts: announce clears changed_, so SendChanges does not repeat edits that the
// opening texts already contain.
void LanguageCommands::Refresh() {
  announce();
  SendChanges();
  refreshDiagnostics();
}

void LanguageCommands::refreshDiagnostics() {
  // Read once, before the diagnostics: if newer ones arrive during the loop, the documents carry
  // the older number and are brought up to date next time.
  std::uint64_t revision = language_->DiagnosticsRevision();
  for (const auto& doc : host_.documents().All()) {
    if (doc->DiagnosticsRevision() != revision) doc->SetDiagnostics(language_->Diagnostics(doc->Buffer().Path()), revision);
  }
  for (const auto& w : host_.desktop().Windows()) {
    if (auto* pane = editorPane(host_, *w)) RefreshMarks(*pane);
  }
}

void LanguageCommands::RefreshMarks(EditorPane& pane) {
  const auto& doc = *pane.Doc();
  auto& seen = pane.Diagnostics();
  if (seen.revision == doc.DiagnosticsRevision()) return;
  seen.revision = doc.DiagnosticsRevision();
  seen.firstError.reset();
  editor::Marks marks;
  for (const auto& d : doc.Diagnostics()) {
    auto& level = marks[d.Range.Start.Line];
    // Converted before comparing, since the protocol numbers errors lowest. A warning and an error
    // on one line leave the error, which needs the editor's severities to rise with gravity.
    level = std::max(level, markSeverity(d.Severity));
    if (!seen.firstError && d.Severity == lsp::SeverityError) seen.firstError = d.Message;
  }
  if (marks != pane.View().CurrentMarks()) pane.View().SetMarks(std::move(marks));
}

std::string LanguageCommands::PendingNotice() const {
  auto now = std::chrono::steady_clock::now();
  for (const auto& [kind, w] : waiting_) {
    // The timer in ask is set after since is taken, so when it wakes the loop the delay has
    // passed.
    if (!quiet(kind) && now - w.since >= pendingNoticeDelay) return "LSP: waiting… (Esc gives up)";
  }
  return {};
}

bool LanguageCommands::CancelPending() {
  bool gaveUp = false;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (quiet(it->first)) {
      ++it;
      continue;
    }
    language_->Cancel(it->second.id);
    it = waiting_.erase(it);
    gaveUp = true;
  }
  if (gaveUp) host_.Message("Gave up waiting for the language server");
  return gaveUp;
}

std::shared_ptr<workspace::Document> LanguageCommands::Offering(bool lsp::ServerCapabilities::*offer) const {
  auto doc = host_.activeDocument();
  return doc && !doc->Untitled() && language_->Capabilities().*offer ? doc : nullptr;
}

// The checks run from the most basic obstacle to the last, so the user hears the first that
// applies. With no document or view it returns null without a message.
std::shared_ptr<workspace::Document> LanguageCommands::DocumentFor(bool lsp::ServerCapabilities::*offer,
                                                                  const std::string& notOffered) {
  auto doc = host_.activeDocument();
  if (!doc || !host_.activeView()) return nullptr;
  if (doc->Untitled()) {
    host_.Message("Save the file first: the language server works on files");
  } else if (!language_->Ready()) {
    host_.Message(language_->Status());
  } else if (!(language_->Capabilities().*offer)) {
    host_.Message(notOffered);
  } else {
    return doc;
  }
  return nullptr;
}

void LanguageCommands::Cancel(Ask kind) {
  if (auto it = waiting_.find(kind); it != waiting_.end()) {
    language_->Cancel(it->second.id);
    waiting_.erase(it);
  }
}

Result<void> LanguageCommands::CheckVersion(const std::string& path, int version) {
  auto doc = host_.documents().Find(path);
  if (!doc) return {};
  bool unsent = std::any_of(changed_.begin(), changed_.end(), [&](const auto& c) { return c.lock() == doc; });
  // An unsent change leaves held empty, which equals no version. If the server holds 7 and names 7
  // the check passes, but with a change still in changed_ it fails.
  std::optional<int> held = unsent ? std::nullopt : language_->SentVersion(doc->Buffer().Path());
  if (held == version) return {};
  return Fail(Error(fmt::format("{} has changed since the language server looked at it", BaseName(path))));
}

Result<workspace::Applied> LanguageCommands::ApplyServerEdit(const lsp::WorkspaceEdit& edit) {
  auto converted = FromServer(edit, [this](const std::string& path, int version) { return CheckVersion(path, version); });
  if (!converted) return Fail(converted.error());
  return workspace::Apply(host_.documents(), *converted);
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
  // The callback keeps its own copy of the diagnostics, so the chosen row still matches its entry
  // if the server reports anew while the dialog is open.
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
  // The type needs app:: because this method's own name hides it here.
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
  // fmt::join keeps only iterators, so the joining must end in the statement that holds the
  // temporary vector. The "{}" keeps braces in a path or status from being read as a format.
  host_.ShowMessage("Language server", fmt::format("{}", fmt::join(Report(), "\n")));
}

}  // namespace zg::app
