// Breakpoints from the editor: set and changed on the cursor's line, moved with their lines as
// documents are edited, sent again when a file is saved, and drawn in the gutters.

#include <algorithm>

#include "app/debug_commands.hpp"
#include "platform/files.hpp"
#include "platform/unicode.hpp"
#include "ui/parameters_dialog.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

namespace {

// The three labels are also the keys of the dialog's value map: BreakpointOptions fills the fields
// under them and reads the typed text back by the same strings.
const std::string conditionLabel = "Condition (stop when it is true)";
const std::string hitsLabel = "Hit count (stop at hits such as 3 or >5)";
const std::string logLabel = "Log message (printed; {x} shows x)";

// The lines an edit of the text replaces, for moving breakpoints. An edit that ends at the
// start of a line both before and after it leaves that line's text whole, only moved: a line
// break typed at the start of a breakpoint's line takes the breakpoint down with its text.
dap::LineEdit linesOf(const buffer::Edit& e) {
  int first = e.From.Line, last = e.To.Line, newLast = e.NewEnd.Line;
  if (e.To.Col == 0 && e.NewEnd.Col == 0 && (last > first || newLast > first)) {
    return {first, last - first, newLast - first};
  }
  return {first, last - first + 1, newLast - first + 1};
}

}  // namespace

// Callers take an empty path to mean that there is nowhere to put a breakpoint, and stop. No
// document gives one without a message.
std::string Debugging::breakpointFile(const workspace::Document* doc) {
  if (!doc) return {};
  if (doc->Untitled()) host_.Message("Breakpoints belong to files: save this one first");
  return doc->Path();
}

void Debugging::ToggleBreakpoint() {
  std::string path = breakpointFile(host_.activeDocument().get());
  // A path that isn't empty came from an active document, so the active view is used here without
  // a test of its own.
  if (!path.empty()) toggleAt(path, host_.activeView()->Cursor().Line);
}

void Debugging::GutterClick(const workspace::Document& doc, int line) {
  std::string path = breakpointFile(&doc);
  if (!path.empty()) toggleAt(path, line);
}

// The key and the gutter click both end here. The store is changed first, since BreakpointsChanged
// gets only the path and not what changed. Lines count from 0.
void Debugging::toggleAt(const std::string& path, int line) {
  debugger_->Breakpoints().Toggle(path, line);
  debugger_->BreakpointsChanged(path);
}

void Debugging::BreakpointOptions() {
  std::string path = breakpointFile(host_.activeDocument().get());
  if (path.empty()) return;
  int line = host_.activeView()->Cursor().Line;
  std::map<std::string, std::string> values;
  // A line without a breakpoint leaves the map empty, so the dialog opens blank and OK creates a
  // breakpoint, even with nothing typed.
  if (const auto* b = debugger_->Breakpoints().At(path, line)) {
    values = {{conditionLabel, b->Condition}, {hitsLabel, b->HitCondition}, {logLabel, b->LogMessage}};
  }
  auto dialog = ui::NewParametersDialog(fmt::format("Breakpoint on line {}", line + 1),
                                        {conditionLabel, hitsLabel, logLabel}, values, host_.screenRect());
  host_.pushModal(dialog, [this, dialog, path, line](ui::Result r) {
    if (r != ui::ResultOK) return;
    auto typed = dialog->Values();
    dap::SourceBreakpoint b;
    // Looked up again by path and line, because a pointer taken before the dialog opened may no
    // longer hold. Only Enabled is carried over: editing the options of a disabled breakpoint must
    // not switch it on.
    if (const auto* old = debugger_->Breakpoints().At(path, line)) b.Enabled = old->Enabled;
    b.Line = line;
    b.Condition = std::string(unicode::TrimSpace(typed[conditionLabel]));
    b.HitCondition = std::string(unicode::TrimSpace(typed[hitsLabel]));
    // Kept as typed, unlike the other two, since blanks are part of the text to print.
    b.LogMessage = typed[logLabel];
    debugger_->Breakpoints().Set(path, std::move(b));
    debugger_->BreakpointsChanged(path);
  });
}

void Debugging::FunctionBreakpoint() {
  auto prompt = ui::NewPromptDialog("Function breakpoint", "Stop on entering the function:", "", host_.screenRect());
  host_.pushModal(prompt.dialog, [this, input = prompt.input](ui::Result r) {
    std::string name(unicode::TrimSpace(input->Text()));
    if (r != ui::ResultOK || name.empty()) return;
    auto& functions = debugger_->Breakpoints().Functions();
    // A name already in the list, compared exactly, is dropped without a message.
    if (std::ranges::any_of(functions, [&](const dap::FunctionBreakpoint& f) { return f.Name == name; })) return;
    dap::FunctionBreakpoint f;
    f.Name = name;
    functions.push_back(std::move(f));
    // Without an active session the new entry just stays in the list.
    if (Active()) debugger_->Session()->SendFunctionBreakpoints();
    host_.Message("Breakpoint on entering " + name);
  });
}

// ---- Following the documents ----

