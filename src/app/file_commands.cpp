// New, open, save, save as, close and exit, with the questions that keep unsaved text safe,
// and autosave's quiet writes.

#include <fmt/format.h>

#include "app/app.hpp"
#include "syntax/registry.hpp"
#include "ui/file_dialog.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

namespace {

// The folder the file dialogs start in: the active file's.
std::string dialogStart(const editor::View* view) { return view ? view->Buffer().Path() : std::string(); }

}  // namespace

void App::NewFile() { openDocument(documents_->Adopt(buffer::Buffer())); }

void App::OpenFile() {
  auto dialog = ui::NewFileDialog("Open", dialogStart(activeView()), screenRect());
  // The callback holds the dialog too, since the chosen path is read from it only once it is
  // answered.
  pushModal(dialog, [this, dialog](ui::Result r) {
    if (r == ui::ResultOK) Open(dialog->Path());
  });
}

void App::SaveFile(std::function<void()> afterSaved) {
  auto w = desktop_->Active();
  auto* pane = w ? editorPane(*w) : nullptr;
  if (!pane) return;
  auto doc = pane->Doc();
  if (doc->Untitled()) {
    SaveFileAs(std::move(afterSaved));
    return;
  }
  if (!doc->ReadOnly()) {
    // Formatted first when the project asks for it; the save goes on when that is done.
    std::weak_ptr<ui::Window> weak = w;
    formatting_.BeforeSave(doc, [this, weak, afterSaved = std::move(afterSaved)] {
      auto w = weak.lock();
      auto* pane = w ? editorPane(*w) : nullptr;
      if (pane && save(*pane, pane->Doc()->Buffer().Path()) && afterSaved) afterSaved();
    });
    return;
  }
  auto dialog = ui::NewConfirmDialog(
      "Save", fmt::format("{} is read-only. Save anyway?", BaseName(doc->Buffer().Path())), screenRect());
  std::weak_ptr<ui::Window> weak = w;
  pushModal(dialog, [this, weak, afterSaved = std::move(afterSaved)](ui::Result r) {
    auto w = weak.lock();
    auto* pane = w ? editorPane(*w) : nullptr;
    if (r != ui::ResultOK || !pane) return;
    if (save(*pane, pane->Doc()->Buffer().Path()) && afterSaved) afterSaved();
  });
}

void App::SaveFileAs(std::function<void()> afterSaved) {
  auto window = desktop_->Active();
  if (!window || !editorPane(*window)) return;
  auto dialog = ui::NewFileDialog("Save as", dialogStart(activeView()), screenRect());
  // Held weakly: the window may be gone by the time the dialog is answered, and then nothing is
  // saved.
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
  auto doc = pane.Doc();
  std::string previous = doc->Buffer().Path();
  bool created = !Exists(path);
  if (auto r = doc->Buffer().SaveAs(path); !r) {
    ShowMessage("Cannot save", r.error().Message());
    return false;
  }
  // A file saved under a name of the user's choosing is theirs to write from now on.
  if (path != previous) doc->SetReadOnly(workspace::ReadOnlyReason::None);
  // Said first: those who follow the save (a settings file applied) may say more.
  Message("Saved " + BaseName(path));
  documents_->Saved(doc, previous, created);
  return true;
}

bool App::writeQuietly(const std::shared_ptr<workspace::Document>& doc) {
  std::string path = doc->Buffer().Path();
  bool created = !Exists(path);
  if (auto r = doc->Buffer().SaveAs(path); !r) {
    Message("Cannot save " + BaseName(path) + ": " + r.error().Message());
    return false;
  }
  Message("Saved " + BaseName(path));
  documents_->Saved(doc, path, created);
  return true;
}

// Autosave writes the modified documents that have a name and may be written; a read-only
// document is never written without asking.
static bool autosaves(const workspace::Document& doc) { return doc.Modified() && !doc.Untitled() && !doc.ReadOnly(); }

void App::saveDueDocuments() {
  for (const auto& d : documents_->All()) {
    if (autosaves(*d)) writeQuietly(d);
  }
}

bool App::savedByAutosave(const ui::Window& window) {
  if (!autosave_.Enabled()) return false;
  auto* pane = editorPane(window);
  if (!pane || !autosaves(*pane->Doc())) return false;
  return writeQuietly(pane->Doc());
}

void App::discard(const std::shared_ptr<ui::Window>& window) {
  if (auto* pane = paneOf(*window)) {
    pane->Close();
    if (auto* editor = editorPane(*window)) documents_->Detach(editor->Doc());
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
      // The changes are given up: every window on them goes.
      if (auto* pane = editorPane(*w)) {
        auto doc = pane->Doc();
        auto windows = desktop_->Windows();
        for (const auto& other : windows) {
          if (auto* p = editorPane(*other); p && p->Doc() == doc && other != w) discard(other);
        }
      }
      discard(w);
      onClosed();
      return;
    }
    if (r != ui::ResultOK) return;
    desktop_->Focus(w);
    // The close finishes once the file is written: at once, or after the Save-as dialog or
    // the formatting before the save.
    auto finish = [this, weak, onClosed] {
      auto w = weak.lock();
      if (!w) return;
      auto* pane = editorPane(*w);
      if (pane && pane->Doc()->Modified()) return;
      discard(w);
      onClosed();
    };
    SaveFile(finish);
  });
}

// Closing one of several windows on a document loses nothing, the others keep it; on the way
// out every window goes.
bool App::closingLosesWork(const ui::Window& window, bool exiting) {
  auto* pane = editorPane(window);
  return pane && pane->Doc()->Modified() && (exiting || pane->Doc()->Views() == 1) && !savedByAutosave(window);
}

void App::closeWindow(const std::shared_ptr<ui::Window>& window) {
  if (!closingLosesWork(*window, false)) {
    discard(window);
    return;
  }
  askBeforeClosing(window, "Close", [] {});
}

void App::Quit() {
  // The desktop as the user leaves it, before the questions of the way out close windows.
  desktopState_.Capture();
  leave();
}

void App::leave() {
  auto windows = desktop_->Windows();
  for (const auto& w : windows) {
    if (!closingLosesWork(*w, true)) continue;
    askBeforeClosing(w, "Exit", [this] { leave(); });
    return;
  }
  // Terminals and agents stop; their windows stay until the application goes.
  for (const auto& w : desktop_->Windows()) {
    if (auto* pane = paneOf(*w)) pane->Close();
  }
  autosave_.Cancel();
  desktopState_.Save();
  quitting_ = true;
}

}  // namespace zg::app
