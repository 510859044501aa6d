// Editor windows: making them for buffers, finding them by path, and what follows every
// change of their text.

#include "app/app.hpp"
#include "app/plural.hpp"
#include "syntax/registry.hpp"

namespace zg::app {

// Null when no window is active or the active one holds no editor, so callers must check or go
// through withView.
editor::View* App::activeView() const {
  auto w = desktop_->Active();
  auto* pane = w ? editorPane(*w) : nullptr;
  return pane ? &pane->View() : nullptr;
}

void App::withView(const std::function<void(editor::View&)>& operation) {
  if (auto* v = activeView()) operation(*v);
}

// Compares canonical paths, so a file opened through a symbolic link finds the window that already
// has it. Untitled buffers have no path and are passed over.
std::shared_ptr<ui::Window> App::windowFor(const std::string& path) const {
  std::string wanted = CanonicalPath(path);
  for (const auto& w : desktop_->Windows()) {
    auto* pane = editorPane(*w);
    if (pane && !pane->View().Buffer().Path().empty() && CanonicalPath(pane->View().Buffer().Path()) == wanted) {
      return w;
    }
  }
  return nullptr;
}

// Compares by AbsolutePath where windowFor uses CanonicalPath, so the two may differ for one file
// reached under two names.
editor::View* App::viewFor(const std::string& path) const {
  std::string wanted = AbsolutePath(path);
  for (const auto& w : desktop_->Windows()) {
    auto* pane = editorPane(*w);
    if (pane && !pane->View().Buffer().Path().empty() && AbsolutePath(pane->View().Buffer().Path()) == wanted) {
      return &pane->View();
    }
  }
  return nullptr;
}

std::shared_ptr<ui::Window> App::openBuffer(buffer::Buffer buffer) {
  auto view = editor::View::NewView(std::move(buffer), clipboard_);
  auto pane = std::make_shared<EditorPane>(view);
  auto window = addWindow(pane);
  // The pane owns the view and the view owns this callback; a shared pointer here would close a
  // circle and keep both alive for good.
  std::weak_ptr<EditorPane> weak = pane;
  view->OnChange = [this, weak] {
    if (auto p = weak.lock()) viewChanged(*p);
  };
  view->OnCompletionRequest = [this] { completion_.Request(); };
  // Records the file's state at opening, against which reloadChangedFiles later looks for outside
  // changes.
  if (const auto& path = view->Buffer().Path(); !path.empty()) fileWatch_.Stamp(CanonicalPath(path));
  language_.Opened(*pane);
  return window;
}

// Follows every edit through OnChange: the title may gain its mark, the completion box narrows to
// the new word, and autosave starts its wait afresh.
void App::viewChanged(EditorPane& pane) {
  pane.Retitle();
  // Sent to the server once a turn at most, however many keys a turn handled.
  language_.Changed(pane);
  completion_.RefreshPrefix();
  autosave_.NoteEdit();
}

// Runs the same steps as OnChange for the pane that holds this view, found by address; a view in
// no window changes nothing.
void App::textReplaced(editor::View& view) {
  for (const auto& w : desktop_->Windows()) {
    if (auto* pane = editorPane(*w); pane && &pane->View() == &view) viewChanged(*pane);
  }
}

bool App::reloadFromDisk(EditorPane& pane) {
  editor::View& view = pane.View();
  auto reloaded = view.Buffer().Reload();
  // Stamped before the result is looked at, so a file that fails to reload or has the same text is
  // not taken for changed again next time.
  fileWatch_.Stamp(CanonicalPath(view.Buffer().Path()));
  // False covers both a failed reload and one that altered nothing; callers then show no message.
  if (!reloaded || !*reloaded) return false;
  // The language can depend on the first line as well as the path, so new text under the same name
  // may need other colours.
  if (syntax::LanguageOf(view.Buffer().Path(), view.Buffer().Line(0)) != view.Language()) view.RefreshSyntax();
  pane.Retitle();
  language_.Changed(pane);
  return true;
}

void App::reloadChangedFiles() {
  // The tools file goes in first, so paths.front() below is that file even when no editor is open.
  std::vector<std::string> paths{tools::Path(projectDir_, profile_)};
  for (const auto& w : desktop_->Windows()) {
    auto* pane = editorPane(*w);
    if (pane && !pane->View().Buffer().Path().empty()) paths.push_back(CanonicalPath(pane->View().Buffer().Path()));
  }
  // Asked once for all paths together. Modified buffers are not stamped here, so it is this call
  // that keeps their warning from coming back for the same change.
  auto changed = fileWatch_.Changed(paths);
  auto isChanged = [&](const std::string& p) { return std::find(changed.begin(), changed.end(), p) != changed.end(); };
  if (isChanged(paths.front())) refreshToolMenus();
  // A copy of the list, so the loop does not depend on the desktop's own while panes reload.
  auto windows = desktop_->Windows();
  for (const auto& w : windows) {
    auto* pane = editorPane(*w);
    if (!pane || pane->View().Buffer().Path().empty()) continue;
    const std::string& path = pane->View().Buffer().Path();
    if (!isChanged(CanonicalPath(path))) continue;
    std::string name = BaseName(path);
    if (pane->View().Buffer().Modified()) {
      Message(name + " changed on disk; your unsaved changes are kept");
    } else if (reloadFromDisk(*pane)) {
      Message("Reloaded " + name);
    }
  }
}

// Tries every named, unmodified buffer without asking fileWatch_ first. Modified ones count as
// skipped whether or not the command touched their files.
void App::reloadAfterTools() {
  int reloaded = 0, skipped = 0;
  auto windows = desktop_->Windows();
  for (const auto& w : windows) {
    auto* pane = editorPane(*w);
    if (!pane || pane->View().Buffer().Path().empty()) continue;
    if (pane->View().Buffer().Modified()) {
      ++skipped;
    } else if (reloadFromDisk(*pane)) {
      ++reloaded;
    }
  }
  tree_.Refresh();
  // With nothing to tell, the message already on the status line stays.
  if (skipped == 0 && reloaded == 0) return;
  if (skipped == 0) {
    Message("Reloaded " + plural(reloaded, "file"));
  } else {
    // With none reloaded and one skipped, the text begins with "Command finished" in place of a
    // count of reloaded files.
    Message((reloaded ? "Reloaded " + plural(reloaded, "file") : std::string("Command finished")) + "; " +
            plural(skipped, "file") + " with unsaved changes left alone");
  }
}

void App::ToggleLineNumbers() {
  withView([](editor::View& v) { v.SetLineNumbers(!v.LineNumbers()); });
}

}  // namespace zg::app
