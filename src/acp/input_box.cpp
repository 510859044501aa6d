/*
 * Edits a prompt held as lines of 32-bit characters with an insertion point, and maps both to
 * wrapped screen rows. HandleKey passes keys on to edits or moves; the rows are worked out anew
 * for each vertical move and each drawing. Folded pastes are not marked in the lines: tokensIn
 * finds them by their text, and deletion, cursor moves and drawing ask it where a unit starts and
 * ends. lines_ must keep at least one line, because cursor_ indexes it unchecked. Edits finish
 * with changed(), which moves alone do not call.
 */
#include "acp/input_box.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/unicode.hpp"
#include "theme/theme.hpp"

namespace zg::acp {
namespace {

// "1 line", "3 lines".
std::string counted(std::size_t n, std::string_view word) {
  if (n == 1) return fmt::format("1 {}", word);
  return fmt::format("{} {}s", n, word);
}

// Carriage returns, alone or before a newline, become newlines; one final newline goes.
std::string normalised(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  // Just one newline goes: "a\r\n\r\n" becomes "a\n", while a lone "\r\n" becomes empty and Paste
  // refuses it.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A newline can occur inside a line, because Type inserts it as a character.
bool breaksWord(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n'; }

}  // namespace

void InputBox::SetInput(std::string_view text) {
  lines_.clear();
  std::u32string runes = unicode::Decode(text);
  std::size_t start = 0;
  for (;;) {
    // A final newline yields a last empty line: "a\n" gives "a" and "", with the point on the
    // second. Empty text still gives one line.
    std::size_t nl = runes.find(U'\n', start);
    lines_.push_back(runes.substr(start, nl == std::u32string::npos ? std::u32string::npos : nl - start));
    if (nl == std::u32string::npos) break;
    start = nl + 1;
  }
  cursor_ = static_cast<int>(lines_.size()) - 1;
  column_ = static_cast<int>(lines_.back().size());
  changed();
}

std::string InputBox::Text() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) out += '\n';
    out += unicode::Encode(lines_[i]);
  }
  return out;
}

// Run before column_ is used as a position, since insert, erase and substr throw when it lies past
// the end of the line.
void InputBox::clampColumn() { column_ = std::clamp(column_, 0, static_cast<int>(lines_[cursor_].size())); }

std::vector<InputBox::Span> InputBox::tokensIn(const std::u32string& line) const {
  std::vector<Span> found;
  for (const std::u32string& token : tokens_) {
    if (token.empty()) continue;
    for (std::size_t at = line.find(token); at != std::u32string::npos; at = line.find(token, at + token.size())) {
      found.push_back({static_cast<int>(at), static_cast<int>(at + token.size())});
    }
  }
  // The matches were gathered token by token, so they need sorting by start before the pass below
  // can drop any that overlaps the one kept before it.
  std::sort(found.begin(), found.end(), [](const Span& a, const Span& b) { return a.Start < b.Start; });
  std::vector<Span> spans;
  for (const Span& s : found) {
    if (spans.empty() || s.Start >= spans.back().End) spans.push_back(s);
  }
  return spans;
}

void InputBox::Type(std::u32string_view text) {
  if (text.empty()) return;
  clampColumn();
  lines_[cursor_].insert(static_cast<std::size_t>(column_), text);
  column_ += static_cast<int>(text.size());
  changed();
}

void InputBox::NewLine() {
  clampColumn();
  std::u32string rest = lines_[cursor_].substr(static_cast<std::size_t>(column_));
  lines_[cursor_].erase(static_cast<std::size_t>(column_));
  lines_.insert(lines_.begin() + cursor_ + 1, std::move(rest));
  ++cursor_;
  column_ = 0;
  changed();
}

void InputBox::DeleteBackward() {
  clampColumn();
  std::u32string& line = lines_[cursor_];
  // A token ending at the point goes as a whole. Its entry in pastes_ stays, so numbering and
  // stored text are unaffected.
  for (const Span& s : tokensIn(line)) {
    if (s.End == column_) {
      line.erase(static_cast<std::size_t>(s.Start), static_cast<std::size_t>(s.End - s.Start));
      column_ = s.Start;
      changed();
      return;
    }
  }
  if (column_ > 0) {
    line.erase(static_cast<std::size_t>(column_ - 1), 1);
    --column_;
    changed();
  } else if (cursor_ > 0) {
    std::u32string& above = lines_[cursor_ - 1];
    // Taken before the join, so the point lands on the seam: "ab" and "cd" become "abcd" with
    // column 2. The erase comes last because line refers to the element it removes.
    column_ = static_cast<int>(above.size());
    above += line;
    lines_.erase(lines_.begin() + cursor_);
    --cursor_;
    changed();
  }
}

