/*
 * Holds a text as packed lines with a cursor, an optional selection anchor and flags for the line
 * ends. The editing methods go through replaceWith, which clamps and orders the range, saves the
 * old lines for undo, lets splice change lines_ and passes the finished record to record. splice
 * also raises revision_ and notes which lines changed, which ChangedLinesSince reads. coalesce_
 * says whether the next change may join the newest undo step, so typing and Backspace set it after
 * their change, while cursor moves and ReplaceRange clear it. The code counts on lines_ having at
 * least one line.
 */
#include "buffer/buffer.hpp"

#include <algorithm>
#include <utility>

#include "buffer/file_lines.hpp"
#include "platform/unicode.hpp"

namespace zg::buffer {

bool IsWordRune(char32_t r) { return r == '_' || unicode::IsLetter(r) || unicode::IsDigit(r); }

namespace {

// Text split at every "\n"; the empty text is one empty line.
std::vector<PackedLine> splitText(std::string_view text) {
  // "a\nb\n" gives "a", "b" and "". There is at least one part even for an empty text, which
  // splice needs because it reads parts[0].
  std::vector<PackedLine> parts;
  for (std::size_t pos = 0;;) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) {
      parts.push_back(PackedLine::FromText(text.substr(pos)));
      return parts;
    }
    parts.push_back(PackedLine::FromText(text.substr(pos, nl - pos)));
    pos = nl + 1;
  }
}

bool isIndent(char32_t r) { return r == ' ' || r == '\t'; }

}  // namespace

Buffer::Buffer() { lines_.PushBack(PackedLine()); }

Buffer Buffer::FromText(std::string text) {
  Buffer buf;
  // Without a memory limit or a context to cancel, taking the text cannot fail.
  (void)buf.load(std::move(text), OpenOptions{}, SIZE_MAX, 1.0);
  return buf;
}

// ---- Whole text ----

void Buffer::SetText(std::string_view text) {
  // One "\r\n" anywhere selects CRLF for the whole text. A last "\n" is kept as a flag, which join
  // turns back into a line end.
  LineEnds ends{text.find("\r\n") != std::string_view::npos, !text.empty() && text.back() == '\n'};
  std::vector<PackedLine> parts;
  ForEachFileLine(text, ends.crlf, [&](std::string_view line) { parts.push_back(PackedLine::FromText(line)); });
  // Cleared first so that replacing the whole text does not join a run of typing.
  coalesce_ = false;
  // A line number past the end clamps to the end of the text, so this covers all the old lines in
  // one change. It leaves the cursor at the end, hence the reset below.
  replaceWith({0, 0}, Clamp({LineCount(), 0}), std::move(parts), ends);
  cursor_ = {0, 0};
  anchor_.reset();
  coalesce_ = false;
}

template <class Append>
std::string Buffer::join(Append append) const {
  std::string_view eol = crlf_ ? "\r\n" : "\n";
  // Only a size to reserve: it counts runes, so text outside ASCII can need more bytes and the
  // string then grows as usual.
  std::size_t total = 0;
  lines_.ForEach([&](const PackedLine& line) { total += line.size() + eol.size(); });
  std::string out;
  out.reserve(total);
  bool first = true;
  lines_.ForEach([&](const PackedLine& line) {
    if (!first) out.append(eol);
    first = false;
    append(line, out);
  });
  if (finalNewline_) out.append(eol);
  return out;
}

std::string Buffer::Text() const {
  return join([](const PackedLine& line, std::string& out) { line.AppendRaw(out); });
}

std::string Buffer::ValidText() const {
  return join([](const PackedLine& line, std::string& out) { line.AppendUTF8(out); });
}

// ---- Lines ----

std::string Buffer::Line(int i) const {
  std::string out;
  // A line number out of range gives the same empty string as an empty line, so callers that care
  // must check LineCount.
  if (i >= 0 && i < LineCount()) lines_[i].AppendRaw(out);
  return out;
}

int Buffer::LineLen(int i) const {
  return i >= 0 && i < LineCount() ? static_cast<int>(lines_[i].size()) : 0;
}

char32_t Buffer::RuneAt(int line, int col) const {
  if (line < 0 || line >= LineCount()) return 0;
  const PackedLine& l = lines_[line];
  // The column just after the last rune also gives 0.
  return col >= 0 && static_cast<std::size_t>(col) < l.size() ? l[static_cast<std::size_t>(col)] : 0;
}

void Buffer::LineRunes(int i, std::u32string& out, std::size_t limit) const {
  out.clear();
  if (i < 0 || i >= LineCount()) return;
  const PackedLine& l = lines_[i];
  l.AppendRunes(out, 0, std::min(l.size(), limit));
}

