/*
 * Runs a search over the project's files and makes the replacements it proposes. Starting one
 * checks the pattern, gathers the text of unsaved documents, puts a new pane in the old one's
 * place and lets the search run. The search signals through a callback that only posts to the
 * host's loop, where the pane pulls new files into its view and, at the end, sorts them. The view
 * reports what the user chose: a match to open, or the checked replacements, which are confirmed
 * first and then applied file by file.
 */
#include "app/search_results.hpp"

#include <fmt/format.h>

#include "app/plural.hpp"
#include "ui/standard_dialogs.hpp"
#include "workspace/workspace_edit.hpp"

namespace zg::app {

namespace {

std::string matches(std::uint64_t n) { return plural(n, "match", "matches"); }

// Where the replacing left files alone, for the message after it.
constexpr std::size_t maxNamed = 8;

}  // namespace

// The view's callbacks hold a bare this: shared_from_this does not work yet in a constructor, and
// an owning pointer would make a cycle of pane, view and callback.
ResultsPane::ResultsPane(Host& host, std::shared_ptr<ResultsView> view, search::FileQuery query)
    : Pane(view), host_(host), view_(std::move(view)), query_(std::move(query)) {
  view_->OnOpen = [this](int file, int hit) { open(file, hit); };
  view_->OnApply = [this] { apply(); };
}

void ResultsPane::Start(std::unordered_map<std::string, search::Unsaved> unsaved) {
  std::weak_ptr<ResultsPane> weak = shared_from_this();
  Host* host = &host_;
  // The callback holds the host and a weak pointer, not this, and touches the pane only in the
  // posted step: if the pane is gone by then, the lock fails and the late signal does nothing.
  search_ = std::make_unique<search::FileSearch>(host_.projectDir(), query_, std::move(unsaved), [host, weak] {
    host->post([weak] {
      if (auto pane = weak.lock()) pane->pull();
    });
  });
}

std::string ResultsPane::Title() const {
  std::string title = fmt::format("{} {}: {} in {}", view_->Replacing() ? "Replace" : "Search", Quote(query_.Find.Text),
                                  matches(counts_.Matches), plural(static_cast<int>(counts_.FilesMatched), "file"));
  // With 5 matches found and 3 listed this adds ", the first 3 listed".
  if (counts_.Matches > counts_.Listed) title += fmt::format(", the first {} listed", counts_.Listed);
  if (Searching()) title += ", searching…";
  return title;
}

void ResultsPane::pull() {
  if (!search_ || done_) return;
  search::Progress p = search_->Take();
  // The files are moved out before p is copied into counts_, so counts_ keeps the numbers without
  // a second copy of the hits.
  view_->Add(std::move(p.Files));
  counts_ = p;
  if (p.Done) {
    done_ = true;
    view_->Sort();
  }
  Retitle();
}

void ResultsPane::Close() {
  if (search_) search_->Cancel();
  pull();
}

bool ResultsPane::TakesKey(const KeyEvent& key) const { return key.Is(Key::Esc) && Searching(); }

bool ResultsPane::HandleKey(const KeyEvent& key) {
  if (key.Is(Key::Esc) && Searching()) {
    // done_ is left to pull: the pane counts as searching until the search itself reports its end.
    search_->Cancel();
    return true;
  }
  return Pane::HandleKey(key);
}

bool ResultsPane::Step(int step) {
  if (!view_->StepHit(step)) return false;
  auto [file, hit] = view_->SelectedHit();
  open(file, hit);
  return true;
}

void ResultsPane::open(int file, int hit) {
  const search::FileHits& hits = view_->Files()[static_cast<std::size_t>(file)].hits;
  const search::Hit& h = hits.Hits[static_cast<std::size_t>(hit)];
  GoTo(host_, {hits.Path, {{h.Line, h.Col}, {h.Line, h.EndCol}}});
}

bool ResultsPane::changedSince(const search::FileHits& hits) const {
  auto doc = host_.documents().Find(hits.Path);
  // A version means the document's unsaved text was searched: the hits hold only for that
  // document, still open and at that very version.
  if (hits.Version) return !doc || doc->Version() != *hits.Version;
  // The file was searched on disk: its document's unsaved text is another text.
  if (doc && doc->Modified()) return true;
  return StampOf(hits.Path) != hits.Stamp;
}

void ResultsPane::apply() {
  if (Searching()) {
    host_.Message("Still searching: wait for the search to end, or press Esc to stop it");
    return;
  }
  std::uint64_t checked = 0;
  int files = 0;
  for (const auto& f : view_->Files()) {
    auto n = static_cast<std::uint64_t>(std::count(f.checked.begin(), f.checked.end(), 1));
    checked += n;
    files += n > 0;
  }
  if (checked == 0) {
    host_.Message("No replacement is checked");
    return;
  }
  auto dialog = ui::NewConfirmDialog("Replace in files",
                                     fmt::format("Replace {} in {}?", matches(checked), plural(files, "file")),
                                     host_.screenRect());
  // The answer comes later, so the pane is locked again then, and applyChecked reads the checks
  // afresh.
  std::weak_ptr<ResultsPane> weak = shared_from_this();
  host_.pushModal(dialog, [weak](ui::Result r) {
    auto pane = weak.lock();
    if (pane && r == ui::ResultOK) pane->applyChecked();
  });
}

void ResultsPane::applyChecked() {
  std::uint64_t replaced = 0;
  int files = 0;
  std::vector<std::string> skipped, failed;
  for (auto& f : view_->Files()) {
    workspace::FileEdit edit{f.hits.Path, {}};
    for (std::size_t i = 0; i < f.hits.Hits.size(); ++i) {
      if (!f.checked[i]) continue;
      const search::Hit& h = f.hits.Hits[i];
      // Positions are those of the text as searched, so a file's edits are gathered and handed
      // over together instead of shifting one another.
      edit.Edits.push_back({{{h.Line, h.Col}, {h.Line, h.EndCol}}, h.Replacement});
    }
    if (edit.Edits.empty()) continue;
    if (changedSince(f.hits)) {
      f.note = "changed since the search, left alone";
      skipped.push_back(f.hits.Relative);
      continue;
    }
    // One file at a time, so that one that cannot be written leaves the others to be done.
    auto applied = workspace::Apply(host_.documents(), {{edit}, workspace::Columns::Runes});
    if (!applied) {
      f.note = "not replaced: " + applied.error().Message();
      failed.push_back(f.hits.Relative + ": " + applied.error().Message());
      continue;
    }
    f.note = "replaced " + matches(edit.Edits.size());
    // Unchecked so that applying again does not replace them twice; files skipped or failed keep
    // their checks.
    std::fill(f.checked.begin(), f.checked.end(), 0);
    replaced += edit.Edits.size();
    ++files;
  }
  view_->Changed();
  std::string said = fmt::format("Replaced {} in {}", matches(replaced), plural(files, "file"));
  if (skipped.empty() && failed.empty()) {
    host_.Message(said);
    return;
  }
  auto list = [](const std::vector<std::string>& names) {
    std::string text;
    // Ten names give the first eight and "… and 2 more".
    for (std::size_t i = 0; i < names.size() && i < maxNamed; ++i) text += "\n" + names[i];
    if (names.size() > maxNamed) text += fmt::format("\n… and {} more", names.size() - maxNamed);
    return text;
  };
  if (!skipped.empty()) said += ".\n\nChanged since the search, left alone:" + list(skipped);
  if (!failed.empty()) said += fmt::format(".\n\nNot replaced:{}", list(failed));
  host_.ShowMessage("Replace in files", said);
}

void SearchResults::FindInFiles(bool replace) {
  auto dialog = ui::NewFilesDialog(last_, replace, host_.screenRect());
  host_.pushModal(dialog, [this, dialog](ui::Result r) {
    if (r != ui::ResultOK) return;
    // Stored before the search starts, so a pattern that fails to compile is still there to
    // correct in the next dialog.
    last_ = {dialog->Needle(), dialog->Replacement(), dialog->Files(), dialog->Options()};
    Start(last_, dialog->Replacing());
  });
}

void SearchResults::Start(const ui::FilesDialog::Fields& fields, bool replacing) {
  if (fields.text.empty()) return;
  search::FileQuery query{{fields.text, fields.options.MatchCase, fields.options.WholeWords, fields.options.Regex},
                          fields.files,
                          replacing ? std::optional(fields.replacement) : std::nullopt};
  // Compiled here only to test the pattern: returning before the old pane is touched leaves its
  // results in place.
  if (auto m = search::Matcher::Compile(query.Find); !m) {
    host_.Message(m.error().Message());
    return;
  }
  // Open documents with unsaved changes are searched as they are; the others as their files.
  std::unordered_map<std::string, search::Unsaved> unsaved;
  for (const auto& doc : host_.documents().All()) {
    if (!doc->Untitled() && doc->Modified()) unsaved[doc->Path()] = {doc->Buffer().Text(), doc->Version()};
  }
  std::optional<ui::Rect> bounds;
  if (auto old = pane_.lock()) {
    if (auto w = old->Window()) {
      // Read before the window is removed, so that the new window takes the same place.
      bounds = w->Bounds();
      old->Close();
      host_.removeWindow(w);
    }
  }
  auto pane = std::make_shared<ResultsPane>(host_, std::make_shared<ResultsView>(replacing), std::move(query));
  pane->Start(std::move(unsaved));
  auto window = host_.addWindow(pane);
  if (bounds) window->SetBounds(*bounds);
  pane_ = pane;
  places_.SetLatest(pane);
}

}  // namespace zg::app
