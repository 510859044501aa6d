/*
 * Lists the session's threads, with the frames of the chosen one slotted in right below it. line()
 * translates a row number into a thread, a frame or the trailing "…" row, and rowCount() must
 * agree with it. Nothing is cached: each call asks the debugger for its session again and copes
 * with there being none. Frames are loaded in parts, and drawing the "…" row or choosing it leads
 * to a request for more.
 */
#include "dap/call_stack_view.hpp"

#include "platform/files.hpp"

namespace zg::dap {

namespace {

// Without a total from the adapter, a loaded count that is a whole multiple of FramePage is taken
// to mean more. Were the page 20, then 40 loaded frames would suggest more and 43 would not.
bool moreFrames(const Session& s) {
  auto loaded = static_cast<std::int64_t>(s.Frames().size());
  if (s.TotalFrames()) return *s.TotalFrames() > loaded;
  return loaded > 0 && loaded % FramePage == 0;
}

std::string where(const Frame& f) {
  if (f.Source.Path.empty() && f.Source.Name.empty()) return {};
  std::string name = f.Source.Path.empty() ? f.Source.Name : BaseName(f.Source.Path);
  return fmt::format("{}:{}", name, f.Line + 1);
}

}  // namespace

std::string CallStackView::emptyText() const {
  const Session* s = debugger_.Session();
  if (!s || s->State() == State::Ended) return "No debug session";
  return s->State() == State::Starting ? "Starting…" : "Running…";
}

// Counts the row down past each thread. With threads A, B (chosen, 3 frames) and C, row 3 is 2
// after A and 1 after B, so it is B's frame 1.
CallStackView::Line CallStackView::line(std::int64_t row) const {
  const Session* s = debugger_.Session();
  if (!s) return {};
  for (const Thread& t : s->Threads()) {
    if (row-- == 0) return {&t};
    if (t.Id != s->ThreadId()) continue;
    auto frames = static_cast<std::int64_t>(s->Frames().size());
    if (row < frames) return {&t, static_cast<int>(row)};
    row -= frames;
    // The row is counted down only if the "…" row exists; otherwise the threads below would be off
    // by one.
    if (moreFrames(*s) && row-- == 0) return {&t, -1, true};
  }
  return {};
}

std::int64_t CallStackView::rowCount() const {
  const Session* s = debugger_.Session();
  if (!s) return 0;
  std::int64_t rows = static_cast<std::int64_t>(s->Threads().size());
  // The chosen id may not be in the thread list. line() then never reaches the frames, so counting
  // them would add rows with nothing behind them.
  bool chosen = std::ranges::any_of(s->Threads(), [&](const Thread& t) { return t.Id == s->ThreadId(); });
  if (chosen) rows += static_cast<std::int64_t>(s->Frames().size()) + (moreFrames(*s) ? 1 : 0);
  return rows;
}

void CallStackView::showing(std::int64_t first, std::int64_t count) {
  Session* s = debugger_.Session();
  // Stops at the "…" row, so one call asks for more frames at most once.
  for (std::int64_t r = first; r < first + count && r < rowCount(); ++r) {
    if (line(r).more) return s->MoreFrames();
  }
}

void CallStackView::drawRow(const ui::Painter& p, std::int64_t row, const Style& base, bool selected,
                            const theme::Theme& theme) {
  const Session* s = debugger_.Session();
  Line l = line(row);
  if (!s || !l.thread) return;
  int width = p.Size().W;
  // Tested before the frame number, because the "…" row carries frame -1 just as a thread row
  // does.
  if (l.more) {
    p.TextLimited(4, 0, width - 4, "…", base);
    return;
  }
  if (l.frame < 0) {
    bool chosen = l.thread->Id == s->ThreadId();
    std::string text = (chosen ? "▼ " : "▶ ") + l.thread->Name;
    if (chosen && s->State() == State::Stopped) {
      text += s->Stopped().Description.empty() ? " (stopped: " + s->Stopped().Reason + ")" : " (" + s->Stopped().Description + ")";
    }
    p.TextLimited(0, 0, width, text, base);
    return;
  }
  const Frame& f = s->Frames()[static_cast<std::size_t>(l.frame)];
  bool current = l.frame == s->FrameIndex();
  if (current) p.Text(2, 0, std::string_view("►"), selected ? base : theme.Style("debug.stopped"));
  Style name = base;
  if (f.Subtle && !selected) name.attrs |= AttrDim;
  int x = p.TextLimited(4, 0, width - 4, f.Name, name);
  std::string at = where(f);
  // The place needs a gap of two columns after the name and is left out when no room remains.
  if (!at.empty() && x + 2 < width) {
    Style place = selected ? base : theme.Style("debug.variable.value");
    p.TextLimited(x + 2, 0, width - x - 2, at, place);
  }
}

void CallStackView::choose(std::int64_t row) {
  Session* s = debugger_.Session();
  Line l = line(row);
  if (!s || !l.thread) return;
  if (l.more) return s->MoreFrames();
  if (l.frame < 0) return s->SelectThread(l.thread->Id);
  // The session moves to the frame before OnFrame runs, so a listener that asks the session finds
  // the new selection.
  s->SelectFrame(l.frame);
  if (OnFrame) OnFrame(s->Frames()[static_cast<std::size_t>(l.frame)]);
}

}  // namespace zg::dap