// Adds to out without clearing it, unlike LineRunes. Both ends are clamped, so on a line of 5
// runes 3 to 9 adds runes 3 and 4, and a reversed range adds nothing.
void Buffer::AppendLineRunes(int i, int from, int to, std::u32string& out) const {
  if (i < 0 || i >= LineCount()) return;
  const PackedLine& l = lines_[i];
  auto a = static_cast<std::size_t>(std::clamp(from, 0, static_cast<int>(l.size())));
  auto b = static_cast<std::size_t>(std::clamp(to, 0, static_cast<int>(l.size())));
  if (a < b) l.AppendRunes(out, a, b);
}

int Buffer::UTF16Column(Position p) const {
  if (p.Line < 0 || p.Line >= LineCount() || p.Col <= 0) return 0;
  // A rune above U+FFFF takes two UTF-16 units, so column 1 right after such a rune becomes 2.
  return static_cast<int>(lines_[p.Line].UTF16Units(static_cast<std::size_t>(p.Col)));
}

std::u32string Buffer::LineRunes(int i) const {
  std::u32string out;
  LineRunes(i, out);
  return out;
}

std::optional<LineChange> Buffer::ChangedLinesSince(std::uint64_t revision) const {
  return changes_.Since(revision, revision_);
}

// A line before the text gives its start and a line after it gives its end, whatever the column.
// Callers use {LineCount(), 0} to mean the end of the text.
Position Buffer::Clamp(Position p) const {
  if (p.Line < 0) return {0, 0};
  if (p.Line >= LineCount()) return {LineCount() - 1, LineLen(LineCount() - 1)};
  return {p.Line, std::clamp(p.Col, 0, LineLen(p.Line))};
}

// ---- Cursor movement ----

void Buffer::moveTo(Position p) {
  cursor_ = Clamp(p);
  anchor_.reset();
  coalesce_ = false;
}

void Buffer::MoveLeft() {
  if (cursor_.Col > 0) {
    moveTo({cursor_.Line, cursor_.Col - 1});
  } else if (cursor_.Line > 0) {
    moveTo({cursor_.Line - 1, LineLen(cursor_.Line - 1)});
  }
}

void Buffer::MoveRight() {
  if (cursor_.Col < LineLen(cursor_.Line)) {
    moveTo({cursor_.Line, cursor_.Col + 1});
  } else if (cursor_.Line < LineCount() - 1) {
    moveTo({cursor_.Line + 1, 0});
  }
}

// The column is clamped to the new line and the old one is not remembered: going from column 10 to
// a line of 4 runes leaves the cursor at 4.
void Buffer::MoveUp() { moveTo(cursor_.Line > 0 ? Position{cursor_.Line - 1, cursor_.Col} : Position{0, 0}); }

void Buffer::MoveDown() {
  moveTo(cursor_.Line < LineCount() - 1 ? Position{cursor_.Line + 1, cursor_.Col}
                                        : Position{cursor_.Line, LineLen(cursor_.Line)});
}

void Buffer::MoveLineStart() { moveTo({cursor_.Line, 0}); }
void Buffer::MoveLineEnd() { moveTo({cursor_.Line, LineLen(cursor_.Line)}); }
void Buffer::MoveBufferStart() { moveTo({0, 0}); }
void Buffer::MoveBufferEnd() { moveTo({LineCount(), 0}); }

void Buffer::MoveWordLeft() {
  if (cursor_.Col == 0) {
    MoveLeft();
    return;
  }
  // Steps back over separators, then over the word before them: in "foo  bar", column 5 goes to 3
  // and then to 0.
  const PackedLine& l = lines_[cursor_.Line];
  std::size_t col = static_cast<std::size_t>(cursor_.Col);
  while (col > 0 && !IsWordRune(l[col - 1])) --col;
  while (col > 0 && IsWordRune(l[col - 1])) --col;
  moveTo({cursor_.Line, static_cast<int>(col)});
}

// Goes past the rest of the word and the separators after it, so in "foo  bar" column 1 lands on
// 5. At the end of a line it moves only to the start of the next.
void Buffer::MoveWordRight() {
  const PackedLine& l = lines_[cursor_.Line];
  std::size_t col = static_cast<std::size_t>(cursor_.Col);
  if (col == l.size()) {
    MoveRight();
    return;
  }
  while (col < l.size() && IsWordRune(l[col])) ++col;
  while (col < l.size() && !IsWordRune(l[col])) ++col;
  moveTo({cursor_.Line, static_cast<int>(col)});
}

void Buffer::SetCursor(Position p) { moveTo(p); }

// ---- Selection ----

std::optional<Range> Buffer::Selection() const {
  // An anchor at the cursor counts as no selection. Otherwise the range is put in text order,
  // whichever way it was made.
  if (!anchor_ || *anchor_ == cursor_) return std::nullopt;
  return anchor_->Before(cursor_) ? Range{*anchor_, cursor_} : Range{cursor_, *anchor_};
}

