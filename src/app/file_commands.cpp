// New, open, save, save as, close and exit, with the questions that keep unsaved text safe.

#include <fmt/format.h>

#include "app/app.hpp"
#include "syntax/registry.hpp"
#include "ui/file_dialog.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

void App::NewFile() { openBuffer(buffer::Buffer()); }

void App::OpenFile() {
  auto dialog = ui::NewFileDialog("Open", currentDirectory(), screenRect());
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
  auto opened = buffer::Buffer::Open(path);
  if (!opened) {
    ShowMessage("Cannot open", opened.error().Message());
    return;
  }
  openBuffer(std::move(*opened));
}

void App::SaveFile(std::function<void()> afterSaved) {
  auto* v = activeView();
  if (!v) return;
  if (v->Buffer().Path().empty()) {
    SaveFileAs(std::move(afterSaved));
    return;
  }
  if (save(*v, v->Buffer().Path()) && afterSaved) afterSaved();
}

void App::SaveFileAs(std::function<void()> afterSaved) {
  auto window = desktop_->Active();
  if (!window || !editorView(*window)) return;
  auto dialog = ui::NewFileDialog("Save as", currentDirectory(), screenRect());
  std::weak_ptr<ui::Window> weak = window;
  pushModal(dialog, [this, dialog, weak, afterSaved = std::move(afterSaved)](ui::Result r) {
    auto w = weak.lock();
    if (r != ui::ResultOK || !w) return;
    auto* v = editorView(*w);
    if (v && save(*v, dialog->Path()) && afterSaved) afterSaved();
  });
}

void App::CloseFile() {
  if (auto w = desktop_->Active()) closeWindow(w);
}

bool App::save(editor::View& view, const std::string& path) {
  if (path.empty()) return false;
  std::string previous = view.Buffer().Path();
  bool created = !Exists(path);
  if (auto r = view.Buffer().SaveAs(path); !r) {
    ShowMessage("Cannot save", r.error().Message());
    return false;
  }
  if (!previous.empty() && CanonicalPath(previous) != CanonicalPath(path)) {
    sendDocumentChanges();
    language_->DidClose(previous);
  }
  afterSave(view, path, created);
  return true;
}

void App::afterSave(editor::View& view, const std::string& path, bool created) {
  stampFile(path);
  // A new name may mean another language; the same language keeps its colours.
  if (syntax::LanguageOf(path, view.Buffer().Line(0)) != view.Language()) view.RefreshSyntax();
  for (const auto& w : desktop_->Windows()) {
    if (editorView(*w) == &view) w->SetTitle(windowTitle(view.Buffer()));
  }
  sendDocumentChanges();
  if (language_->Knows(path)) {
    language_->DidSave(path, textOf(view));
  } else {
    language_->DidOpen(path, textOf(view));
  }
  if (created) language_->FileCreated(path);
  if (treeView_) treeView_->Refresh();
  Message("Saved " + BaseName(path));
  reapplySettings(path);
}

void App::discard(const std::shared_ptr<ui::Window>& window) {
  if (auto* v = editorView(*window)) language_->DidClose(v->Buffer().Path());
  desktop_->Remove(window);
  completion_->Hide();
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
      auto* v = editorView(*w);
      if (v && v->Buffer().Modified()) return;
      discard(w);
      onClosed();
    };
    auto* v = editorView(*w);
    bool viaDialog = v && v->Buffer().Path().empty();
    SaveFile(viaDialog ? std::function<void()>(finish) : std::function<void()>());
    if (!viaDialog) finish();
  });
}

void App::closeWindow(const std::shared_ptr<ui::Window>& window) {
  if (terminalView(*window)) {
    closeTerminal(window);
    return;
  }
  if (agentView(*window)) {
    closeAgent(window);
    return;
  }
  if (window == treeWindow_) {
    closeTree();
    return;
  }
  auto* v = editorView(*window);
  if (!v || !v->Buffer().Modified() || savedByAutosave(*window)) {
    discard(window);
    return;
  }
  askBeforeClosing(window, "Close", [] {});
}

void App::Quit() {
  auto windows = desktop_->Windows();
  for (const auto& w : windows) {
    auto* v = editorView(*w);
    if (!v || !v->Buffer().Modified() || savedByAutosave(*w)) continue;
    askBeforeClosing(w, "Exit", [this] { Quit(); });
    return;
  }
  closeAllTerminals();
  closeAgents();
  cancelAutosave();
  quitting_ = true;
}

}  // namespace zg::app
