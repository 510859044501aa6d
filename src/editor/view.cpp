#include "editor/view.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "syntax/registry.hpp"

namespace zg::editor {

namespace {

int digits(int n) {
  int d = 1;
  for (; n >= 10; n /= 10) ++d;
  return d;
}

}  // namespace

View::View(std::shared_ptr<buffer::Buffer> buf, std::shared_ptr<Clipboard> clipboard)
    : buf_(std::move(buf)),
      caret_(buf_->AddCaret()),
      clipboard_(clipboard ? std::move(clipboard) : std::make_shared<Clipboard>()),
      now_([] { return Clock::now(); }) {
  buf_->UseCaret(caret_);
  focused_ = true;
  RefreshSyntax();
}

View::~View() { buf_->RemoveCaret(caret_); }

void View::RefreshSyntax() {
  highlight_.SetLanguage(syntax::LanguageOf(content().Path(), content().Line(0)));
  seenRevision_ = content().Revision();
  layout_ = LineCells();
}

// ---- Layout and scrolling ----

int View::GutterWidth() const {
  return (lineNumbers_ ? digits(content().LineCount()) + 1 : 0) + (debugMarks_.Empty() ? 0 : 1);
}

int View::TextWidth() const {
  int g = GutterWidth();
  return g < bounds_.W ? bounds_.W - g - 1 : 0;
}

int View::VisibleLines() const { return std::max(bounds_.H - 1, 0); }

void View::ScrollTo(int n) { top_ = std::clamp(n, 0, std::max(content().LineCount() - 1, 0)); }

void View::ScrollToColumn(int cell) { left_ = std::max(cell, 0); }

void View::EnsureCursorVisible() {
  int tw = TextWidth(), th = VisibleLines();
  if (tw <= 0 || th <= 0) return;
  buffer::Position c = cursor();
  top_ = std::min(top_, c.Line);
  if (c.Line >= top_ + th) top_ = c.Line - th + 1;
  // The whole of a wide character under the cursor comes into view, not only its left half.
  auto [cell, cells] = cursorCells();
  left_ = std::min(left_, cell);
  if (cell + cells > left_ + tw) left_ = cell + cells - tw;
  left_ = std::max(left_, 0);
}

std::string View::CursorStatus() const {
  buffer::Position c = cursor();
  return fmt::format("{}:{}", c.Line + 1, c.Col + 1);
}

std::pair<int, int> View::cursorCells() {
  buffer::Position c = cursor();
  int cell = layout_.Column(content(), c.Line, c.Col);
  return {cell, std::max(RuneCells(content().RuneAt(c.Line, c.Col), cell, content().TabWidth()), 1)};
}

std::pair<int, int> View::CursorScreenPosition() {
  buffer::Position c = cursor();
  return {bounds_.X + GutterWidth() + layout_.Column(content(), c.Line, c.Col) - left_, bounds_.Y + c.Line - top_};
}

// ---- Notifications ----
// The view scrolls before it tells anyone, so a callback that asks where the cursor is on
// screen (the completion box) gets the place the next frame shows it at.

void View::notifyChange() {
  EnsureCursorVisible();
  if (OnChange) OnChange();
  if (OnCursorMove) OnCursorMove();
}

void View::notifyCursorMove() {
  EnsureCursorVisible();
  if (OnCursorMove) OnCursorMove();
}

}  // namespace zg::editor
