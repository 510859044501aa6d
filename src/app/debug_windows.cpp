// The debugger's windows, and the place where the program stopped shown in an editor window.

#include "app/debug_commands.hpp"
#include "dap/breakpoints_view.hpp"
#include "dap/call_stack_view.hpp"
#include "dap/console_view.hpp"
#include "dap/variables_view.hpp"
#include "platform/files.hpp"

namespace zg::app {

namespace {

// Keys an edit in a variables window takes before the menus and the global shortcuts do: all
// but the function keys, Alt-X and the window keys, as a terminal window's.
bool editsTake(const KeyEvent& key) {
  // The two tests run in turn: a function key is refused first, then Alt held with x or a digit.
  // Alt-3 gives false and goes on to the window shortcuts, while a plain 3 or Alt-b gives true and
  // stays with the edit.
  if (key.key >= Key::F1 && key.key <= Key::F12) return false;
  return !(key.key == Key::Rune && key.Has(ModAlt) &&
           (key.ch == U'x' || key.ch == U'X' || (key.ch >= U'0' && key.ch <= U'9')));
}

}  // namespace

// Each kind has one slot in windows_, which holds its window weakly. While the window lives, a
// call only focuses it; once it is gone, lock gives null and the call builds a new pane and
// records its window at the end.
void Debugging::ShowWindow(Window kind) {
  if (auto w = windows_[kind].lock()) {
    host_.desktop().Focus(w);
    return;
  }
  std::shared_ptr<Pane> pane;
  switch (kind) {
    case Window::CallStack: {
      auto view = std::make_shared<dap::CallStackView>(*debugger_);
      // Focus is passed as false, so choosing a frame shows its source and then gives the focus
      // back to the window that had it.
      view->OnFrame = [this](const dap::Frame& frame) { show(frame, false); };
      pane = std::make_shared<DebugPane>("Call stack", view);
      break;
    }
    case Window::Variables:
    case Window::Watches: {
      auto view = std::make_shared<dap::VariablesView>(
          *debugger_, kind == Window::Variables ? dap::VariablesView::Variables : dap::VariablesView::Watches);
      view->OnMessage = [this](const std::string& text) { host_.Message(text); };
      // F2 edits a value or an expression here, rather than saving.
      auto takes = [v = view.get()](const KeyEvent& key) { return v->Editing() ? editsTake(key) : key.Is(Key::F2); };
      pane = std::make_shared<DebugPane>(kind == Window::Variables ? "Variables" : "Watches", view, takes);
      break;
    }
    case Window::Console:
      pane = std::make_shared<DebugPane>("Debug console", std::make_shared<dap::ConsoleView>(*debugger_));
      break;
    case Window::Breakpoints: {
      auto view = std::make_shared<dap::BreakpointsView>(*debugger_);
      view->OnOpen = [this](const std::string& path, int line) {
        if (auto* v = host_.Open(path)) v->GoToLine(line + 1);
      };
      pane = std::make_shared<DebugPane>("Breakpoints", view);
      break;
    }
  }
  windows_[kind] = host_.addWindow(pane);
}

// ---- Where the program stopped ----

void Debugging::show(const dap::Frame& frame, bool focus) {
  // A frame whose path is empty or names no regular file here can still have text in the adapter,
  // so it goes to showSource.
  if (frame.Source.Path.empty() || !IsRegularFile(frame.Source.Path)) return showSource(frame, focus);
  // Open brings the file's window to the front, so the window that was active is noted first and
  // focused again at the end unless focus is wanted.
  auto before = host_.desktop().Active();
  // A newer frame replaces one still waiting for its file, or the older one would move the cursor
  // once its load ended.
  waiting_.reset();
  editor::View* view = host_.Open(frame.Source.Path, Host::OpenedBy::Navigation);
  if (!view) {
    // Open also gives null while a file loads in the background. The frame is kept under its
    // canonical path, because opened compares it with the document's own path.
    waiting_ = waitingFrame{CanonicalPath(frame.Source.Path), frame, focus};
    return;
  }
  place(*view, host_.activeDocument(), frame);
  if (!focus && before) host_.desktop().Focus(before);
}

// The second half of show, for a file that was not ready at once: it places the waiting frame when
// the matching document arrives and ignores other documents.
void Debugging::opened(const std::shared_ptr<workspace::Document>& doc) {
  if (!waiting_ || waiting_->path != doc->Path()) return;
  waitingFrame w = std::move(*waiting_);
  waiting_.reset();
  const dap::Session* s = stoppedSession();
  // The program may have run on, or another frame been chosen, while the file loaded. The cursor
  // moves only when the waiting frame is still the current one.
  if (!s || !s->CurrentFrame() || s->CurrentFrame()->Id != w.frame.Id) return;
  auto window = windowOf(doc);
  auto* pane = window ? dynamic_cast<EditorPane*>(host_.paneOf(*window)) : nullptr;
  if (pane) place(pane->View(), doc, w.frame);
}

// A source the adapter has by reference: fetched once per session and shown read-only.
void Debugging::showSource(const dap::Frame& frame, bool focus) {
  dap::Session* s = debugger_->Session();
  std::int64_t reference = frame.Source.Reference;
  // Only a reference above 0 names a source the adapter can send; without one, or without a
  // session, there is nothing to ask for.
  if (!s || reference <= 0) {
    host_.Message("No source for " + frame.Name + (frame.Source.Path.empty() ? "" : " (" + frame.Source.Path + ")"));
    return;
  }
  // Frame and focus are captured by value, since this runs either at once for a known document or
  // later, when the adapter's answer comes.
  auto open = [this, frame, focus](const std::shared_ptr<workspace::Document>& doc) {
    auto before = host_.desktop().Active();
    auto window = windowOf(doc);
    if (window) {
      host_.desktop().Focus(window);
    } else {
      window = host_.openDocument(doc);
    }
    if (auto* pane = dynamic_cast<EditorPane*>(host_.paneOf(*window))) place(pane->View(), doc, frame);
    if (!focus && before) host_.desktop().Focus(before);
  };
  // The map holds documents weakly: a source is reused while its document lives. A reference not
  // met before makes an empty entry, whose lock gives null.
  if (auto known = sources_[reference].lock()) return open(known);
  std::uint64_t session = sessions_;
  s->SourceText(reference, [this, frame, session, open](Result<std::string> text) {
    // References have meaning only within their session. An answer that comes after sessions_ has
    // moved on is dropped, so it cannot be filed under the same number of a newer session.
    if (session != sessions_) return;
    if (!text) {
      host_.Message("No source for " + frame.Name + ": " + text.error().Message());
      return;
    }
    auto doc = host_.documents().Adopt(buffer::Buffer::FromText(std::move(*text)));
    doc->SetName(frame.Source.Name.empty() ? frame.Name : frame.Source.Name);
    doc->SetReadOnly(workspace::ReadOnlyReason::OutsideProject);
    sources_[frame.Source.Reference] = doc;
    open(doc);
  });
}

void Debugging::place(editor::View& view, const std::shared_ptr<workspace::Document>& doc, const dap::Frame& frame) {
  shown_ = {frame.Id, doc};
  buffer::Buffer& buf = view.Buffer();
  int line = std::clamp(frame.Line, 0, buf.LineCount() - 1);
  buf.SetCursor(buf.Clamp({line, frame.Column}));
  buf.ClearSelection();
  // A line out of sight comes to the middle of the window, not to its edge.
  int rows = view.VisibleLines();
  if (line < view.Top() || line >= view.Top() + rows) view.ScrollTo(line - rows / 2);
  view.EnsureCursorVisible();
}

// Compares documents by identity, not by path, so sources without a file are found too. With
// several windows on one document the first in the desktop's order is given, and null when there
// is none.
std::shared_ptr<ui::Window> Debugging::windowOf(const std::shared_ptr<workspace::Document>& doc) const {
  for (const auto& w : host_.desktop().Windows()) {
    auto* pane = dynamic_cast<EditorPane*>(host_.paneOf(*w));
    if (pane && pane->Doc() == doc) return w;
  }
  return nullptr;
}

}  // namespace zg::app
