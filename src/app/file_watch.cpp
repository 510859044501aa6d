// Files changed on disk by other programs: reloaded when the window has no unsaved changes,
// otherwise the user's text is kept and the status line says so.

#include <set>

#include "app/app.hpp"
#include "syntax/registry.hpp"

namespace zg::app {

void App::stampFile(const std::string& path) {
  if (path.empty()) return;
  fileStamps_[CanonicalPath(path)] = StampOf(path);
}

void App::reloadChangedFiles() {
  std::set<std::string> open;
  auto windows = desktop_->Windows();
  for (const auto& w : windows) {
    auto* v = editorView(*w);
    if (!v || v->Buffer().Path().empty()) continue;
    const std::string& path = v->Buffer().Path();
    std::string canonical = CanonicalPath(path);
    open.insert(canonical);
    FileStamp current = StampOf(path);
    auto it = fileStamps_.find(canonical);
    bool changed = it != fileStamps_.end() && it->second != current;
    fileStamps_[canonical] = current;
    if (!changed) continue;
    std::string name = BaseName(path);
    if (v->Buffer().Modified()) {
      Message(name + " changed on disk; your unsaved changes are kept");
    } else if (reloadFromDisk(*w, *v)) {
      Message("Reloaded " + name);
    }
  }
  std::erase_if(fileStamps_, [&](const auto& entry) { return !open.contains(entry.first); });
  std::lock_guard lock(fileWatch_.mu);
  fileWatch_.stamps = fileStamps_;
}

bool App::reloadFromDisk(ui::Window& window, editor::View& view) {
  auto reloaded = view.Buffer().Reload();
  stampFile(view.Buffer().Path());
  if (!reloaded || !*reloaded) return false;
  if (syntax::LanguageOf(view.Buffer().Path(), view.Buffer().Line(0)) != view.Language()) {
    view.RefreshSyntax();
  }
  window.SetTitle(windowTitle(view.Buffer()));
  language_->DidChange(view.Buffer().Path(), textOf(view));
  return true;
}

std::unique_ptr<Ticker> App::watchFiles() {
  return std::make_unique<Ticker>(fileWatchInterval_, [this] {
    bool changed = false;
    {
      std::lock_guard lock(fileWatch_.mu);
      for (const auto& [path, stamp] : fileWatch_.stamps) {
        if (StampOf(path) != stamp) {
          changed = true;
          break;
        }
      }
    }
    if (changed) wake();
  });
}

}  // namespace zg::app
