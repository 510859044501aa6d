// Editor windows: making them for buffers, finding them by path, titles, and what follows
// every change of their text.

#include <algorithm>

#include "app/app.hpp"

namespace zg::app {

std::string App::windowTitle(const buffer::Buffer& buffer) {
  std::string title = buffer.Path().empty() ? "Untitled" : BaseName(buffer.Path());
  if (buffer.Modified()) title += " *";
  return title;
}

editor::View* App::editorView(const ui::Window& window) {
  return dynamic_cast<editor::View*>(window.Content().get());
}

editor::View* App::activeView() const {
  auto w = desktop_->Active();
  return w ? editorView(*w) : nullptr;
}

void App::withView(const std::function<void(editor::View&)>& operation) {
  if (auto* v = activeView()) operation(*v);
}

std::string App::currentDirectory() const {
  auto* v = activeView();
  return v ? v->Buffer().Path() : std::string();
}

std::shared_ptr<ui::Window> App::windowFor(const std::string& path) const {
  std::string wanted = CanonicalPath(path);
  for (const auto& w : desktop_->Windows()) {
    auto* v = editorView(*w);
    if (v && !v->Buffer().Path().empty() && CanonicalPath(v->Buffer().Path()) == wanted) return w;
  }
  return nullptr;
}

void App::openBuffer(buffer::Buffer buffer) {
  std::string title = windowTitle(buffer);
  auto view = editor::View::NewView(std::move(buffer), clipboard_);
  auto window = ui::Window::NewWindow(title, view);
  std::weak_ptr<ui::Window> weak = window;
  window->OnClose = [this, weak] {
    if (auto w = weak.lock()) closeWindow(w);
    return true;
  };
  view->OnChange = [this, weak] {
    auto w = weak.lock();
    if (!w) return;
    if (auto* v = editorView(*w)) viewChanged(w, *v);
  };
  view->OnCompletionRequest = [this] { RequestCompletion(); };
  addWindow(window);
  stampFile(view->Buffer().Path());
  language_->DidOpen(view->Buffer().Path(), textOf(*view));
}

void App::viewChanged(const std::shared_ptr<ui::Window>& window, editor::View& view) {
  window->SetTitle(windowTitle(view.Buffer()));
  // Typing and pastes are sent once per loop turn rather than once per key: the server sees
  // the same text, without a copy of a large file for every character.
  if (std::none_of(changedDocuments_.begin(), changedDocuments_.end(),
                   [&](const auto& w) { return w.lock() == window; })) {
    changedDocuments_.push_back(window);
  }
  refreshCompletionPrefix();
  noteEdit();
}

void App::ToggleLineNumbers() {
  withView([](editor::View& v) { v.SetLineNumbers(!v.LineNumbers()); });
}

}  // namespace zg::app
