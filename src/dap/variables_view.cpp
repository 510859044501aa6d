/*
 * Shows the session's variables or the watches as rows, and turns keys and clicks into changes of
 * the tree or of the debugger's watch list. Watches fall back to their bare expressions while the
 * tree does not match the list, and a watch being added takes one more row at the end. A single
 * input line does all the editing: edit opens it on a row and notes whether it holds an expression
 * or a value, and commit acts on that note. Nodes are looked up by row at each event and not kept,
 * since the tree may be rebuilt in between.
 */
#include "dap/variables_view.hpp"

namespace zg::dap {

VarTree* VariablesView::tree() const {
  Session* s = debugger_.Session();
  if (!s) return nullptr;
  return kind_ == Variables ? &s->Variables() : &s->Watches();
}

// The root count has to match the expression count before roots can stand for watches; with three
// expressions and two roots the rows are the three expressions, and a row number is then an index
// into Watches().
bool VariablesView::expressionsOnly() const {
  VarTree* t = tree();
  return kind_ == Watches && (!t || t->Roots().size() != debugger_.Watches().size());
}

std::int64_t VariablesView::rowCount() const {
  std::int64_t rows = expressionsOnly() ? static_cast<std::int64_t>(debugger_.Watches().size())
                                        : (tree() ? tree()->RowCount() : 0);
  return rows + (adding_ ? 1 : 0);
}

VarRow VariablesView::rowAt(std::int64_t row) const {
  // The row for a watch being added lies just past the tree's rows, so it gets an empty VarRow
  // here and At keeps its precondition.
  if (expressionsOnly() || !tree() || row >= tree()->RowCount()) return {};
  return tree()->At(row);
}

std::string VariablesView::emptyText() const {
  if (kind_ == Watches) return "Ins adds a watch";
  const Session* s = debugger_.Session();
  if (!s || s->State() == State::Ended) return "No debug session";
  return s->State() == State::Stopped ? "No variables here" : "Variables show when the program stops";
}

void VariablesView::showing(std::int64_t first, std::int64_t count) {
  if (VarTree* t = tree(); t && !expressionsOnly()) t->Need(first, count);
}

void VariablesView::drawRow(const ui::Painter& p, std::int64_t row, const Style& base, bool selected,
                            const theme::Theme& theme) {
  int width = p.Size().W;
  // A selected row is drawn in base throughout, so the highlight is not broken by the colours of
  // its parts.
  auto styled = [&](const char* key) { return selected ? base : theme.Style(key); };
  if (expressionsOnly() || (adding_ && row == rowCount() - 1)) {
    // The row being added has no expression yet and its number is at or past the number of
    // watches, so it stays blank under the editor.
    if (row < static_cast<std::int64_t>(debugger_.Watches().size())) {
      p.TextLimited(2, 0, width - 2, debugger_.Watches()[static_cast<std::size_t>(row)], styled("debug.variable.name"));
    }
    return;
  }
  VarRow r = rowAt(row);
  // The mark stands at twice the depth and the name two columns further; clicked tests for the
  // same mark column, so the two must change together.
  int x = r.Depth * 2;
  if (!r.Node) {
    p.TextLimited(x + 2, 0, width - x - 2, "…", base);
    return;
  }
  const VarNode& n = *r.Node;
  if (n.Expandable()) p.Text(x, 0, std::string_view(n.Expanded ? "▼" : "▶"), base);
  x = p.TextLimited(x + 2, 0, width - x - 2, n.V.Name, styled("debug.variable.name"));
  if (!n.V.Value.empty() || !n.Failure.empty()) {
    x = p.TextLimited(x, 0, width - x, " = ", base);
    std::string value = n.V.Value;
    // A value the adapter spread over lines shows on one.
    for (char& c : value) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    x = p.TextLimited(x, 0, width - x, value, styled(n.Changed ? "debug.variable.changed" : "debug.variable.value"));
    if (!n.Failure.empty()) p.TextLimited(x + 1, 0, width - x - 1, n.Failure, styled("debug.console.error"));
  }
}

void VariablesView::Draw(const ui::Painter& painter, const theme::Theme& theme) {
  RowList::Draw(painter, theme);
  if (!editor_) return;
  std::int64_t y = editRow_ - top_;
  if (y < 0 || y >= bounds_.H) {
    // Scrolled away: where it was edited is out of sight, so the edit ends.
    editor_.reset();
    adding_ = false;
    return;
  }
  // A value at depth 2 is edited from column 6, but never from beyond the middle, so deep nesting
  // leaves room to type.
  int x = editingExpression_ ? 2 : std::min(bounds_.W / 2, 2 + rowAt(editRow_).Depth * 2);
  // One column stays free at the right: in a view 40 wide, a start at 6 leaves a width of 33. The
  // width never drops below 1.
  editor_->SetBounds({bounds_.X + x, bounds_.Y + static_cast<int>(y), std::max(1, bounds_.W - 1 - x), 1});
  editor_->SetFocused(focused_);
  editor_->Draw(painter, theme);
}

void VariablesView::SetFocused(bool focused) {
  RowList::SetFocused(focused);
  if (editor_) editor_->SetFocused(focused);
}

void VariablesView::edit(std::int64_t row, bool expression, std::string text) {
  editor_ = ui::InputLine::NewInputLine(text);
  editor_->SetFocused(focused_);
  editRow_ = row;
  editingExpression_ = expression;
  Select(row);
}

void VariablesView::commit() {
  std::string text = editor_->Text();
  std::int64_t row = editRow_;
  bool expression = editingExpression_;
  // Text, row and kind are copied out first, because the editor closes before the change is made
  // and is gone whatever the outcome.
  editor_.reset();
  if (expression) {
    if (adding_) {
      adding_ = false;
      // An empty text adds nothing, while emptying an existing expression removes that watch.
      if (!text.empty()) debugger_.AddWatch(text);
    } else if (text.empty()) {
      debugger_.RemoveWatch(static_cast<std::size_t>(row));
    } else {
      debugger_.EditWatch(static_cast<std::size_t>(row), text);
    }
    return;
  }
  VarRow r = rowAt(row);
  Session* s = debugger_.Session();
  if (!r.Node || !s) return;
  s->SetVariable(*r.Node, text, [this](Result<void> done) {
    if (!done && OnMessage) OnMessage("Not set: " + done.error().Message());
  });
}

bool VariablesView::HandleKey(const KeyEvent& key) {
  if (editor_ && focused_) {
    if (key.Is(Key::Enter)) {
      commit();
      return true;
    }
    if (key.Is(Key::Esc)) {
      editor_.reset();
      adding_ = false;
      return true;
    }
    // Everything else edits; nothing reaches the list or the window around it meanwhile.
    editor_->HandleKey(key);
    return true;
  }
  return RowList::HandleKey(key);
}

bool VariablesView::HandleMouse(const MouseEvent& event) {
  if (editor_ && editor_->HandleMouse(event)) return true;
  // A press elsewhere in the view gives the edit up without committing, and then still goes to the
  // list as a normal click.
  if (editor_ && event.Pressed(ButtonPrimary) && hit(event)) {
    editor_.reset();
    adding_ = false;
  }
  return RowList::HandleMouse(event);
}

bool VariablesView::rowKey(const KeyEvent& key) {
  VarTree* t = tree();
  VarRow r = rowAt(selected_);
  bool onWatch = kind_ == Watches && selected_ < rowCount() && (expressionsOnly() || (r.Node && !r.Node->Parent));
  if (kind_ == Watches && key.Is(Key::Insert)) {
    // Set before rowCount() is asked, so that the count includes the new row: with two rows it
    // becomes 3 and the editor opens on row 2.
    adding_ = true;
    edit(rowCount() - 1, true, "");
    return true;
  }
  if (kind_ == Watches && key.Is(Key::Delete) && onWatch) {
    // The slot is used where there is a node, since open watches push later ones down: if the
    // first takes 4 rows, the second is at row 4 but has index 1.
    std::size_t index = r.Node ? static_cast<std::size_t>(r.Node->Slot) : static_cast<std::size_t>(selected_);
    debugger_.RemoveWatch(index);
    return true;
  }
  if (key.Is(Key::F2)) {
    if (onWatch) {
      std::size_t index = r.Node ? static_cast<std::size_t>(r.Node->Slot) : static_cast<std::size_t>(selected_);
      if (index < debugger_.Watches().size()) edit(selected_, true, debugger_.Watches()[index]);
    } else if (r.Node && r.Node->Parent && debugger_.Session() && debugger_.Session()->CanSetVariable()) {
      edit(selected_, false, r.Node->V.Value);
    }
    // F2 is taken even when nothing can be edited here.
    return true;
  }
  if (!t || !r.Node) return false;
  if (key.Is(Key::Right)) {
    if (!r.Node->Expanded) {
      t->Expand(*r.Node);
    } else if (r.Node->Slots() > 0) {
      Select(selected_ + 1);
    }
    return true;
  }
  if (key.Is(Key::Left)) {
    if (r.Node->Expanded) {
      t->Collapse(*r.Node);
    } else if (r.Node->Parent) {
      // On a closed node Left climbs to the parent, so repeated presses close the tree from the
      // inside out.
      Select(t->RowOf(*r.Node->Parent));
    }
    return true;
  }
  return false;
}

void VariablesView::choose(std::int64_t row) {
  VarTree* t = tree();
  VarRow r = rowAt(row);
  // A watch with children opens or closes here instead, which leaves F2 as the way to edit its
  // expression.
  if (kind_ == Watches && (expressionsOnly() || (r.Node && !r.Node->Parent && !r.Node->Expandable()))) {
    std::size_t index = r.Node ? static_cast<std::size_t>(r.Node->Slot) : static_cast<std::size_t>(row);
    if (index < debugger_.Watches().size()) edit(row, true, debugger_.Watches()[index]);
    return;
  }
  if (!t || !r.Node) return;
  if (r.Node->Expandable()) {
    r.Node->Expanded ? t->Collapse(*r.Node) : t->Expand(*r.Node);
  } else if (r.Node->Parent && debugger_.Session() && debugger_.Session()->CanSetVariable()) {
    edit(row, false, r.Node->V.Value);
  }
}

bool VariablesView::clicked(std::int64_t row, int x) {
  VarTree* t = tree();
  VarRow r = rowAt(row);
  if (!t || !r.Node || !r.Node->Expandable() || x != r.Depth * 2) return false;
  Select(row);
  r.Node->Expanded ? t->Collapse(*r.Node) : t->Expand(*r.Node);
  return true;
}

}  // namespace zg::dap
