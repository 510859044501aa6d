// Autosave: every modified, named buffer is written a while after the last edit.

#include "app/app.hpp"

namespace zg::app {

void App::noteEdit() {
  if (!autosave_.enabled) return;
  autosave_.due = now_() + std::chrono::duration_cast<Clock::duration>(autosave_.delay);
  armAutosave();
}

void App::armAutosave() {
  if (!autosave_.timer) autosave_.timer = std::make_unique<Timer>([this] { wake(); });
  autosave_.timer->Reset(std::chrono::duration_cast<Timer::Clock::duration>(autosave_.delay));
}

void App::cancelAutosave() {
  autosave_.due = {};
  if (autosave_.timer) autosave_.timer->Stop();
}

void App::saveDueDocuments() {
  if (autosave_.due == Clock::time_point{} || now_() < autosave_.due) return;
  cancelAutosave();
  auto windows = desktop_->Windows();
  for (const auto& w : windows) {
    auto* v = editorView(*w);
    if (v && v->Buffer().Modified() && !v->Buffer().Path().empty()) writeQuietly(*v);
  }
}

bool App::writeQuietly(editor::View& view) {
  std::string path = view.Buffer().Path();
  bool created = !Exists(path);
  if (auto r = view.Buffer().SaveAs(path); !r) {
    Message("Cannot save " + BaseName(path) + ": " + r.error().Message());
    return false;
  }
  afterSave(view, path, created);
  return true;
}

bool App::savedByAutosave(const ui::Window& window) {
  if (!autosave_.enabled) return false;
  auto* v = editorView(window);
  if (!v || !v->Buffer().Modified() || v->Buffer().Path().empty()) return false;
  return writeQuietly(*v);
}

}  // namespace zg::app
