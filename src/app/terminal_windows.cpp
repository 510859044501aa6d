/*
 * Opens terminal views in windows and adapts each view to the pane interface the host works with.
 * NewTerminal picks a directory and calls Open, Open calls Start with the plain pane maker, and
 * Start creates the view, wraps it and has the host add the window. Change and exit callbacks
 * share one PostOnce, which brings the pane's title up to date on the loop.
 */
#include "app/terminal_windows.hpp"

#include "app/post_once.hpp"
#include "editor/view.hpp"
#include "platform/files.hpp"

namespace zg::app {

// The base is initialised before the members, so Pane gets its copy of the pointer before view_
// moves the parameter away.
TerminalPane::TerminalPane(Host& host, std::shared_ptr<terminal::View> view)
    : Pane(view), host_(host), view_(std::move(view)) {}

void TerminalPane::Close() { (void)view_->Close(); }

// Returns true on every path: nothing is pasted once the program has ended, and a failed paste is
// only reported as a message.
bool TerminalPane::Paste(const std::string& text) {
  if (view_->Exited()) return true;
  if (auto pasted = view_->Paste(text); !pasted) host_.Message(pasted.error().Message());
  return true;
}

bool TerminalPane::TakesKey(const KeyEvent& key) const {
  if (view_->Exited()) return false;
  if (key.key >= Key::F1 && key.key <= Key::F12) return false;
  if (key.key == Key::Rune && key.Has(ModAlt) &&
      (key.ch == U'x' || key.ch == U'X' || (key.ch >= U'0' && key.ch <= U'9'))) {
    return false;
  }
  return true;
}

namespace {

// Calls first, then then when there is one.
std::function<void()> chained(std::function<void()> first, std::function<void()> then) {
  if (!then) return first;
  return [first = std::move(first), then = std::move(then)] {
    first();
    then();
  };
}

}  // namespace

std::shared_ptr<ui::Window> TerminalWindows::Open(terminal::ViewOptions options, bool focus) {
  auto window = Start(std::move(options), focus, [this](std::shared_ptr<terminal::View> view) {
    return std::make_shared<TerminalPane>(host_, std::move(view));
  });
  if (!window) {
    host_.ShowMessage("Terminal", window.error().Message());
    return nullptr;
  }
  return *window;
}

Result<std::shared_ptr<ui::Window>> TerminalWindows::Start(terminal::ViewOptions options, bool focus,
                                                           const PaneMaker& makePane) {
  // Output arrives in bursts; the loop shows it, and the title the program set, once a turn.
  auto made = std::make_shared<std::weak_ptr<TerminalPane>>();
  // This callback is built before the pane exists, so it shares a holder that is filled after
  // makePane. Until then, and once the pane is gone, lock() gives null and nothing happens. The
  // weak pointer keeps the callback from owning the pane.
  PostOnce changed(host_, [made] {
    if (auto pane = made->lock()) pane->Retitle();
  });
  // An empty caller's callback is dropped by chained, since calling an empty std::function would
  // throw.
  options.OnChange = chained(changed, std::move(options.OnChange));
  options.OnExit = chained(changed, std::move(options.OnExit));
  auto view = terminal::View::NewView(std::move(options));
  if (!view) return Fail(view.error());
  auto pane = makePane(*view);
  *made = pane;
  return host_.addWindow(pane, focus);
}

void TerminalWindows::NewTerminal() {
  terminal::ViewOptions options;
  auto* v = host_.activeView();
  options.Dir = v && !v->Buffer().Path().empty() ? DirName(AbsolutePath(v->Buffer().Path())) : host_.projectDir();
  Open(std::move(options));
}

}  // namespace zg::app
