/*
 * Shows the current session's console above an input line and turns keys and wheel steps into
 * scrolling, history or evaluation. Positions are Places, a line number that survives dropped
 * lines plus a wrapped row; end finds the last one and step moves between them, both wrapping
 * lines anew at the current width. While follow_ is set the top row is worked out back from the
 * end, otherwise it is kept in top_. The console is looked up again on each use, since the session
 * can be missing or replaced.
 */
#include "dap/console_view.hpp"

#include <algorithm>

#include "platform/unicode.hpp"
#include "theme/theme.hpp"
#include "ui/draw.hpp"

namespace zg::dap {

namespace {

const Console* consoleOf(const Debugger& d) {
  Session* s = d.Session();
  return s ? &s->Console() : nullptr;
}

// The rows a line takes at the width, and where each starts, in runes.
std::vector<std::size_t> wrap(const std::u32string& runes, int width) {
  // An empty line still takes one row. At width 4, "abcdef" gives the starts 0 and 4.
  std::vector<std::size_t> starts = {0};
  int cells = 0;
  for (std::size_t i = 0; i < runes.size(); ++i) {
    int w = std::max(0, unicode::DisplayWidth(runes[i]));
    // Without the check on cells, a rune wider than the whole width would leave an empty row
    // before it.
    if (cells + w > width && cells > 0) {
      starts.push_back(i);
      cells = 0;
    }
    cells += w;
  }
  return starts;
}

const char* styleOf(Category c) {
  switch (c) {
    case Category::Error: return "debug.console.error";
    case Category::Info: return "debug.console.info";
    case Category::Input: return "debug.console.input";
    // Output and Result lines share the plain text style.
    default: return "tree.text";
  }
}

}  // namespace

ConsoleView::ConsoleView(Debugger& debugger) : debugger_(debugger), input_(ui::InputLine::NewInputLine("")) {}

void ConsoleView::SetBounds(const ui::Rect& r) {
  bounds_ = r;
  // The input line takes the bottom row: with Y 10 and H 5 it sits at 14 and four rows are left
  // for output. At height 0 it gets height 0 too.
  input_->SetBounds({r.X, r.Y + std::max(0, r.H - 1), r.W, std::min(1, r.H)});
}

void ConsoleView::SetFocused(bool focused) {
  FocusBox::SetFocused(focused);
  input_->SetFocused(focused);
}

ConsoleView::Place ConsoleView::end() const {
  const Console* c = consoleOf(debugger_);
  if (!c || c->Lines().empty()) return {};
  const ConsoleLine& last = c->Lines().back();
  int rows = static_cast<int>(wrap(unicode::Decode(last.Text), textWidth()).size());
  return {c->Dropped() + c->Lines().size() - 1, rows - 1};
}

// The place rows away (back when negative), stopping at the first and the last row.
ConsoleView::Place ConsoleView::step(Place from, int rows) const {
  const Console* c = consoleOf(debugger_);
  if (!c || c->Lines().empty()) return {};
  std::uint64_t first = c->Dropped(), last = c->Dropped() + c->Lines().size() - 1;
  // Lines may have been dropped since the place was stored; it then moves to the oldest line kept.
  if (from.line < first) from = {first, 0};
  // A stored number can lie past the end when the debugger has moved on to a session with fewer
  // lines.
  if (from.line > last) return end();
  auto rowsOf = [&](std::uint64_t line) {
    return static_cast<int>(wrap(unicode::Decode(c->Lines()[line - first].Text), textWidth()).size());
  };
  while (rows < 0) {
    if (from.row > 0) {
      int by = std::min(from.row, -rows);
      from.row -= by;
      rows += by;
    } else if (from.line > first) {
      --from.line;
      from.row = rowsOf(from.line) - 1;
      ++rows;
    } else {
      break;
    }
  }
  // The mirror of the loop above: use up the rows left in this line, then cross to the first row
  // of the next.
  while (rows > 0) {
    int left = rowsOf(from.line) - 1 - from.row;
    if (left > 0) {
      int by = std::min(left, rows);
      from.row += by;
      rows -= by;
    } else if (from.line < last) {
      ++from.line;
      from.row = 0;
      --rows;
    } else {
      break;
    }
  }
  return from;
}

void ConsoleView::scroll(int rows) {
  int height = outputRows();
  if (height == 0) return;
  // top_ is stale while following, so the scroll starts from the row that is really shown at the
  // top.
  Place top = follow_ ? step(end(), -(height - 1)) : top_;
  top_ = step(top, rows);
  // At the end again: keep to it.
  Place lastTop = step(end(), -(height - 1));
  // Places compare by line first, then by row. Needing rows > 0 lets an upward scroll leave the
  // end even when it could not move.
  follow_ = rows > 0 && std::pair(top_.line, top_.row) >= std::pair(lastTop.line, lastTop.row);
}

void ConsoleView::Draw(const ui::Painter& painter, const theme::Theme& theme) {
  ui::Painter p = painter.Sub(bounds_);
  Style text = theme.Style("tree.text");
  p.Clear(text);
  int height = outputRows(), width = textWidth();
  const Console* c = consoleOf(debugger_);
  if (height > 0 && c && !c->Lines().empty()) {
    // A step of 0 moves no rows but brings a top_ whose line is gone back into the console's
    // range.
    Place top = follow_ ? step(end(), -(height - 1)) : step(top_, 0);
    if (!follow_) top_ = top;
    std::uint64_t first = c->Dropped();
    int y = 0;
    for (std::uint64_t line = top.line; y < height && line - first < c->Lines().size(); ++line) {
      const ConsoleLine& l = c->Lines()[line - first];
      std::u32string runes = unicode::Decode(l.Text);
      auto starts = wrap(runes, width);
      Style style = theme.Style(styleOf(l.Kind));
      // Only the top line can start partway through; the lines after it start at their first row.
      for (std::size_t r = line == top.line ? static_cast<std::size_t>(top.row) : 0; r < starts.size() && y < height; ++r) {
        std::size_t to = r + 1 < starts.size() ? starts[r + 1] : runes.size();
        p.Text(0, y++, std::u32string_view(runes).substr(starts[r], to - starts[r]), style);
      }
    }
    // The bar measures lines; a page is about the rows shown.
    auto lines = static_cast<int>(c->Lines().size());
    ui::DrawVScrollBar(p, bounds_.W - 1, 0, height, static_cast<int>(top.line - first), height, lines,
                       {theme.Style("scrollbar"), theme.Style("scrollbar.thumb")});
  } else if (height > 0) {
    p.TextLimited(1, 0, bounds_.W - 1, "Output and evaluated expressions show here", text);
  }
  // The input line was given its bounds in the same coordinates as bounds_, so it gets the outer
  // painter and not p.
  input_->Draw(painter, theme);
}

void ConsoleView::history(int direction) {
  if (history_.empty()) return;
  // With a and b in the history and nothing recalled, Up gives b, then a, and stays there; Down
  // gives b, then an empty input.
  if (direction < 0 && recalled_ > 0) --recalled_;
  if (direction > 0 && recalled_ < history_.size()) ++recalled_;
  input_->SetText(recalled_ < history_.size() ? history_[recalled_] : "");
}

bool ConsoleView::HandleKey(const KeyEvent& key) {
  if (!focused_) return false;
  // One row less than the height, so a page keeps a row of the previous one in sight.
  int page = std::max(1, outputRows() - 1);
  switch (key.key) {
    case Key::Enter: {
      std::string expression = input_->Text();
      Session* s = debugger_.Session();
      // The key counts as handled, but the typed text stays in the input when there is no live
      // session to evaluate it.
      if (expression.empty() || !s || s->State() == State::Ended) return true;
      s->EvaluateInConsole(expression);
      // An expression repeated at once is stored a single time, so Up does not have to pass over
      // its copies.
      if (history_.empty() || history_.back() != expression) history_.push_back(expression);
      recalled_ = history_.size();
      input_->SetText("");
      follow_ = true;
      return true;
    }
    case Key::Up: history(-1); return true;
    case Key::Down: history(+1); return true;
    case Key::PgUp: scroll(-page); return true;
    case Key::PgDn: scroll(page); return true;
    default: return input_->HandleKey(key);
  }
}

bool ConsoleView::HandleMouse(const MouseEvent& e) {
  if (!hit(e)) return false;
  if (e.buttons & WheelUp) {
    scroll(-3);
  } else if (e.buttons & WheelDown) {
    scroll(3);
  } else {
    input_->HandleMouse(e);
  }
  // The event is consumed whether or not the input line made use of it.
  return true;
}

}  // namespace zg::dap
