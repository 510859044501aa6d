// The editing services the application's commands call on an editor view.

#include <algorithm>
#include <string>

#include "editor/view.hpp"
#include "platform/unicode.hpp"

namespace zg::editor {

using buffer::Position;

namespace {

// The leading run of spaces and tabs.
std::string_view indentationOf(std::string_view line) {
  return line.substr(0, std::min(line.find_first_not_of(" \t"), line.size()));
}

}  // namespace

bool View::Copy() {
  if (!selection()) return false;
  clipboard_->SetText(buf().SelectedText());
  return true;
}

bool View::Cut() {
  if (!Copy()) return false;
  buf().DeleteSelection();
  notifyChange();
  return true;
}

bool View::Paste() {
  if (clipboard_->Empty()) return false;
  InsertText(clipboard_->Text());
  return true;
}

void View::InsertText(std::string_view text) {
  buf().Insert(text);
  notifyChange();
}

bool View::Undo() {
  if (!buf().Undo()) return false;
  notifyChange();
  return true;
}

bool View::Redo() {
  if (!buf().Redo()) return false;
  notifyChange();
  return true;
}

void View::SelectAll() {
  buf().SelectAll();
  notifyCursorMove();
}

void View::InsertLine() {
  buf().InsertLineAbove();
  notifyChange();
}

void View::DeleteLine() {
  buf().DeleteLine();
  notifyChange();
}

void View::GoToLine(int n) {
  // The buffer clamps a line past the end to the end of the last line.
  buf().SetCursor(n < 1 ? Position{0, 0} : Position{n - 1, 0});
  notifyCursorMove();
}

void View::Indent() {
  std::optional<buffer::Range> sel = selection();
  if (!sel) {
    buf().Insert("\t");
    notifyChange();
    return;
  }
  rewriteLines(sel->Start.Line, sel->End.Line, [](std::string& line) { line.insert(0, 1, '\t'); });
}

void View::Unindent() {
  std::optional<buffer::Range> sel = selection();
  int first = sel ? sel->Start.Line : cursor().Line;
  int last = sel ? sel->End.Line : cursor().Line;
  rewriteLines(first, last, [](std::string& line) {
    if (line.starts_with('\t')) {
      line.erase(0, 1);
      return;
    }
    std::size_t spaces = 0;
    while (spaces < line.size() && spaces < 8 && line[spaces] == ' ') ++spaces;
    line.erase(0, spaces);
  });
}

// One replacement over the whole lines, so the step undoes at once even when no line changed;
// the cursor ends at the end of the last line and the selection is gone.
void View::rewriteLines(int first, int last, const std::function<void(std::string&)>& edit) {
  std::string text;
  for (int i = first; i <= last; ++i) {
    std::string line = content().Line(i);
    edit(line);
    if (i > first) text += '\n';
    text += line;
  }
  buf().ReplaceRange({first, 0}, {last, content().LineLen(last)}, text);
  notifyChange();
}

void View::InsertSnippet(std::string_view text) {
  if (text.empty()) return;
  std::string line = content().Line(cursor().Line);
  std::string_view indent = indentationOf(line);
  std::string indented;
  indented.reserve(text.size());
  for (std::size_t pos = 0, nl; pos <= text.size(); pos = nl + 1) {
    nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    if (pos > 0) {
      indented += '\n';
      if (nl > pos) indented += indent;
    }
    indented += text.substr(pos, nl - pos);
  }
  buf().Insert(indented);
  notifyChange();
}

int View::wordStart() const {
  Position c = cursor();
  int start = c.Col;
  while (start > 0 && buffer::IsWordRune(content().RuneAt(c.Line, start - 1))) --start;
  return start;
}

std::string View::WordBeforeCursor() const {
  Position c = cursor();
  std::string word;
  for (int i = wordStart(); i < c.Col; ++i) unicode::AppendUTF8(word, content().RuneAt(c.Line, i));
  return word;
}

void View::ReplaceWordBeforeCursor(std::string_view text) {
  Position c = cursor();
  buf().ReplaceRange({c.Line, wordStart()}, c, text);
  notifyChange();
}

}  // namespace zg::editor
