// New, open, save, save as, close and exit, with the questions that keep unsaved text safe,
// and autosave's quiet writes.

#include <fmt/format.h>

#include "app/app.hpp"
#include "app/file_loading.hpp"
#include "syntax/registry.hpp"
#include "ui/file_dialog.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

namespace {

// The folder the file dialogs start in: the active file's.
std::string dialogStart(const editor::View* view) { return view ? view->Buffer().Path() : std::string(); }

}  // namespace

void App::NewFile() { openBuffer(buffer::Buffer()); }

void App::OpenFile() {
  auto dialog = ui::NewFileDialog("Open", dialogStart(activeView()), screenRect());
  pushModal(dialog, [this, dialog](ui::Result r) {
    if (r == ui::ResultOK) Open(dialog->Path());
  });
}

void App::Open(const std::string& path) {
  if (path.empty()) return;
  if (auto w = windowFor(path)) {
    desktop_->Focus(w);
    return;
  }
  LoadFile(*this, path);
}

void App::SaveFile(std::function<void()> afterSaved) {
  auto w = desktop_->Active();
  auto* pane = w ? editorPane(*w) : nullptr;
  if (!pane) return;
  if (pane->View().Buffer().Path().empty()) {
    SaveFileAs(std::move(afterSaved));
    return;
  }
  if (save(*pane, pane->View().Buffer().Path()) && afterSaved) afterSaved();
}

void App::SaveFileAs(std::function<void()> afterSaved) {
  auto window = desktop_->Active();
  if (!window || !editorPane(*window)) return;
  auto dialog = ui::NewFileDialog("Save as", dialogStart(activeView()), screenRect());
  std::weak_ptr<ui::Window> weak = window;
  pushModal(dialog, [this, dialog, weak, afterSaved = std::move(afterSaved)](ui::Result r) {
    auto w = weak.lock();
    if (r != ui::ResultOK || !w) return;
    auto* pane = editorPane(*w);
    if (pane && save(*pane, dialog->Path()) && afterSaved) afterSaved();
  });
}

void App::CloseFile() {
  if (auto w = desktop_->Active()) closeWindow(w);
}

bool App::save(EditorPane& pane, const std::string& path) {
  if (path.empty()) return false;
  std::string previous = pane.View().Buffer().Path();
  bool created = !Exists(path);
  if (auto r = pane.View().Buffer().SaveAs(path); !r) {
    ShowMessage("Cannot save", r.error().Message());
    return false;
  }
  afterSave(pane, previous, created);
  return true;
}

void App::afterSave(EditorPane& pane, const std::string& previousPath, bool created) {
  editor::View& view = pane.View();
  const std::string& path = view.Buffer().Path();
  fileWatch_.Stamp(CanonicalPath(path));
  // A new name may mean another language; the same language keeps its colours.
  if (syntax::LanguageOf(path, view.Buffer().Line(0)) != view.Language()) view.RefreshSyntax();
  pane.Retitle();
  language_.Saved(pane, previousPath, created);
  tree_.Refresh();
  Message("Saved " + BaseName(path));
  reapplySettings(path);
}

bool App::writeQuietly(EditorPane& pane) {
  std::string path = pane.View().Buffer().Path();
  bool created = !Exists(path);
  if (auto r = pane.View().Buffer().SaveAs(path); !r) {
    Message("Cannot save " + BaseName(path) + ": " + r.error().Message());
    return false;
  }
  afterSave(pane, path, created);
  return true;
}

void App::saveDueDocuments() {
  auto windows = desktop_->Windows();
  for (const auto& w : windows) {
    auto* pane = editorPane(*w);
    if (pane && pane->View().Buffer().Modified() && !pane->View().Buffer().Path().empty()) writeQuietly(*pane);
  }
}

bool App::savedByAutosave(const ui::Window& window) {
  if (!autosave_.Enabled()) return false;
  auto* pane = editorPane(window);
  if (!pane || !pane->View().Buffer().Modified() || pane->View().Buffer().Path().empty()) return false;
  return writeQuietly(*pane);
}

void App::discard(const std::shared_ptr<ui::Window>& window) {
  if (auto* pane = paneOf(*window)) {
    pane->Close();
    if (auto* editor = editorPane(*window)) language_.Closed(*editor);
  }
  removeWindow(window);
}

void App::askBeforeClosing(const std::shared_ptr<ui::Window>& window, const std::string& title,
                           std::function<void()> onClosed) {
  auto dialog = ui::NewConfirmDialog(
      title, fmt::format("{} has unsaved changes. Save them?", window->Title()), screenRect());
  std::weak_ptr<ui::Window> weak = window;
  pushModal(dialog, [this, weak, onClosed](ui::Result r) {
    auto w = weak.lock();
    if (!w) return;
    if (r == ui::ResultNo) {
      discard(w);
      onClosed();
      return;
    }
    if (r != ui::ResultOK) return;
    desktop_->Focus(w);
    // A save through the Save-as dialog finishes the close once it has written the file.
    auto finish = [this, weak, onClosed] {
      auto w = weak.lock();
      if (!w) return;
      auto* pane = editorPane(*w);
      if (pane && pane->View().Buffer().Modified()) return;
      discard(w);
      onClosed();
    };
    auto* pane = editorPane(*w);
    bool viaDialog = pane && pane->View().Buffer().Path().empty();
    SaveFile(viaDialog ? std::function<void()>(finish) : std::function<void()>());
    if (!viaDialog) finish();
  });
}

void App::closeWindow(const std::shared_ptr<ui::Window>& window) {
  auto* pane = editorPane(*window);
  if (!pane || !pane->View().Buffer().Modified() || savedByAutosave(*window)) {
    discard(window);
    return;
  }
  askBeforeClosing(window, "Close", [] {});
}

void App::Quit() {
  auto windows = desktop_->Windows();
  for (const auto& w : windows) {
    auto* pane = editorPane(*w);
    if (!pane || !pane->View().Buffer().Modified() || savedByAutosave(*w)) continue;
    askBeforeClosing(w, "Exit", [this] { Quit(); });
    return;
  }
  // Terminals and agents stop; their windows stay until the application goes.
  for (const auto& w : desktop_->Windows()) {
    if (auto* pane = paneOf(*w)) pane->Close();
  }
  autosave_.Cancel();
  quitting_ = true;
}

}  // namespace zg::app