void InputBox::DeleteForward() {
  clampColumn();
  std::u32string& line = lines_[cursor_];
  for (const Span& s : tokensIn(line)) {
    if (s.Start == column_) {
      line.erase(static_cast<std::size_t>(s.Start), static_cast<std::size_t>(s.End - s.Start));
      changed();
      return;
    }
  }
  if (column_ < static_cast<int>(line.size())) {
    line.erase(static_cast<std::size_t>(column_), 1);
    changed();
  }
}

void InputBox::Left() {
  clampColumn();
  // Tokens are tried before single characters, so the point steps over the whole token and does
  // not land inside it.
  for (const Span& s : tokensIn(lines_[cursor_])) {
    if (s.End == column_) {
      column_ = s.Start;
      return;
    }
  }
  if (column_ > 0) {
    --column_;
  } else if (cursor_ > 0) {
    --cursor_;
    column_ = static_cast<int>(lines_[cursor_].size());
  }
}

void InputBox::Right() {
  clampColumn();
  for (const Span& s : tokensIn(lines_[cursor_])) {
    if (s.Start == column_) {
      column_ = s.End;
      return;
    }
  }
  if (column_ < static_cast<int>(lines_[cursor_].size())) {
    ++column_;
  } else if (cursor_ + 1 < static_cast<int>(lines_.size())) {
    ++cursor_;
    column_ = 0;
  }
}

std::vector<InputRow> InputBox::Rows(int width) const {
  width = std::max(width, 1);
  std::vector<InputRow> rows;
  for (int li = 0; li < static_cast<int>(lines_.size()); ++li) {
    const std::u32string& line = lines_[li];
    const int n = static_cast<int>(line.size());
    int start = 0;
    // For "hello world" at width 8, eight characters fit and the last space among them is at 5,
    // giving rows [0, 6) and [6, 11). The search starts at fit itself, so a space just past the
    // width stays on this row. Taking at least one character keeps the loop advancing when not
    // even one fits.
    for (int fit; (fit = static_cast<int>(unicode::FitWidth(std::u32string_view(line).substr(start), width))) < n - start;) {
      // Break after the last space that keeps the row within the width (in cells), the space
      // staying at the row's end; a word wider than that is split between characters.
      int end = start + std::max(fit, 1);
      for (int k = fit; k >= 0; --k) {
        if (line[start + k] == U' ') {
          end = start + k + 1;
          break;
        }
      }
      rows.push_back({li, start, end});
      start = end;
    }
    // Pushed even when nothing is left, so an empty line has a row. "hello " at width 5 gives [0,
    // 6) and then [6, 6), where the caret can stand.
    rows.push_back({li, start, n});
  }
  return rows;
}

InputBox::Caret InputBox::CaretIn(const std::vector<InputRow>& rows) const {
  const int column = std::clamp(column_, 0, static_cast<int>(lines_[cursor_].size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const InputRow& r = rows[i];
    if (r.Line != cursor_) continue;
    bool last = i + 1 == rows.size() || rows[i + 1].Line != r.Line;
    // A column equal to the end of a wrapped row belongs to the next row; only the line's last row
    // accepts its own end. With rows [0, 6) and [6, 11), column 6 is on the second and column 11
    // still is.
    if (r.End > column || (last && r.End >= column)) {
      std::u32string_view before = std::u32string_view(lines_[cursor_]).substr(r.Start, column - r.Start);
      return {static_cast<int>(i), unicode::StringWidth(before)};
    }
  }
  return {std::max(static_cast<int>(rows.size()) - 1, 0), 0};
}

bool InputBox::MoveRows(int by, int width) {
  std::vector<InputRow> rows = Rows(width);
  Caret caret = CaretIn(rows);
  int target = caret.Row + by;
  if (target < 0 || target >= static_cast<int>(rows.size())) return false;
  const InputRow& r = rows[target];
  // If the point were put at the end of a wrapped row, CaretIn would place it on the row below,
  // hence the shortening that follows.
  int length = r.End - r.Start;
  // A row that wraps ends in the space it broke after; the point never sits past it.
  if (target + 1 < static_cast<int>(rows.size()) && rows[target + 1].Line == r.Line) --length;
  cursor_ = r.Line;
  std::u32string_view text = std::u32string_view(lines_[cursor_]).substr(r.Start, std::max(length, 0));
  // The caret's cell is turned back into a character count, as wide characters take more than one
  // cell. The cell is not remembered, so passing through a short row shortens it for later moves.
  column_ = r.Start + static_cast<int>(unicode::FitWidth(text, caret.Column));
  for (const Span& s : tokensIn(lines_[cursor_])) {
    if (s.Start < column_ && column_ < s.End) {
      // Snaps to the nearer edge of a token, and to its end when both are equally far: in a token
      // [0, 30), column 10 goes to 0 and column 15 to 30.
      column_ = column_ - s.Start < s.End - column_ ? s.Start : s.End;
      break;
    }
  }
  return true;
}

bool InputBox::Paste(std::string_view text) {
  std::u32string runes = unicode::Decode(normalised(text));
  if (runes.empty()) return false;
  // Counted in characters, not bytes: 200 on one line are typed in, 201 are folded.
  if (runes.find(U'\n') == std::u32string::npos && runes.size() <= static_cast<std::size_t>(pasteInlineLimit)) {
    Type(runes);
    return true;
  }
  ++pasteCount_;
  // The final newline is already gone, so lines are newlines plus one: "a\nb" gives "2 lines" and
  // "3 chars".
  std::size_t lineCount = static_cast<std::size_t>(std::count(runes.begin(), runes.end(), U'\n')) + 1;
  std::string token = fmt::format("[Pasted #{} · {} · {}]", pasteCount_, counted(lineCount, "line"),
                                  counted(runes.size(), "char"));
  // Stores the normalised text, the same text the counts in the token describe.
  pastes_.push_back({token, unicode::Encode(runes)});
  tokens_.push_back(unicode::Decode(token));
  Type(tokens_.back());
  return true;
}

void InputBox::Clear() {
  lines_.assign(1, std::u32string());
  cursor_ = 0;
  column_ = 0;
  // Both lists go together, since they describe the same pastes. pasteCount_ stays, so a later
  // token never repeats an earlier number.
  pastes_.clear();
  tokens_.clear();
  changed();
}

std::u32string InputBox::TypedWord(int* wordStart) const {
  const std::u32string& line = lines_[cursor_];
  // Clamped into a copy, because this method is const and may not correct column_ itself.
  const int column = std::clamp(column_, 0, static_cast<int>(line.size()));
  int start = column;
  while (start > 0 && !breaksWord(line[start - 1])) --start;
  if (wordStart) *wordStart = start;
  return line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(column - start));
}

