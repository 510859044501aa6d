// Editor windows: making them for documents, finding them, and following what happens to the
// documents they show.

#include <sys/stat.h>
#include <sys/statvfs.h>

#include "app/app.hpp"
#include "app/file_loading.hpp"
#include "app/plural.hpp"
#include "syntax/registry.hpp"

namespace zg::app {

namespace {

// Whether the user may not write the file: no write bit for its owner (as root nothing else
// would stop the write), or a file system mounted read-only.
bool notWritable(const std::string& path) {
  struct stat st {};
  // A file that cannot be examined is not called read-only here; opening or saving it reports its
  // own error.
  if (::stat(path.c_str(), &st) != 0) return false;
  if ((st.st_mode & S_IWUSR) == 0) return true;
  struct statvfs fs {};
  return ::statvfs(path.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
}

bool inside(const std::string& root, const std::string& path) {
  std::string r = CanonicalPath(root);
  // The slash keeps a neighbour out: with root /p, /p/a is inside and /pq/a is not. A root of /
  // already ends in one. Only the root is made canonical here, so the path must come in that form.
  return path == r || path.starts_with(r == "/" ? r : r + "/");
}

}  // namespace

editor::View* App::activeView() const {
  auto w = desktop_->Active();
  auto* pane = w ? editorPane(*w) : nullptr;
  return pane ? &pane->View() : nullptr;
}

std::shared_ptr<workspace::Document> App::activeDocument() const {
  auto w = desktop_->Active();
  auto* pane = w ? editorPane(*w) : nullptr;
  return pane ? pane->Doc() : nullptr;
}

void App::withView(const std::function<void(editor::View&)>& operation) {
  if (auto* v = activeView()) operation(*v);
}

// Looks up the document first and then a window that shows it, so different spellings of a path
// are left to the document store. Null means no document or no window on it.
std::shared_ptr<ui::Window> App::windowFor(const std::string& path) const {
  auto doc = documents_->Find(path);
  if (!doc) return nullptr;
  for (const auto& w : desktop_->Windows()) {
    auto* pane = editorPane(*w);
    if (pane && pane->Doc() == doc) return w;
  }
  return nullptr;
}

std::vector<EditorPane*> App::panesOf(const workspace::Document& doc) const {
  std::vector<EditorPane*> panes;
  for (const auto& w : desktop_->Windows()) {
    if (auto* pane = editorPane(*w); pane && pane->Doc().get() == &doc) panes.push_back(pane);
  }
  return panes;
}

// A window already on the file is focused, a document already held gets a window, and anything
// else is read from disk. Null means either that it failed or that the file is still loading, so
// callers must allow for both.
editor::View* App::Open(const std::string& path, OpenedBy by) {
  if (path.empty()) return nullptr;
  if (auto w = windowFor(path)) {
    desktop_->Focus(w);
    return &editorPane(*w)->View();
  }
  if (!documents_->Find(path) && LoadsInBackground(path)) {
    // The callback runs after Open has returned, so path and by are copied into it.
    LoadInBackground(*this, path, [this, path, by](buffer::Buffer read) {
      // Opened some other way meanwhile: that window comes up.
      if (windowFor(path)) {
        // This call cannot start another load: a window exists now, so it ends in the focusing
        // branch at the top.
        Open(path, by);
      } else {
        showDocument(documents_->Adopt(std::move(read)), by);
      }
    });
    return nullptr;
  }
  auto opened = documents_->Open(path);
  if (!opened) {
    ShowMessage("Cannot open", opened.error().Message());
    return nullptr;
  }
  return showDocument(*opened, by);
}

editor::View* App::showDocument(const std::shared_ptr<workspace::Document>& doc, OpenedBy by) {
  // Decided only while no window shows the document, so one that is already open keeps the state
  // it has, however it is opened again.
  if (!doc->ReadOnly() && doc->Views() == 0) {
    if (notWritable(doc->Path())) {
      doc->SetReadOnly(workspace::ReadOnlyReason::NotWritable);
    } else if (by == OpenedBy::Navigation && !inside(projectDir_, doc->Path())) {
      doc->SetReadOnly(workspace::ReadOnlyReason::OutsideProject);
    }
  }
  auto w = openDocument(doc);
  if (doc->Buffer().MixedLineEnds()) {
    Message(BaseName(doc->Buffer().Path()) + ": line ends are mixed and will be saved as CR LF throughout");
  }
  return &editorPane(*w)->View();
}

// Makes a new window each time, even for a document already shown. The view works on the
// document's shared buffer, so an edit in one window appears in the others.
std::shared_ptr<ui::Window> App::openDocument(std::shared_ptr<workspace::Document> doc, bool focus) {
  auto view = std::make_shared<editor::View>(doc->SharedBuffer(), clipboard_);
  auto pane = std::make_shared<EditorPane>(doc, view);
  auto window = addWindow(pane, focus);
  view->OnCompletionRequest = [this] { completion_.Request(); };
  // The pane holds the document, so the bare pointer stays good as long as the pane does.
  view->OnGutterClick = [this, d = doc.get()](int line) { debugging_.GutterClick(*d, line); };
  documents_->Attach(doc);
  language_.RefreshMarks(*pane);
  return window;
}

void App::NewWindowOnFile() {
  auto w = desktop_->Active();
  auto* pane = w ? editorPane(*w) : nullptr;
  if (!pane) return;
  // Read before openDocument, which makes the new window the active one. The old window stays on
  // the desktop, so its pane can still be asked for its top line afterwards.
  buffer::Position at = pane->View().Cursor();
  auto window = openDocument(pane->Doc());
  auto& view = editorPane(*window)->View();
  view.Buffer().SetCursor(at);
  view.ScrollTo(pane->View().Top());
  view.EnsureCursorVisible();
}

// An event without a document is about a project file and goes elsewhere. The others do their own
// work by kind and then retitle each pane on the document, since name, modified mark and read-only
// state all show in the title.
void App::followDocument(const workspace::Event& e) {
  using workspace::EventKind;
  if (!e.Doc) {
    followProjectFile(e.File);
    return;
  }
  auto panes = panesOf(*e.Doc);
  switch (e.Kind) {
    case EventKind::Opened:
      if (!e.Doc->Untitled()) fileWatch_.Stamp(e.Doc->Path());
      break;
    case EventKind::Changed:
      // FirstReadOnlyWarning comes last, so it is asked only when there is something to warn
      // about, and typing on does not repeat the message.
      if (e.Doc->ReadOnly() && e.Doc->Modified() && e.Doc->FirstReadOnlyWarning()) {
        Message(BaseName(e.Doc->Buffer().Path()) + " is read-only: File ▸ Save asks before writing it");
      }
      break;
    case EventKind::Renamed:
      // A new name may mean another language; the same language keeps its colours.
      for (auto* p : panes) {
        const auto& buf = e.Doc->Buffer();
        if (syntax::LanguageOf(buf.Path(), buf.Line(0)) != p->View().Language()) p->View().RefreshSyntax();
      }
      break;
    case EventKind::Saved:
      // Notes the file as it is after the editor's own save, so that reloadChangedFiles does not
      // take it for a change from outside.
      fileWatch_.Stamp(e.Doc->Path());
      if (auto kind = project_->KindOf(e.Doc->Path())) reloadProjectFile(*kind);
      tree_.Refresh();
      break;
    case EventKind::Closed:
    case EventKind::ProjectFileChanged:
      break;
  }
  for (auto* p : panes) p->Retitle();
}

// True only when Reload succeeded and reported a change; an error and an unchanged file both give
// false. The file is stamped in either case.
bool App::reloadFromDisk(const std::shared_ptr<workspace::Document>& doc) {
  auto reloaded = doc->Buffer().Reload();
  fileWatch_.Stamp(doc->Path());
  if (!reloaded || !*reloaded) return false;
  for (auto* p : panesOf(*doc)) {
    const auto& buf = doc->Buffer();
    if (syntax::LanguageOf(buf.Path(), buf.Line(0)) != p->View().Language()) p->View().RefreshSyntax();
    p->Retitle();
  }
  return true;
}

void App::reloadChangedFiles() {
  std::vector<std::string> paths = project_->WatchedPaths();
  // Project files come first in the one list. With 2 of them and 3 open files, indexes 0 and 1 are
  // the project's, and the loop below stops there.
  std::size_t projectFiles = paths.size();
  auto docs = documents_->All();
  for (const auto& d : docs) {
    if (!d->Untitled()) paths.push_back(d->Path());
  }
  auto changed = fileWatch_.Changed(paths);
  auto isChanged = [&](const std::string& p) { return std::find(changed.begin(), changed.end(), p) != changed.end(); };
  for (std::size_t i = 0; i < projectFiles; ++i) {
    if (!isChanged(paths[i])) continue;
    if (auto kind = project_->KindOf(paths[i])) reloadProjectFile(*kind);
  }
  for (const auto& d : docs) {
    if (d->Untitled() || !isChanged(d->Path())) continue;
    std::string name = BaseName(d->Buffer().Path());
    // Unsaved changes win over the disk: the user is told and the buffer is left as it is.
    if (d->Modified()) {
      Message(name + " changed on disk; your unsaved changes are kept");
    } else if (reloadFromDisk(d)) {
      Message("Reloaded " + name);
    }
  }
}

// Tries each unmodified document with a file without asking fileWatch_ first, and counts only
// those whose text really changed. Modified ones are counted as skipped, whether or not a tool
// touched them.
void App::reloadAfterTools() {
  int reloaded = 0, skipped = 0;
  for (const auto& d : documents_->All()) {
    if (d->Untitled()) continue;
    if (d->Modified()) {
      ++skipped;
    } else if (reloadFromDisk(d)) {
      ++reloaded;
    }
  }
  tree_.Refresh();
  if (skipped == 0 && reloaded == 0) return;
  if (skipped == 0) {
    Message("Reloaded " + plural(reloaded, "file"));
  } else {
    // With files skipped and none reloaded the message starts with "Command finished", so it does
    // not claim a reload.
    Message((reloaded ? "Reloaded " + plural(reloaded, "file") : std::string("Command finished")) + "; " +
            plural(skipped, "file") + " with unsaved changes left alone");
  }
}

void App::ToggleLineNumbers() {
  withView([](editor::View& v) { v.SetLineNumbers(!v.LineNumbers()); });
}

}  // namespace zg::app
