// Event dispatch: the six key layers, the global shortcuts, mouse, paste and resize.

#include "app/app.hpp"
#include "app/commands.hpp"

namespace zg::app {

namespace {

int altDigit(const KeyEvent& key) {
  if (key.key == Key::Rune && key.Has(ModAlt) && key.ch >= U'0' && key.ch <= U'9') {
    return static_cast<int>(key.ch - U'0');
  }
  return -1;
}

}  // namespace

void App::handleKey(const KeyEvent& key) {
  status_->SetMessage("");
  if (completion_.Box().HandleKey(key)) return;
  if (modals_.empty() && signatures_.HandleKey(key)) return;
  if (!modals_.empty()) {
    modals_.back().dialog->HandleKey(key);
    return;
  }
  if (menu_->Open() && menu_->HandleKey(key)) return;
  if (terminalTakesKey(key) && desktop_->HandleKey(key)) return;
  if (!menu_->Open() && menu_->HandleKey(key)) return;
  if (handleShortcut(key)) return;
  // Esc gives up a question to the language server, or to the debugger, that keeps the user
  // waiting.
  if (key.Is(Key::Esc) && (language_.CancelPending() || debugging_.CancelHover())) return;
  if (desktop_->HandleKey(key)) {
    completion_.RefreshPrefix();
    signatures_.Typed(key);
  }
}

bool App::terminalTakesKey(const KeyEvent& key) const {
  auto w = desktop_->Active();
  auto* pane = w ? paneOf(*w) : nullptr;
  return pane && pane->TakesKey(key);
}

bool App::handleShortcut(const KeyEvent& key) {
  if (int digit = altDigit(key); digit >= 1) return desktop_->FocusNumber(digit);
  if (altDigit(key) == 0) {
    ListWindows();
    return true;
  }
  const CommandInfo* command = ShortcutCommand(key);
  if (!command) return false;
  command->run(*this);
  return true;
}

void App::handleMouse(const MouseEvent& event) {
  if (completion_.Box().HandleMouse(event)) return;
  if (!modals_.empty()) {
    modals_.back().dialog->HandleMouse(event);
    return;
  }
  // A drag in progress belongs to its window wherever the pointer goes, over the bars too.
  if (auto front = desktop_->Active(); front && front->Dragging()) {
    desktop_->HandleMouse(event);
    return;
  }
  if (menu_->HandleMouse(event)) return;
  if (status_->HandleMouse(event)) return;
  desktop_->HandleMouse(event);
}

void App::handlePaste(const PasteEvent& event) {
  // A dialog or an open menu takes a paste as typed keys; a window takes it as text, each
  // kind in its own way.
  auto front = desktop_->Active();
  auto* pane = front ? paneOf(*front) : nullptr;
  if (modals_.empty() && !menu_->Open() && pane) {
    status_->SetMessage("");
    completion_.Box().Hide();
    if (pane->Paste(event.text)) return;
  }
  for (const auto& k : PastedKeys(event.text)) handleKey(k);
}

void App::resize() {
  screen_.Sync();
  completion_.Box().Hide();
  signatures_.Close();
  for (auto& m : modals_) m.dialog->CenterIn(screenRect());
}

}  // namespace zg::app
