// Terminal windows: a shell (or a tool's command) on a pseudo-terminal in a window.

#include "app/app.hpp"

namespace zg::app {

// Looks the window up by address, so a window of another kind gives null. The map keeps its share
// of the view, and the raw pointer must not be held past the entry's removal.
terminal::View* App::terminalView(const ui::Window& window) const {
  auto it = terminals_.find(&window);
  return it == terminals_.end() ? nullptr : it->second.get();
}

bool App::terminalTakesKey(const KeyEvent& key) const {
  auto w = desktop_->Active();
  if (!w || !terminalView(*w)) return false;
  if (key.key >= Key::F1 && key.key <= Key::F12) return false;
  if (key.key == Key::Rune && key.Has(ModAlt) &&
      (key.ch == U'x' || key.ch == U'X' || (key.ch >= U'0' && key.ch <= U'9'))) {
    return false;
  }
  return true;
}

std::shared_ptr<ui::Window> App::openTerminal(terminal::ViewOptions options) {
  // OnChange is replaced whatever the caller set, but OnExit only when empty, so runFilled can
  // pass its own.
  options.OnChange = [this] { wake(); };
  if (!options.OnExit) options.OnExit = [this] { wake(); };
  auto view = terminal::View::NewView(std::move(options));
  if (!view) {
    ShowMessage("Terminal", view.error().Message());
    return nullptr;
  }
  auto window = ui::Window::NewWindow((*view)->Title(), *view);
  // The handler is stored in the window itself, so a shared pointer in it would make the window
  // keep itself alive.
  std::weak_ptr<ui::Window> weak = window;
  window->OnClose = [this, weak] {
    if (auto w = weak.lock()) closeTerminal(w);
    return true;
  };
  // Entered before addWindow, so a lookup made while the window is being added already finds the
  // view.
  terminals_[window.get()] = *view;
  addWindow(window);
  return window;
}

void App::NewTerminal() {
  terminal::ViewOptions options;
  auto* v = activeView();
  if (v && !v->Buffer().Path().empty()) {
    options.Dir = DirName(AbsolutePath(v->Buffer().Path()));
  } else {
    options.Dir = CurrentDir();
  }
  openTerminal(std::move(options));
}

// A window without an entry in terminals_ skips the first part but is still taken off the desktop.
void App::closeTerminal(const std::shared_ptr<ui::Window>& window) {
  auto it = terminals_.find(window.get());
  if (it != terminals_.end()) {
    (void)it->second->Close();
    terminals_.erase(it);
  }
  desktop_->Remove(window);
  completion_->Hide();
}

void App::closeAllTerminals() {
  // The windows stay on the desktop; once the map is empty, terminalView gives null for them.
  for (auto& [window, view] : terminals_) (void)view->Close();
  terminals_.clear();
}

void App::refreshTerminalTitles() {
  for (const auto& w : desktop_->Windows()) {
    if (auto* t = terminalView(*w); t && w->Title() != t->Title()) w->SetTitle(t->Title());
  }
}

}  // namespace zg::app