void InputBox::ReplaceTypedWord(std::u32string_view text) {
  int start = 0;
  std::u32string word = TypedWord(&start);
  std::u32string& line = lines_[cursor_];
  // In "ask @al" with the point at 7 the word starts at 4; replacing it by "@alice" puts the point
  // at 10. Text after the point is kept.
  line.replace(static_cast<std::size_t>(start), word.size(), text);
  column_ = start + static_cast<int>(text.size());
  changed();
}

bool InputBox::HandleKey(const KeyEvent& key, int width) {
  switch (key.key) {
    case Key::Rune:
      // False leaves the key to the caller. Deletions and sideways moves return true even when
      // there was nothing to delete or nowhere to go.
      if (key.Has(ModCtrl) || key.Has(ModAlt)) return false;
      Type(std::u32string_view(&key.ch, 1));
      return true;
    case Key::Backspace:
    case Key::Backspace2:
      DeleteBackward();
      return true;
    case Key::Delete:
      DeleteForward();
      return true;
    case Key::Left:
      Left();
      return true;
    case Key::Right:
      Right();
      return true;
    case Key::Home:
      Home();
      return true;
    case Key::End:
      End();
      return true;
    case Key::Up:
      // Up on the first row returns false, as does Down on the last, so the caller can tell that
      // the point did not move.
      return MoveRows(-1, width);
    case Key::Down:
      return MoveRows(1, width);
    default:
      return false;
  }
}

void InputBox::Draw(const ui::Painter& p, int top, const theme::Theme& theme, bool showCursor) const {
  const Style body = theme.Style("window.body");
  const Style token = theme.Style("syntax.type").Background(body.bg);
  // Two cells go to the indent and one stays free on the right: at width 20 rows hold 17 cells,
  // and a caret after a full row stands in cell 19, the last one.
  std::vector<InputRow> rows = Rows(p.Size().W - 3);
  Caret caret = CaretIn(rows);
  // The caret's row is always one of the rows shown.
  const int first = std::max(caret.Row - (InputHeight - 1), 0);
  // The mark belongs to row 0 and scrolls away with it: a caret on row 4 makes first 2.
  if (first == 0) p.SetCell(0, top, U'>', theme.Style("syntax.keyword").Background(body.bg));
  for (int i = 0; i < InputHeight && first + i < static_cast<int>(rows.size()); ++i) {
    const InputRow& row = rows[first + i];
    const std::u32string& line = lines_[row.Line];
    std::vector<Span> spans = tokensIn(line);
    std::u32string_view text = std::u32string_view(line).substr(row.Start, row.End - row.Start);
    p.StyledText(inputIndent, top + i, text, [&](std::size_t k) {
      // Spans count from the start of the line, so the offset within the row is shifted; a token
      // wrapped over two rows is coloured on both.
      int c = row.Start + static_cast<int>(k);
      bool inToken = std::any_of(spans.begin(), spans.end(), [c](const Span& s) { return s.Start <= c && c < s.End; });
      return inToken ? token : body;
    });
  }
  if (showCursor) p.ShowCursor(inputIndent + caret.Column, top + caret.Row - first);
}

}  // namespace zg::acp
