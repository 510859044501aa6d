// Event dispatch: the six key layers, the global shortcuts, mouse, paste and resize.

#include "app/app.hpp"
#include "platform/unicode.hpp"

namespace zg::app {

namespace {

bool isAltChar(const KeyEvent& key, char32_t lower) {
  return key.key == Key::Rune && key.Has(ModAlt) && (key.ch == lower || key.ch == lower - 32);
}

int altDigit(const KeyEvent& key) {
  if (key.key == Key::Rune && key.Has(ModAlt) && key.ch >= U'0' && key.ch <= U'9') {
    return static_cast<int>(key.ch - U'0');
  }
  return -1;
}

// The text of pasted keys: characters, Enter as a newline, Tab as a tab.
std::string pastedText(const std::vector<KeyEvent>& keys) {
  std::string text;
  for (const auto& k : keys) {
    if (k.key == Key::Rune) {
      unicode::AppendUTF8(text, k.ch);
    } else if (k.key == Key::Enter) {
      text += '\n';
    } else if (k.key == Key::Tab) {
      text += '\t';
    }
  }
  return text;
}

}  // namespace

void App::handleKey(const KeyEvent& key) {
  if (pasting_) {
    pasted_.push_back(key);
    return;
  }
  status_->SetMessage("");
  if (completion_->HandleKey(key)) return;
  if (!modals_.empty()) {
    modals_.back().dialog->HandleKey(key);
    return;
  }
  if (menu_->Open() && menu_->HandleKey(key)) return;
  if (terminalTakesKey(key)) {
    desktop_->HandleKey(key);
    return;
  }
  if (!menu_->Open() && menu_->HandleKey(key)) return;
  if (handleShortcut(key)) return;
  if (desktop_->HandleKey(key)) refreshCompletionPrefix();
}

bool App::handleShortcut(const KeyEvent& key) {
  if (int digit = altDigit(key); digit >= 1) return desktop_->FocusNumber(digit);
  if (altDigit(key) == 0) {
    ListWindows();
    return true;
  }
  if (isAltChar(key, U'x')) {
    Quit();
    return true;
  }
  switch (key.key) {
    case Key::F1: DescribeSymbol(); return true;
    case Key::F2: SaveFile(); return true;
    case Key::F3: OpenFile(); return true;
    case Key::F4: NewFile(); return true;
    case Key::F6: desktop_->Next(); return true;
    case Key::F8: NewTerminal(); return true;
    case Key::F9: ProjectTree(); return true;
    case Key::F7:
      if (key.Has(ModShift)) {
        FindPrevious();
      } else {
        FindNext();
      }
      return true;
    case Key::F12:
      if (key.Has(ModShift)) {
        FindReferences();
      } else {
        GoToDefinition();
      }
      return true;
    case Key::CtrlF: Find(); return true;
    case Key::CtrlG: GoToLine(); return true;
    case Key::CtrlT: SymbolInProject(); return true;
    case Key::CtrlW: CloseFile(); return true;
    default: return false;
  }
}

void App::handleMouse(const MouseEvent& event) {
  if (completion_->HandleMouse(event)) return;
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
  if (event.start) {
    pasting_ = true;
    pasted_.clear();
    return;
  }
  std::vector<KeyEvent> keys = std::move(pasted_);
  pasting_ = false;
  pasted_.clear();
  auto front = desktop_->Active();
  if (auto* agent = front && modals_.empty() ? agentView(*front) : nullptr) {
    agent->Paste(pastedText(keys));
    return;
  }
  for (const auto& k : keys) handleKey(k);
}

void App::resize() {
  screen_.Sync();
  completion_->Hide();
  for (auto& m : modals_) m.dialog->CenterIn(screenRect());
}

}  // namespace zg::app
