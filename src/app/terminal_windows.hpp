#pragma once
// Terminal windows: a shell, or a tool's command, on a pseudo-terminal in a window.

#include <functional>
#include <memory>

#include "app/host.hpp"
#include "app/pane.hpp"
#include "terminal/view.hpp"

namespace zg::app {

class TerminalPane : public Pane {
 public:
  TerminalPane(Host& host, std::shared_ptr<terminal::View> view);

  std::string Title() const override { return view_->Title(); }
  void Close() override;
  bool Paste(const std::string& text) override;
  // Every key but the editor's own (function keys, Alt-X, Alt with a digit) goes to the
  // program while it runs; once it has ended, keys are the editor's again.
  bool TakesKey(const KeyEvent& key) const override;
  terminal::View& View() { return *view_; }

 private:
  Host& host_;
  std::shared_ptr<terminal::View> view_;
};

class TerminalWindows {
 public:
  explicit TerminalWindows(Host& host) : host_(host) {}

  // A shell in the active file's directory, else in the project.
  void NewTerminal();
  // A window running what the options say; the title follows what the program sets. nullptr
  // after showing why it could not start.
  std::shared_ptr<ui::Window> Open(terminal::ViewOptions options, bool focus = true);

  using PaneMaker = std::function<std::shared_ptr<TerminalPane>(std::shared_ptr<terminal::View>)>;
  // As Open, in the pane makePane wraps the view in, returning why the program could not
  // start instead of showing it. The OnChange and OnExit the options hold are called besides
  // the window's own.
  Result<std::shared_ptr<ui::Window>> Start(terminal::ViewOptions options, bool focus, const PaneMaker& makePane);

 private:
  Host& host_;
};

}  // namespace zg::app
