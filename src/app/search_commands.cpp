// Find, find next and previous, replace, and go to line.

#include <charconv>

#include "app/app.hpp"
#include "app/search_replace.hpp"
#include "platform/unicode.hpp"
#include "search/buffer_matches.hpp"
#include "ui/find_dialog.hpp"
#include "ui/replace_dialog.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

namespace {

ui::FindOptions optionsOf(const search::Query& q) { return {q.MatchCase, q.WholeWords, q.Regex}; }
search::Query queryOf(std::string text, const ui::FindOptions& o) { return {std::move(text), o.MatchCase, o.WholeWords, o.Regex}; }

}  // namespace

void App::Find() {
  if (!activeView()) return;
  auto dialog = ui::NewFindDialog(lastSearch_.Text, optionsOf(lastSearch_), screenRect());
  pushModal(dialog, [this, dialog](ui::Result r) {
    if (r != ui::ResultOK) return;
    lastSearch_ = queryOf(dialog->Needle(), dialog->Options());
    search(true);
  });
}

std::optional<search::Matcher> App::lastMatcher() {
  auto matcher = search::Matcher::Compile(lastSearch_);
  if (!matcher) {
    Message(matcher.error().Message());
    return std::nullopt;
  }
  return *matcher;
}

void App::search(bool forwards) {
  auto* v = activeView();
  if (!v || lastSearch_.Text.empty()) return;
  auto matcher = lastMatcher();
  if (!matcher) return;
  buffer::Buffer& buf = v->Buffer();
  buffer::Position cursor = buf.Cursor();
  // Backwards from a selected match's start, so that the match itself is passed over.
  auto found = forwards ? search::FindForwards(buf, *matcher, {cursor.Line, cursor.Col + 1})
                        : search::FindBackwards(buf, *matcher, buf.Selection() ? buf.Selection()->Start : cursor);
  if (!found) {
    Message(Quote(lastSearch_.Text) + " not found");
    return;
  }
  buf.SetCursor(found->Start);
  buf.StartSelection();
  buf.SetCursorKeepingSelection(found->End);
  v->EnsureCursorVisible();
  MarkMatches(*v, *matcher);
}

void App::Replace() {
  auto window = desktop_->Active();
  if (!window || !editorPane(*window)) return;
  auto dialog = ui::NewReplaceDialog(lastSearch_.Text, lastReplacement_, optionsOf(lastSearch_), lastPrompt_,
                                     screenRect());
  std::weak_ptr<ui::Window> weak = window;
  pushModal(dialog, [this, dialog, weak](ui::Result r) {
    if (r != ui::ResultOK) return;
    lastSearch_ = queryOf(dialog->Needle(), dialog->Options());
    lastReplacement_ = dialog->Replacement();
    lastPrompt_ = dialog->Prompt();
    auto w = weak.lock();
    auto* pane = w ? editorPane(*w) : nullptr;
    if (!pane || lastSearch_.Text.empty()) return;
    auto matcher = lastMatcher();
    if (!matcher) return;
    if (lastPrompt_) {
      ReplaceWithPrompts(*this, w, *matcher, lastReplacement_);
      return;
    }
    int replaced = search::ReplaceAll(pane->View().Buffer(), *matcher, lastReplacement_);
    pane->View().EnsureCursorVisible();
    Message(ReplacedMessage(replaced, replaced > 0, lastSearch_.Text));
  });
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