void Buffer::StartSelection() {
  // An anchor already set is kept, so repeated calls extend the same selection.
  if (!anchor_) anchor_ = cursor_;
  coalesce_ = false;
}

void Buffer::SetCursorKeepingSelection(Position p) {
  cursor_ = Clamp(p);
  coalesce_ = false;
}

void Buffer::ClearSelection() {
  anchor_.reset();
  coalesce_ = false;
}

void Buffer::SelectAll() {
  // This move drops any old anchor, so the selection starts at the beginning of the text.
  MoveBufferStart();
  Extend(&Buffer::MoveBufferEnd);
}

void Buffer::SelectWord(Position p) {
  p = Clamp(p);
  const PackedLine& l = lines_[p.Line];
  std::size_t col = static_cast<std::size_t>(p.Col);
  // Only the rune at p counts, not the one before it: in "foo bar" column 5 selects 4 to 7, while
  // column 3 just places the cursor.
  if (col == l.size() || !IsWordRune(l[col])) {
    moveTo(p);
    return;
  }
  std::size_t start = col;
  while (start > 0 && IsWordRune(l[start - 1])) --start;
  std::size_t end = col;
  while (end < l.size() && IsWordRune(l[end])) ++end;
  anchor_ = Position{p.Line, static_cast<int>(start)};
  cursor_ = {p.Line, static_cast<int>(end)};
  coalesce_ = false;
}

std::string Buffer::SelectedText() const {
  auto sel = Selection();
  if (!sel) return {};
  std::string out;
  bool first = true;
  for (const PackedLine& line : copyRange(sel->Start, sel->End)) {
    // Lines are joined with "\n" even when the buffer uses CRLF.
    if (!first) out += '\n';
    first = false;
    line.AppendRaw(out);
  }
  return out;
}

bool Buffer::DeleteSelection() {
  auto sel = Selection();
  anchor_.reset();
  if (!sel) return false;
  ReplaceRange(sel->Start, sel->End, "");
  return true;
}

// ---- Editing ----

std::vector<PackedLine> Buffer::copyRange(Position a, Position b) const {
  // Needs a clamped range with a not after b. The result has one part per line touched, the shape
  // splice takes: "abc", "de", "fgh" from {0, 1} to {2, 2} gives "bc", "de", "fg".
  auto it = lines_.At(a.Line);
  if (a.Line == b.Line) {
    PackedLine::Slice only{&*it, static_cast<std::size_t>(a.Col), static_cast<std::size_t>(b.Col)};
    return {PackedLine::Join({&only, 1})};
  }
  std::vector<PackedLine> out;
  out.reserve(static_cast<std::size_t>(b.Line - a.Line + 1));
  PackedLine::Slice head{&*it, static_cast<std::size_t>(a.Col), it->size()};
  out.push_back(PackedLine::Join({&head, 1}));
  for (int line = a.Line + 1; line < b.Line; ++line) out.push_back(*++it);
  ++it;
  PackedLine::Slice tail{&*it, 0, static_cast<std::size_t>(b.Col)};
  out.push_back(PackedLine::Join({&tail, 1}));
  return out;
}

Position Buffer::splice(Position a, Position b, std::vector<PackedLine> parts) {
  auto before = static_cast<std::size_t>(a.Col);
  auto after = static_cast<std::size_t>(b.Col);
  // Expects a clamped, ordered range and at least one part. Three parts "x", "yy", "zzz" put in at
  // {4, 2} end at {6, 3}.
  std::size_t count = parts.size();
  Position end = count == 1 ? Position{a.Line, a.Col + static_cast<int>(parts[0].size())}
                            : Position{a.Line + static_cast<int>(count) - 1,
                                       static_cast<int>(parts.back().size())};
  // Called while lines_ still holds the old text and before parts is moved from.
  announce(a, b, end, parts);
  if (a.Line == b.Line && count == 1) {
    // Within one line: changed in place, which for a long line touches only the pieces around
    // the change.
    lines_.Edit(a.Line).Replace(before, after, parts[0]);
  } else {
    // The text after b ends the last new line, the text before a starts the first one. The
    // rest of b's line moves there rather than being copied, so splitting or joining a long
    // line moves its pieces.
    PackedLine rest = lines_.Edit(b.Line).SplitOff(after);
    // The rest has to be split off before this line is cut at a, since both may be the same line.
    // Replacing columns 1 to 3 of "abcd" with "x" and "y" gives "ax" and "yd".
    PackedLine& first = lines_.Edit(a.Line);
    first.Replace(before, first.size(), parts[0]);
    if (count == 1) {
      first.Append(std::move(rest));
    } else {
      parts.back().Append(std::move(rest));
    }
    parts[0] = std::move(first);
    // The range includes a's line, which was just moved from, so no emptied line stays behind.
    lines_.Replace(a.Line, b.Line - a.Line + 1, std::move(parts));
  }
  ++revision_;
  changes_.Note(revision_, a.Line, b.Line + 1, a.Line + static_cast<int>(count));
  return end;
}

