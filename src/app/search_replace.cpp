#include "app/search_replace.hpp"

#include "app/pane.hpp"
#include "app/plural.hpp"
#include "editor/view.hpp"
#include "search/buffer_matches.hpp"
#include "ui/replace_dialog.hpp"

namespace zg::app {

namespace {

class Prompted : public std::enable_shared_from_this<Prompted> {
 public:
  Prompted(Host& host, const std::shared_ptr<ui::Window>& window, search::Matcher matcher, std::string replacement)
      : host_(host), window_(window), matcher_(std::move(matcher)), replacement_(std::move(replacement)) {}

  void Begin(editor::View& view) {
    buf_ = view.SharedBuffer();
    buffer::Buffer& b = view.Buffer();
    buffer::Position start = b.Selection() ? b.Selection()->Start : b.Cursor();
    // A caret of its own marks where the round through the text ends, moving with the text
    // as replacements before it change it.
    b.SetCursor(start);
    from_ = start;
    stop_ = b.AddCaret();
    b.BeginUndoGroup();
    next();
  }

 private:
  buffer::Position stop() const { return buf_->CaretOf(stop_).Cursor; }

  // The next match to ask about, or nothing once the round is over.
  std::optional<buffer::Range> following() {
    const int last = buf_->LineCount() - 1;
    if (from_.Line > last || (from_.Line == last && from_.Col > buf_->LineLen(last))) {
      // Past an empty match at the very end: on from the start.
      if (wrapped_) return std::nullopt;
      wrapped_ = true;
      from_ = {0, 0};
    }
    auto found = search::FindForwards(*buf_, matcher_, from_);
    if (!found) return std::nullopt;
    if (found->Start.Before(from_)) {
      if (wrapped_) return std::nullopt;
      wrapped_ = true;
    }
    if (wrapped_ && !found->Start.Before(stop())) return std::nullopt;
    return found;
  }

  // Past a match that was kept or replaced, ending at end.
  void moveOn(buffer::Range match, buffer::Position end) {
    from_ = end;
    if (match.IsEmpty()) from_.Col++;
    if (from_.Col > buf_->LineLen(from_.Line) && from_.Line + 1 < buf_->LineCount()) from_ = {from_.Line + 1, 0};
  }

  void replace(buffer::Range match) {
    auto text = search::ReplacementAt(*buf_, matcher_, match, replacement_);
    if (!text) {
      moveOn(match, match.End);
      return;
    }
    buffer::Position end = buf_->ReplaceRange(match.Start, match.End, *text);
    ++replaced_;
    moveOn(match, end);
  }

  void next() {
    auto window = window_.lock();
    auto* pane = window ? host_.paneOf(*window) : nullptr;
    editor::View* view = pane ? pane->Editor() : nullptr;
    auto match = view ? following() : std::nullopt;
    if (!match) {
      finish(view);
      return;
    }
    ++asked_;
    MarkMatches(*view, matcher_);
    buffer::Buffer& b = view->Buffer();
    b.SetCursor(match->Start);
    b.StartSelection();
    b.SetCursorKeepingSelection(match->End);
    view->EnsureCursorVisible();
    auto prompt = ui::NewReplacePrompt(host_.screenRect(), view->CursorScreenPosition().second);
    auto self = shared_from_this();
    host_.pushModal(prompt, [self, prompt, at = *match](ui::Result) { self->answered(prompt->Given(), at); });
  }

  void answered(ui::ReplacePrompt::Answer answer, buffer::Range match) {
    using A = ui::ReplacePrompt::Answer;
    switch (answer) {
      case A::Yes: replace(match); break;
      case A::No: moveOn(match, match.End); break;
      case A::All:
        for (std::optional<buffer::Range> m = match; m; m = following()) replace(*m);
        break;
      case A::Cancel: finish(nullptr); return;
    }
    next();
  }

  void finish(editor::View* view) {
    buf_->EndUndoGroup();
    buf_->RemoveCaret(stop_);
    if (view) view->Buffer().ClearSelection();
    host_.Message(ReplacedMessage(replaced_, asked_ > 0, matcher_.Of().Text));
  }

  Host& host_;
  std::weak_ptr<ui::Window> window_;
  search::Matcher matcher_;
  std::string replacement_;
  std::shared_ptr<buffer::Buffer> buf_;
  buffer::CaretId stop_ = 0;
  buffer::Position from_;
  bool wrapped_ = false;
  int replaced_ = 0;
  int asked_ = 0;
};

}  // namespace

void ReplaceWithPrompts(Host& host, const std::shared_ptr<ui::Window>& window, search::Matcher matcher,
                        std::string replacement) {
  auto* pane = host.paneOf(*window);
  if (!pane || !pane->Editor()) return;
  std::make_shared<Prompted>(host, window, std::move(matcher), std::move(replacement))->Begin(*pane->Editor());
}

std::string ReplacedMessage(int replaced, bool found, const std::string& needle) {
  if (!found) return Quote(needle) + " not found";
  return "Replaced " + plural(static_cast<std::uint64_t>(replaced), "match", "matches");
}

void MarkMatches(editor::View& view, const search::Matcher& matcher) {
  view.MarkMatches([buf = view.SharedBuffer(), matcher](int line, std::vector<std::pair<int, int>>& out) {
    for (const auto& r : search::MatchesOnLine(*buf, line, matcher)) {
      if (!r.IsEmpty()) out.push_back({r.Start.Col, r.End.Col});
    }
  });
}

}  // namespace zg::app
