// Find, find next and previous, and go to line.

#include <charconv>

#include "app/app.hpp"
#include "platform/unicode.hpp"
#include "ui/find_dialog.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

void App::Find() {
  if (!activeView()) return;
  auto dialog = ui::NewFindDialog(lastSearch_, lastMatchCase_, screenRect());
  pushModal(dialog, [this, dialog](ui::Result r) {
    if (r != ui::ResultOK) return;
    lastSearch_ = dialog->Needle();
    lastMatchCase_ = dialog->MatchCase();
    search(true);
  });
}

void App::search(bool forwards) {
  auto* v = activeView();
  if (!v || lastSearch_.empty()) return;
  buffer::Buffer& buf = v->Buffer();
  buffer::Position cursor = buf.Cursor();
  // A match just found is selected with the cursor at its end; looking back from its start
  // finds the one before it rather than the same one again.
  auto selection = buf.Selection();
  auto found = forwards ? buf.Find(lastSearch_, {cursor.Line, cursor.Col + 1}, lastMatchCase_)
                        : buf.FindPrevious(lastSearch_, selection ? selection->Start : cursor, lastMatchCase_);
  if (!found) {
    Message(Quote(lastSearch_) + " not found");
    return;
  }
  buf.SetCursor(found->Start);
  buf.StartSelection();
  buf.SetCursorKeepingSelection(found->End);
  v->EnsureCursorVisible();
}

void App::GoToLine() {
  auto window = desktop_->Active();
  if (!window || !editorPane(*window)) return;
  auto [dialog, input] = ui::NewPromptDialog("Go to line", "Line number:", "", screenRect());
  std::weak_ptr<ui::Window> weak = window;
  pushModal(dialog, [this, weak, input = input](ui::Result r) {
    if (r != ui::ResultOK) return;
    std::string typed = input->Text();
    std::string_view text = unicode::TrimSpace(typed);
    long n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n <= 0) {
      Message("Not a line number");
      return;
    }
    auto w = weak.lock();
    auto* pane = w ? editorPane(*w) : nullptr;
    if (!pane) return;
    jumps_.Remember(pane->Doc(), pane->View().Cursor());
    pane->View().GoToLine(static_cast<int>(std::min<long>(n, INT32_MAX)));
  });
}

}  // namespace zg::app