void Debugging::follow(const workspace::Event& e) {
  using workspace::EventKind;
  // Handled ahead of the test for a document below, as this event is about a project file and
  // needs none.
  if (e.Kind == EventKind::ProjectFileChanged && e.File == workspace::ProjectFile::Debug) {
    // Said when it is read, not only when a session is started from it.
    if (const auto& loaded = host_.project().Debug(); !loaded) host_.Message("Debug file not usable: " + loaded.error().Message());
    return;
  }
  if (!e.Doc) return;
  switch (e.Kind) {
    case EventKind::Opened:
      listen(e.Doc);
      opened(e.Doc);
      break;
    case EventKind::Closed:
      if (auto it = listeners_.find(e.Doc->Id()); it != listeners_.end()) {
        // The listener holds a plain pointer to the document, so it is taken off the buffer while
        // the document still exists, and before its id is forgotten.
        e.Doc->Buffer().Unlisten(it->second);
        listeners_.erase(it);
      }
      break;
    case EventKind::Renamed: {
      // The file's breakpoints go with it to its new name.
      std::string before = e.PreviousPath.empty() ? "" : CanonicalPath(e.PreviousPath);
      auto& bs = debugger_->Breakpoints();
      if (before.empty() || before == e.Doc->Path()) break;
      // A copy, because the loop removes entries from the very list it came from.
      auto moving = bs.In(before);
      for (const auto& b : moving) {
        bs.Set(e.Doc->Path(), b);
        bs.Remove(before, b.Line);
      }
      if (!moving.empty()) {
        // Both names are reported: the old one has lost its breakpoints and the new one has gained
        // them.
        debugger_->BreakpointsChanged(before);
        debugger_->BreakpointsChanged(e.Doc->Path());
      }
      break;
    }
    case EventKind::Saved: {
      // What the adapter has of the file follows the lines as they were written.
      const std::string& path = e.Doc->Path();
      auto moved = std::find(moved_.begin(), moved_.end(), path);
      // A path in moved_ is reported even when it has no breakpoints left: deleting their lines
      // may have removed the last one, and the adapter would otherwise keep it.
      if (moved != moved_.end() || !debugger_->Breakpoints().In(path).empty()) debugger_->BreakpointsChanged(path);
      if (moved != moved_.end()) moved_.erase(moved);
      break;
    }
    case EventKind::Changed:
    case EventKind::ProjectFileChanged: break;
  }
}

void Debugging::listen(const std::shared_ptr<workspace::Document>& doc) {
  // Both the constructor and the Opened event call this; a second listener on one buffer would
  // move its breakpoints twice for each edit.
  if (listeners_.contains(doc->Id())) return;
  const workspace::Document* d = doc.get();
  listeners_[doc->Id()] = doc->Buffer().Listen([this, d](const buffer::Edit& e) { edited(*d, e); });
}

void Debugging::edited(const workspace::Document& doc, const buffer::Edit& e) {
  // An edit marked Whole gives no line by line mapping, so breakpoints keep their line numbers.
  if (e.Whole || doc.Untitled() || debugger_->Breakpoints().In(doc.Path()).empty()) return;
  dap::LineEdit lines = linesOf(e);
  // One line replaced by one line moves nothing; this is the usual case while typing.
  if (lines.Count == 1 && lines.NewCount == 1) return;
  debugger_->Breakpoints().Edit(doc.Path(), lines);
  // The store follows the text at once, but the adapter hears of it only on Saved, since it works
  // from the file as written. Each path is listed once, however many edits move its lines.
  if (std::find(moved_.begin(), moved_.end(), doc.Path()) == moved_.end()) moved_.push_back(doc.Path());
}

// ---- Marks ----

editor::DebugMarks Debugging::marksOf(const workspace::Document& doc, const dap::Frame* stopped) const {
  editor::DebugMarks marks;
  bool active = Active();
  if (!doc.Untitled()) {
    for (const dap::SourceBreakpoint& b : debugger_->Breakpoints().In(doc.Path())) {
      editor::BreakpointMark m;
      m.Special = !b.Condition.empty() || !b.HitCondition.empty() || !b.LogMessage.empty();
      // Disabled wins over the rest. Unverified shows only during an active session, as there is
      // no adapter to confirm a breakpoint otherwise.
      m.State = !b.Enabled                             ? editor::BreakpointState::Disabled
                : active && !b.Verification.Verified ? editor::BreakpointState::Unverified
                                                       : editor::BreakpointState::Set;
      marks.Breakpoints[b.Line] = m;
    }
  }
  // The stopped line is marked only in the document that was shown for this very frame; a frame
  // not yet shown, or shown elsewhere, marks nothing here.
  if (stopped && stopped->Id == shown_.frame && shown_.doc.lock().get() == &doc) {
    marks.Stopped = std::clamp(stopped->Line, 0, doc.Buffer().LineCount() - 1);
  }
  return marks;
}

void Debugging::RefreshMarks() {
  const dap::Session* s = stoppedSession();
  const dap::Frame* stopped = s ? s->CurrentFrame() : nullptr;
  // With nothing to mark, one more pass is still needed if the last one left marks, to clear them;
  // marksShown_ remembers that.
  if (!stopped && debugger_->Breakpoints().Files().empty() && !marksShown_) return;
  marksShown_ = false;
  for (const auto& w : host_.desktop().Windows()) {
    auto* pane = dynamic_cast<EditorPane*>(host_.paneOf(*w));
    if (!pane) continue;
    editor::DebugMarks marks = marksOf(*pane->Doc(), stopped);
    marksShown_ = marksShown_ || !marks.Empty();
    // Views whose marks are unchanged are left alone.
    if (marks != pane->View().CurrentDebugMarks()) pane->View().SetDebugMarks(std::move(marks));
  }
}

}  // namespace zg::app
