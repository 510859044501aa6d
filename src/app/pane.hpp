#pragma once
// Pane: the content of a desktop window as the application sees it. It is the widget the
// window draws and gives keys and the mouse to, and it answers what the application asks of
// every kind of window: its title, closing, pastes, keys it takes first, and whether it shows
// an editor. Each kind of window (editor, terminal, agent conversation, project tree) is a
// pane wrapping the view that does the work.

#include <memory>
#include <string>

#include "platform/events.hpp"
#include "ui/widget.hpp"
#include "ui/window.hpp"

namespace zg::editor {
class View;
}

namespace zg::app {

class Pane : public ui::Focusable {
 public:
  explicit Pane(std::shared_ptr<ui::Widget> view) : view_(std::move(view)) {}

  // The title its window shows.
  virtual std::string Title() const = 0;
  // The window is going: stop what runs in it (a shell, an agent). Later calls do nothing.
  virtual void Close() {}
  // A bracketed paste while the window is active; false to have it typed key by key.
  virtual bool Paste(const std::string& text) { return false; }
  // Keys the pane takes before the menu bar and the global shortcuts see them.
  virtual bool TakesKey(const KeyEvent& key) const { return false; }
  // The editor view, when the window shows a file's text.
  virtual editor::View* Editor() { return nullptr; }

  // The window showing the pane; set when the window is made.
  void Attach(const std::shared_ptr<ui::Window>& window) { window_ = window; }
  std::shared_ptr<ui::Window> Window() const { return window_.lock(); }
  // Gives the window the pane's title, for panes whose title changes on its own.
  void Retitle() const {
    if (auto w = window_.lock()) w->SetTitle(Title());
  }

  ui::Rect Bounds() const override { return view_->Bounds(); }
  void SetBounds(const ui::Rect& r) override { view_->SetBounds(r); }
  void Draw(const ui::Painter& painter, const theme::Theme& theme) override { view_->Draw(painter, theme); }
  bool HandleKey(const KeyEvent& key) override { return view_->HandleKey(key); }
  bool HandleMouse(const MouseEvent& event) override { return view_->HandleMouse(event); }
  bool CanFocus() const override { return focusable() && focusable()->CanFocus(); }
  bool Focused() const override { return focusable() && focusable()->Focused(); }
  void SetFocused(bool focused) override {
    if (auto* f = focusable()) f->SetFocused(focused);
  }

 private:
  ui::Focusable* focusable() const { return dynamic_cast<ui::Focusable*>(view_.get()); }

  std::shared_ptr<ui::Widget> view_;
  std::weak_ptr<ui::Window> window_;
};

}  // namespace zg::app