Position Buffer::replaceWith(Position a, Position b, std::vector<PackedLine> parts, LineEnds ends) {
  a = Clamp(a);
  b = Clamp(b);
  if (b.Before(a)) std::swap(a, b);
  // Taken before splice, which changes the old lines and consumes parts. The record keeps the old
  // and new text, the cursor and both sets of line ends; cursorAfter is filled in once the end is
  // known.
  EditRecord rec{{a, b}, copyRange(a, b), parts, cursor_, {}, lineEnds(), ends};
  Position end = splice(a, b, std::move(parts));
  cursor_ = end;
  crlf_ = ends.crlf;
  finalNewline_ = ends.finalNewline;
  rec.cursorAfter = end;
  record(std::move(rec));
  anchor_.reset();
  return end;
}

Position Buffer::ReplaceRange(Position a, Position b, std::string_view text) {
  // Only typed runes and backspaces join the newest undo step; any other change, such as a
  // paste right after typing, is a step of its own.
  coalesce_ = false;
  return replaceWith(a, b, splitText(text), lineEnds());
}

void Buffer::Insert(std::string_view text) {
  // Over a selection, one change: one undo brings the selected text back.
  auto selection = Selection();
  if (selection) {
    ReplaceRange(selection->Start, selection->End, text);
  } else {
    ReplaceRange(cursor_, cursor_, text);
  }
}

void Buffer::InsertRune(char32_t r) {
  // Removing a selection clears coalesce_, so the rune then starts its own undo step. Without a
  // selection the flag is left alone and a run of typing can go on.
  DeleteSelection();
  std::string text;
  unicode::AppendRaw(text, r);
  replaceWith(cursor_, cursor_, splitText(text), lineEnds());
  coalesce_ = true;
}

void Buffer::InsertNewlineAndIndent() {
  DeleteSelection();
  // Looked up after the selection is gone, as deleting it can change the line. Only indent before
  // the cursor is copied: at column 2 of a line indented by 4 spaces, the new line gets 2.
  const PackedLine& l = lines_[cursor_.Line];
  std::string text = "\n";
  for (std::size_t i = 0; i < static_cast<std::size_t>(cursor_.Col) && isIndent(l[i]); ++i) {
    text += static_cast<char>(l[i]);
  }
  ReplaceRange(cursor_, cursor_, text);
}

void Buffer::Backspace() {
  if (Selection()) {
    DeleteSelection();
    return;
  }
  if (cursor_.Col > 0) {
    // Calls replaceWith directly, because ReplaceRange would clear coalesce_ and make each
    // backspace a separate undo step.
    replaceWith({cursor_.Line, cursor_.Col - 1}, cursor_, splitText(""), lineEnds());
  } else if (cursor_.Line > 0) {
    replaceWith({cursor_.Line - 1, LineLen(cursor_.Line - 1)}, cursor_, splitText(""), lineEnds());
  } else {
    return;
  }
  coalesce_ = true;
}

void Buffer::Delete() {
  if (Selection()) {
    DeleteSelection();
    return;
  }
  // Unlike Backspace, this goes through ReplaceRange, so each forward delete is its own undo step.
  // At the end of the text nothing happens.
  if (cursor_.Col < LineLen(cursor_.Line)) {
    ReplaceRange(cursor_, {cursor_.Line, cursor_.Col + 1}, "");
  } else if (cursor_.Line < LineCount() - 1) {
    ReplaceRange(cursor_, {cursor_.Line + 1, 0}, "");
  }
}

void Buffer::InsertLineAbove() {
  Position at = cursor_;
  ReplaceRange({at.Line, 0}, {at.Line, 0}, "\n");
  // The cursor's text has moved down one line, and the cursor follows it at the same column.
  moveTo({at.Line + 1, at.Col});
}

void Buffer::DeleteLine() {
  Position at = cursor_;
  // A sole line is only emptied, so one line remains. The last line is removed with the line break
  // before it, having none after it, and other lines go with the break that follows.
  if (LineCount() == 1) {
    ReplaceRange({0, 0}, {0, LineLen(0)}, "");
  } else if (at.Line == LineCount() - 1) {
    ReplaceRange({at.Line - 1, LineLen(at.Line - 1)}, {at.Line, LineLen(at.Line)}, "");
  } else {
    ReplaceRange({at.Line, 0}, {at.Line + 1, 0}, "");
  }
  moveTo({std::min(at.Line, LineCount() - 1), at.Col});
}

}  // namespace zg::buffer
