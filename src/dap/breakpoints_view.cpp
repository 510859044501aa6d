/*
 * Shows exception filters, function breakpoints and file breakpoints as one flat run of numbered
 * rows, and turns keys and clicks on a row into changes. Drawing, toggling, deleting and choosing
 * all resolve the row through item(), so rowCount() has to count the same groups. A change is
 * stored in the debugger's Breakpoints first and announced second: filters and functions straight
 * to an active session, line breakpoints through BreakpointsChanged with their path.
 */
#include "dap/breakpoints_view.hpp"

#include "platform/files.hpp"

namespace zg::dap {

std::int64_t BreakpointsView::rowCount() const {
  const Breakpoints& bs = debugger_.Breakpoints();
  std::int64_t rows = static_cast<std::int64_t>(bs.Filters().size() + bs.Functions().size());
  for (const auto& [path, list] : bs.Files()) rows += static_cast<std::int64_t>(list.size());
  return rows;
}

// Takes each group's size off the row until it falls inside one. With 2 filters, 1 function and a
// first file of 3 breakpoints, row 4 becomes 2, then 1, which is that file's second breakpoint.
// The result points into the lists, so it holds only until they change.
BreakpointsView::Item BreakpointsView::item(std::int64_t row) const {
  const Breakpoints& bs = debugger_.Breakpoints();
  auto filters = static_cast<std::int64_t>(bs.Filters().size());
  if (row < filters) return {&bs.Filters()[static_cast<std::size_t>(row)]};
  row -= filters;
  auto functions = static_cast<std::int64_t>(bs.Functions().size());
  if (row < functions) return {nullptr, static_cast<int>(row)};
  row -= functions;
  for (const auto& [path, list] : bs.Files()) {
    auto n = static_cast<std::int64_t>(list.size());
    if (row < n) return {nullptr, -1, &path, &list[static_cast<std::size_t>(row)]};
    row -= n;
  }
  // A row past the end gives an empty Item, for which toggle() does nothing.
  return {};
}

void BreakpointsView::drawRow(const ui::Painter& p, std::int64_t row, const Style& base, bool selected,
                              const theme::Theme& theme) {
  Item it = item(row);
  int width = p.Size().W;
  bool enabled = it.filter ? it.filter->Enabled
                           : it.function >= 0 ? debugger_.Breakpoints().Functions()[static_cast<std::size_t>(it.function)].Enabled
                                              : it.line && it.line->Enabled;
  p.Text(0, 0, std::string_view(enabled ? "[×] " : "[ ] "), base);
  if (it.filter) {
    p.TextLimited(4, 0, width - 4, it.filter->Label.empty() ? it.filter->Filter : it.filter->Label, base);
    return;
  }
  const Verification* v = nullptr;
  std::string text, detail;
  if (it.function >= 0) {
    const FunctionBreakpoint& f = debugger_.Breakpoints().Functions()[static_cast<std::size_t>(it.function)];
    v = &f.Verification;
    text = f.Name + "()";
    if (!f.Condition.empty()) detail += " if " + f.Condition;
  } else if (it.line) {
    const SourceBreakpoint& b = *it.line;
    v = &b.Verification;
    text = fmt::format("{}:{}", BaseName(*it.path), b.Line + 1);
    // The arrow appears only when the adapter verified the breakpoint on another line. Both lines
    // count from 0 and are shown from 1: set on 9 and verified on 11 reads ":10 → 12".
    if (v->Verified && v->Line >= 0 && v->Line != b.Line) text += fmt::format(" → {}", v->Line + 1);
    if (!b.Condition.empty()) detail += " if " + b.Condition;
    if (!b.HitCondition.empty()) detail += " hits " + b.HitCondition;
    if (!b.LogMessage.empty()) detail += " logs " + b.LogMessage;
  } else {
    return;
  }
  // Unverified only says something while a session runs: without one nothing is verified.
  bool active = debugger_.Active();
  // Disabled is tested first, so a disabled breakpoint never shows as unverified. The hollow ring
  // stands for both states; the style tells them apart.
  const char* mark = !enabled ? "debug.breakpoint.disabled"
                     : active && !v->Verified ? "debug.breakpoint.unverified"
                                              : "debug.breakpoint";
  p.Text(4, 0, std::string_view(!enabled || (active && !v->Verified) ? "○" : "●"), selected ? base : theme.Style(mark));
  int x = p.TextLimited(6, 0, width - 6, text, base);
  if (!v->Message.empty() && active) detail += " — " + v->Message;
  p.TextLimited(x, 0, width - x, detail, selected ? base : theme.Style("debug.variable.value"));
}

void BreakpointsView::toggle(std::int64_t row) {
  Breakpoints& bs = debugger_.Breakpoints();
  Item it = item(row);
  // Stays null without an active session; the change is then only stored.
  Session* s = debugger_.Active() ? debugger_.Session() : nullptr;
  if (it.filter) {
    bs.SetFilterEnabled(it.filter->Filter, !it.filter->Enabled);
    if (s) s->SendExceptionFilters();
  } else if (it.function >= 0) {
    auto& f = bs.Functions()[static_cast<std::size_t>(it.function)];
    f.Enabled = !f.Enabled;
    if (s) s->SendFunctionBreakpoints();
  } else if (it.line) {
    std::string path = *it.path;
    bs.SetEnabled(path, it.line->Line, !it.line->Enabled);
    debugger_.BreakpointsChanged(path);
  }
}

// With no rows the key is left to others before any row is looked up. Del on an exception filter
// removes nothing, but still counts as handled.
bool BreakpointsView::rowKey(const KeyEvent& key) {
  if (rowCount() == 0) return false;
  if (key.IsChar(U' ')) {
    toggle(selected_);
    return true;
  }
  if (!key.Is(Key::Delete)) return false;
  Breakpoints& bs = debugger_.Breakpoints();
  Item it = item(selected_);
  if (it.function >= 0) {
    bs.Functions().erase(bs.Functions().begin() + it.function);
    if (debugger_.Active()) debugger_.Session()->SendFunctionBreakpoints();
  } else if (it.line) {
    // Copied first, because it.path points into the lists: removing a file's last breakpoint drops
    // its entry, and the path is still needed for the announcement.
    std::string path = *it.path;
    bs.Remove(path, it.line->Line);
    debugger_.BreakpointsChanged(path);
  }
  // After a removal the same number stands for the following row, or for none if the last row
  // went, so the selection is set anew.
  Select(selected_);
  return true;
}

// Only a line breakpoint has a place to open; filters and functions are toggled instead. Without
// OnOpen, choosing a line breakpoint does nothing.
void BreakpointsView::choose(std::int64_t row) {
  Item it = item(row);
  if (it.line && OnOpen) {
    OnOpen(*it.path, it.line->Line);
  } else if (!it.line) {
    toggle(row);
  }
}

// Columns 0 to 2 are the box "[×]"; a click further right is reported as not handled.
bool BreakpointsView::clicked(std::int64_t row, int x) {
  if (x > 2) return false;
  Select(row);
  toggle(row);
  return true;
}

}  // namespace zg::dap
