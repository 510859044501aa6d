/*
 * Drives two implementations of the same editing operations in step and stops at the first
 * difference. In the model, each text edit ends in replace, which rewrites the lines, records a
 * Step holding the whole text before and after, and calls changed() to raise the revision and keep
 * a snapshot; undo and redo put a stored text back and end in changed() too. The runner draws
 * arguments from the script using the model's current lines, gives the same values to both sides,
 * and then compares their whole visible state. Each operation can therefore count on both sides
 * being equal when it starts.
 */
#pragma once
// Test support: a plain model of the buffer (a vector of rune strings, whole-text snapshots for
// undo) and a runner that applies a script of operations, decoded from bytes, to a Buffer and to
// the model side by side. Used by the property test and the fuzz target.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "buffer/buffer.hpp"
#include "platform/unicode.hpp"

namespace zg::buffer::test {

using Lines = std::vector<std::u32string>;

// lines holds at least one line and no line contains '\n'. The cursor is clamped wherever it is
// set from outside, so the methods index lines with it unchecked.
class ReferenceModel {
 public:
  // An empty text is one empty line, not zero lines; clamp and len index the last line without
  // asking whether there is one.
  Lines lines{U""};
  Position cursor;
  // The end of the selection that stays put while the cursor moves. It may equal the cursor, which
  // counts as no selection.
  std::optional<Position> anchor;
  // Line ends live in these flags, not in lines: setText("a\r\n") leaves the single line "a" with
  // crlf and finalNewline both true, and text() puts the ending back.
  bool crlf = false, finalNewline = false, modified = false;
  // Goes up by one for each replace, undo and redo, even when the text comes out the same; cursor
  // moves leave it alone.
  std::uint64_t revision = 0;
  std::map<std::uint64_t, Lines> snapshots;  // the text at recent revisions

  // Revision 0 gets a snapshot as well, so the first operation already has an earlier text to be
  // compared with.
  ReferenceModel() { snapshots[0] = lines; }

  int len(int line) const { return static_cast<int>(lines[static_cast<std::size_t>(line)].size()); }
  // The runes of all lines.
  std::size_t size() const {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.size();
    return n;
  }
  // A line out of range overrides the column. With the lines "ab" and "c", {-1, 7} gives {0, 0},
  // {5, 0} gives {1, 1}, and {0, 9} gives {0, 2}.
  Position clamp(Position p) const {
    if (p.Line < 0) return {0, 0};
    if (p.Line >= static_cast<int>(lines.size())) {
      int last = static_cast<int>(lines.size()) - 1;
      return {last, len(last)};
    }
    return {p.Line, std::clamp(p.Col, 0, len(p.Line))};
  }
  std::optional<Range> selection() const {
    if (!anchor || *anchor == cursor) return std::nullopt;
    return anchor->Before(cursor) ? Range{*anchor, cursor} : Range{cursor, *anchor};
  }
  // A plain move drops the selection and ends the run of typing, so the next rune starts an undo
  // step of its own.
  void moveTo(Position p) {
    cursor = clamp(p);
    anchor.reset();
    coalesce_ = false;
  }

  // extend: the change of a typed rune or a backspace, which may join the newest step.
  Position replace(Position a, Position b, std::string_view text, bool extend = false) {
    // extend merely permits a merge; whether one happens also depends on coalesce_, left by the
    // operation before, and on the two edits touching.
    if (!extend) coalesce_ = false;
    a = clamp(a);
    b = clamp(b);
    if (b.Before(a)) std::swap(a, b);
    // Splitting gives one part more than there are '\n' in the text, so empty text is one empty
    // part. A '\r' stays in its line as an ordinary rune.
    Lines parts{U""};
    for (char32_t r : unicode::DecodeEscaped(text)) {
      if (r == '\n') {
        parts.emplace_back();
      } else {
        parts.back().push_back(r);
      }
    }
    // Built while parts still holds the bare text, as both kind flags look at it. An empty text
    // over an empty range counts as insertion and deletion alike. Both pairs of line-end flags
    // take the current values; setText corrects the first pair afterwards.
    Step step{lines, cursor, {}, {}, {a, b}, a == b && parts.size() == 1,
              a.Line == b.Line && parts.size() == 1 && parts[0].empty(),
              crlf, finalNewline, crlf, finalNewline};
    // Replacing columns 1 to 3 of "abcd" by "x\nyz" keeps the head "a" and the tail "d", giving
    // "ax" and "yzd" with the end at {1, 2}. The end is worked out before head and tail are joined
    // on, since it counts the inserted runes alone.
    std::u32string head = lines[static_cast<std::size_t>(a.Line)].substr(0, static_cast<std::size_t>(a.Col));
    std::u32string tail = lines[static_cast<std::size_t>(b.Line)].substr(static_cast<std::size_t>(b.Col));
    Position end = parts.size() == 1 ? Position{a.Line, a.Col + static_cast<int>(parts[0].size())}
                                     : Position{a.Line + static_cast<int>(parts.size()) - 1, static_cast<int>(parts.back().size())};
    // With a single part, front and back are the same string, which then becomes head, text and
    // tail in that order.
    parts.front() = head + parts.front();
    parts.back() += tail;
    lines.erase(lines.begin() + a.Line, lines.begin() + b.Line + 1);
    lines.insert(lines.begin() + a.Line, parts.begin(), parts.end());
    cursor = end;
    step.after = lines;
    step.cursorAfter = end;

    // The text it started with is lost to the history when it lies in the discarded redo steps,
    // or is the text after the newest step and that step is changed by a merge.
    if (undo_.size() < static_cast<std::size_t>(cleanDepth_)) cleanReachable_ = false;
    redo_.clear();
    bool merged = false;
    // Typing "a" at {0, 0} and then "b" at {0, 1} merges, because the second edit starts where the
    // first left the cursor. The top step keeps its old before and cursorBefore, so one undo
    // removes both runes.
    if (coalesce_ && !undo_.empty()) {
      Step& top = undo_.back();
      if (top.insertion && step.insertion && a == top.cursorAfter) {
        top.after = lines;
        top.cursorAfter = end;
        merged = true;
      } else if (top.deletion && step.deletion && b == top.rng.Start) {
        top.after = lines;
        // The removed range grows to the left, so that the next backspace, whose end is this
        // start, can merge too.
        top.rng.Start = a;
        top.cursorAfter = end;
        merged = true;
      }
    }
    if (merged && undo_.size() == static_cast<std::size_t>(cleanDepth_)) cleanReachable_ = false;
    if (!merged) pushUndo(std::move(step));
    // insertRune and backspace set the flag again after the call; after other edits it stays off.
    coalesce_ = false;
    changed();
    anchor.reset();
    return end;
  }

  // The selection is read before the anchor goes, since it is computed from it. The return value
  // tells whether text was removed.
  bool deleteSelection() {
    auto sel = selection();
    anchor.reset();
    if (!sel) return false;
    replace(sel->Start, sel->End, "");
    return true;
  }

  // Over the selection as one change.
  void insert(std::string_view text) {
    auto sel = selection();
    if (sel) {
      replace(sel->Start, sel->End, text);
    } else {
      replace(cursor, cursor, text);
    }
  }

  // Over a selection this makes two changes and two undo steps: the deletion ends the run, so the
  // rune cannot merge into it. insert() makes one change instead.
  void insertRune(char32_t r) {
    deleteSelection();
    std::string text;
    unicode::AppendRaw(text, r);
    replace(cursor, cursor, text, true);
    coalesce_ = true;
  }
  // Removing a selection returns before coalesce_ is set, so a backspace after it starts a new
  // step. At the start of the text nothing changes, not even the revision.
  void backspace() {
    if (selection()) {
      deleteSelection();
      return;
    }
    if (cursor.Col > 0) {
      replace({cursor.Line, cursor.Col - 1}, cursor, "", true);
    } else if (cursor.Line > 0) {
      // Joining two lines spans a line break, so the step is not marked as a deletion and stays
      // separate from the backspaces around it.
      replace({cursor.Line - 1, len(cursor.Line - 1)}, cursor, "", true);
    } else {
      return;
    }
    coalesce_ = true;
  }
  // Passes no extend, unlike backspace, so each forward delete is an undo step of its own.
  void del() {
    if (selection()) {
      deleteSelection();
      return;
    }
    if (cursor.Col < len(cursor.Line)) {
      replace(cursor, {cursor.Line, cursor.Col + 1}, "");
    } else if (cursor.Line + 1 < static_cast<int>(lines.size())) {
      replace(cursor, {cursor.Line + 1, 0}, "");
    }
  }
  void newlineAndIndent() {
    deleteSelection();
    std::string text = "\n";
    // Taken after deleteSelection, which rebuilds lines and would leave an earlier reference
    // dangling.
    const auto& l = lines[static_cast<std::size_t>(cursor.Line)];
    // Copies blanks only up to the cursor: with four leading spaces and the cursor at column 2,
    // the new line gets two.
    for (int i = 0; i < cursor.Col && (l[static_cast<std::size_t>(i)] == ' ' || l[static_cast<std::size_t>(i)] == '\t'); ++i) {
      text += static_cast<char>(l[static_cast<std::size_t>(i)]);
    }
    replace(cursor, cursor, text);
  }
  void lineAbove() {
    // Copied because replace overwrites the cursor. Moving to the next line at the old column
    // keeps the cursor on the rune it was on.
    Position at = cursor;
    replace({at.Line, 0}, {at.Line, 0}, "\n");
    moveTo({at.Line + 1, at.Col});
  }
  void deleteLine() {
    Position at = cursor;
    int n = static_cast<int>(lines.size());
    if (n == 1) {
      replace({0, 0}, {0, len(0)}, "");
    } else if (at.Line == n - 1) {
      // The last line has no break after it, so the one before it goes instead. With "ab" and "cd"
      // and the cursor at {1, 1}, the range {0, 2} to {1, 2} is removed and the cursor ends at {0,
      // 1}.
      replace({at.Line - 1, len(at.Line - 1)}, {at.Line, len(at.Line)}, "");
    } else {
      replace({at.Line, 0}, {at.Line + 1, 0}, "");
    }
    // The line is limited here because clamp would send a line past the end to the end of the last
    // line and lose the column.
    moveTo({std::min(at.Line, static_cast<int>(lines.size()) - 1), at.Col});
  }
  void setText(std::string_view text) {
    bool oldCrlf = crlf, oldFinalNewline = finalNewline;
    // One "\r\n" anywhere makes the whole text CRLF: "a\r\nb\nc" comes back from text() as
    // "a\r\nb\r\nc".
    crlf = text.find("\r\n") != std::string_view::npos;
    finalNewline = !text.empty() && text.back() == '\n';
    std::string body(text);
    if (crlf) {
      // After the erase, at stands on the '\n' and ++at steps past it. So "\r\r\n" loses one '\r'
      // and keeps the other, rather than having the newly formed pair removed as well.
      for (std::size_t at = 0; (at = body.find("\r\n", at)) != std::string::npos; ++at) body.erase(at, 1);
    }
    if (finalNewline) body.pop_back();
    // The end lies one line past the last, which clamp turns into the end of the text.
    replace({0, 0}, {static_cast<int>(lines.size()), 0}, body);
    // The flags were already new when replace recorded the step, so the old ones are put in here
    // for undo to restore.
    undo_.back().crlfBefore = oldCrlf;  // never merged: only typing and backspacing are
    undo_.back().finalNewlineBefore = oldFinalNewline;
    // The step still has the end of the text as its cursorAfter, so a redo places the cursor there
    // and not at the start.
    cursor = {0, 0};
    anchor.reset();
    coalesce_ = false;
  }
  bool undo() {
    if (undo_.empty()) return false;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    // Copied, not moved: the step goes on to redo_ and needs both of its texts for later.
    lines = step.before;
    cursor = clamp(step.cursorBefore);
    crlf = step.crlfBefore;
    finalNewline = step.finalNewlineBefore;
    redo_.push_back(std::move(step));
    // Comes after undo_ has shrunk, because changed() judges modified by its size.
    afterHistory();
    return true;
  }
  bool redo() {
    if (redo_.empty()) return false;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    lines = step.after;
    cursor = clamp(step.cursorAfter);
    crlf = step.crlfAfter;
    finalNewline = step.finalNewlineAfter;
    pushUndo(std::move(step));
    afterHistory();
    return true;
  }
  void moveLeft() {
    if (cursor.Col > 0) {
      moveTo({cursor.Line, cursor.Col - 1});
    } else if (cursor.Line > 0) {
      moveTo({cursor.Line - 1, len(cursor.Line - 1)});
    }
  }
  void moveRight() {
    if (cursor.Col < len(cursor.Line)) {
      moveTo({cursor.Line, cursor.Col + 1});
    } else if (cursor.Line + 1 < static_cast<int>(lines.size())) {
      moveTo({cursor.Line + 1, 0});
    }
  }
  // An anchor already set is kept, so repeated calls extend one selection.
  void startSelection() {
    if (!anchor) anchor = cursor;
    coalesce_ = false;
  }
  void keepSelectionMove(Position p) {
    cursor = clamp(p);
    coalesce_ = false;
  }

  std::string text() const {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) out += crlf ? "\r\n" : "\n";
      out += unicode::EncodeRaw(lines[i]);
    }
    if (finalNewline) out += crlf ? "\r\n" : "\n";
    return out;
  }

  // Every candidate position in search order, checked one by one.
  std::optional<Range> find(std::u32string needle, Position from, bool matchCase, bool forward) const {
    // Lines contain no '\n', so a needle with one could not match; an empty needle counts as not
    // found.
    if (needle.empty() || needle.find('\n') != std::u32string::npos) return std::nullopt;
    from = clamp(from);
    auto fold = [&](std::u32string s) { return matchCase ? s : unicode::ToLower(s); };
    needle = fold(needle);
    int n = static_cast<int>(needle.size());
    // Folds the whole line and uses columns of the unfolded one in it, so it relies on ToLower
    // giving one rune for each rune.
    auto at = [&](int line, int col) {
      return fold(lines[static_cast<std::size_t>(line)]).compare(static_cast<std::size_t>(col), needle.size(), needle) == 0 &&
             col + n <= len(line);
    };
    auto result = [&](int line, int col) { return Range{{line, col}, {line, col + n}}; };
    int count = static_cast<int>(lines.size());
    if (forward) {
      for (int col = from.Col; col + n <= len(from.Line); ++col) if (at(from.Line, col)) return result(from.Line, col);
      for (int line = from.Line + 1; line < count; ++line)
        for (int col = 0; col + n <= len(line); ++col) if (at(line, col)) return result(line, col);
      // The wrapped search includes the starting line again, to reach matches that begin before
      // from.Col.
      for (int line = 0; line <= from.Line; ++line)
        for (int col = 0; col + n <= len(line); ++col) if (at(line, col)) return result(line, col);
      return std::nullopt;
    }
    // A match going backwards must end at or before from.Col. For "ab" in "abab" from column 3,
    // the first column tried is 1, and the match is found at 0.
    for (int col = from.Col - n; col >= 0; --col) if (at(from.Line, col)) return result(from.Line, col);
    for (int line = from.Line - 1; line >= 0; --line)
      for (int col = len(line) - n; col >= 0; --col) if (at(line, col)) return result(line, col);
    // Wraps over all lines from the bottom. Those above the starting line have already failed, so
    // repeating them cannot change the answer.
    for (int line = count - 1; line >= 0; --line)
      for (int col = len(line) - n; col >= 0; --col) if (at(line, col)) return result(line, col);
    return std::nullopt;
  }

 private:
  struct Step {
    Lines before;
    Position cursorBefore;
    Lines after;
    Position cursorAfter;
    Range rng;
    bool insertion;  // a single line put in without removing anything
    bool deletion;   // text within one line removed, nothing put in
    bool crlfBefore, finalNewlineBefore, crlfAfter, finalNewlineAfter;
  };

  // Dropping the oldest step lowers every remaining depth by one, cleanDepth_ included. Once that
  // is negative, its cast to size_t is a huge number that the history's size does not match, so
  // the text stays modified.
  void pushUndo(Step step) {
    undo_.push_back(std::move(step));
    if (undo_.size() > maxUndoDepth) {
      undo_.pop_front();
      --cleanDepth_;
    }
  }
  // Call this once lines and undo_ are final: it reads the history's size and stores the text
  // under the new revision. The map is sorted by revision, so erasing its first entry drops the
  // oldest.
  void changed() {
    // Modified unless the history stands where it stood at the start.
    modified = !(cleanReachable_ && undo_.size() == static_cast<std::size_t>(cleanDepth_));
    ++revision;
    snapshots[revision] = lines;
    while (snapshots.size() > 8) snapshots.erase(snapshots.begin());
  }
  // Clearing coalesce_ keeps the next typed rune from merging into the older step that an undo has
  // just brought to the top.
  void afterHistory() {
    changed();
    anchor.reset();
    coalesce_ = false;
  }

  std::deque<Step> undo_;
  std::vector<Step> redo_;
  // Set when the last edit was a typed rune or a backspace, so that a touching edit of the same
  // kind may join its step.
  bool coalesce_ = false;
  // The depth of the undo history at the text the model started with, and whether the history
  // can still bring that text back (a depth below zero was dropped off the bottom).
  int cleanDepth_ = 0;
  bool cleanReachable_ = true;
};

// Reads a script: one byte picks the operation, the next bytes its arguments.
class ScriptReader {
 public:
  // Keeps a view of the bytes without owning them; they must outlive the reader.
  explicit ScriptReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool done() const { return at_ >= bytes_.size(); }
  // Gives zeros once the bytes run out, so an operation cut short at the end of the script still
  // gets all its arguments.
  std::uint8_t next() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
  Position position(const ReferenceModel& m) {
    int line = static_cast<int>(next() % (m.lines.size() + 2)) - 1;
    int width = line >= 0 && line < static_cast<int>(m.lines.size()) ? m.len(line) : 2;
    // A long line takes a second byte, so that positions reach all along it.
    unsigned pick = next();
    if (width > 250) pick = pick << 8 | next();
    int col = static_cast<int>(pick % static_cast<unsigned>(width + 3)) - 1;
    return {line, col};
  }
  // most limits the pieces, not the runes or bytes. Neighbours can combine, as "\r" followed by
  // "\n" does, and some pieces are invalid UTF-8.
  std::string text(std::size_t most) {
    static constexpr const char* pieces[] = {"a", "b", "_", " ", "\t", "\n", "\r", "\r\n", "A", "\xc3\xa9",
                                             "\xc3\x89", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xff", "\xe2\x82", "ab"};
    std::string out;
    std::size_t n = next() % (most + 1);
    for (std::size_t i = 0; i < n; ++i) out += pieces[next() % 16];
    return out;
  }
  // A run of runes longer than a line held in one piece, from a palette of three, with a line
  // break in its middle now and then (a paste of two long lines).
  std::string longText() {
    // The last byte adds 0 to 2040 runes in steps of 8.
    std::size_t count = PackedLine::kMaxPiece + 1 + next() * 8u;
    // A braced list is evaluated from left to right, so the script bytes are used in a fixed
    // order.
    char32_t palette[] = {rune(), rune(), rune()};
    bool broken = next() % 4 == 0;
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
      char32_t r = palette[i * i % 3];
      // A '\n' drawn for the palette turns into 'n', leaving the one in the middle as the only
      // possible line break.
      if (r == '\n') r = 'n';
      unicode::AppendRaw(out, broken && i == count / 2 ? U'\n' : r);
    }
    return out;
  }
  char32_t rune() {
    static constexpr char32_t runes[] = {'a', 'b', ' ', '\t', '\n', U'é', U'€', U'😀', 0xDCFF, '_'};
    return runes[next() % 10];
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Applies the script to a Buffer and to the model and compares them after every operation;
// returns a description of the first difference. A script whose first operation puts in a long
// text may put in more later (operation 20).
inline std::optional<std::string> RunEditScript(std::span<const std::uint8_t> script, std::size_t maxOps = 2000) {
  Buffer buf;
  ReferenceModel m;
  ScriptReader in(script);
  // Looks at the first byte without consuming it; the loop reads it again as the first operation,
  // with the same modulo.
  const bool longTexts = !script.empty() && script[0] % 21 == 20;
  for (std::size_t op = 0; op < maxOps && !in.done(); ++op) {
    // Some operations own two or three of the 21 codes and so come up more often.
    std::uint8_t code = in.next() % 21;
    std::string what;
    switch (code) {
      case 0: case 1: {
        // Declarators are initialised in order, so a takes its bytes before b.
        Position a = in.position(m), b = in.position(m);
        std::string text = in.text(4);
        what = fmt::format("ReplaceRange({}:{}, {}:{}, {:?})", a.Line, a.Col, b.Line, b.Col, text);
        Position got = buf.ReplaceRange(a, b, text);
        // The comparison also performs the model's edit; without the call the two sides would
        // drift apart.
        if (got != m.replace(a, b, text)) return what + ": returned position differs";
        break;
      }
      case 2: case 3: case 4: {
        char32_t r = in.rune();
        what = fmt::format("InsertRune({:#x})", static_cast<unsigned>(r));
        buf.InsertRune(r);
        m.insertRune(r);
        break;
      }
      case 5: case 6: what = "Backspace"; buf.Backspace(); m.backspace(); break;
      case 7: what = "Delete"; buf.Delete(); m.del(); break;
      case 8: what = "InsertNewlineAndIndent"; buf.InsertNewlineAndIndent(); m.newlineAndIndent(); break;
      case 9: what = "InsertLineAbove"; buf.InsertLineAbove(); m.lineAbove(); break;
      case 10: what = "DeleteLine"; buf.DeleteLine(); m.deleteLine(); break;
      case 11: case 12: {
        what = "Undo";
        if (buf.Undo() != m.undo()) return what + ": answer differs";
        break;
      }
      case 13: {
        what = "Redo";
        if (buf.Redo() != m.redo()) return what + ": answer differs";
        break;
      }
      case 14: {
        Position p = in.position(m);
        what = fmt::format("SetCursor({}:{})", p.Line, p.Col);
        buf.SetCursor(p);
        m.moveTo(p);
        break;
      }
      case 15: {
        Position p = in.position(m);
        what = fmt::format("select to {}:{}", p.Line, p.Col);
        buf.StartSelection();
        buf.SetCursorKeepingSelection(p);
        m.startSelection();
        m.keepSelectionMove(p);
        break;
      }
      case 16: {
        bool left = in.next() % 2 == 0;
        what = left ? "MoveLeft" : "MoveRight";
        left ? buf.MoveLeft() : buf.MoveRight();
        left ? m.moveLeft() : m.moveRight();
        break;
      }
      case 17: {
        std::string text = in.text(6);
        what = fmt::format("Insert({:?})", text);
        buf.Insert(text);
        m.insert(text);
        break;
      }
      case 18: {
        std::string text = in.text(8);
        what = fmt::format("SetText({:?})", text);
        buf.SetText(text);
        m.setText(text);
        break;
      }
      case 19: {
        std::string needle = in.text(2);
        Position from = in.position(m);
        bool matchCase = in.next() % 2 == 0, forward = in.next() % 2 == 0;
        what = fmt::format("{}({:?}, {}:{}, {})", forward ? "Find" : "FindPrevious", needle, from.Line,
                           from.Col, matchCase);
        auto got = forward ? buf.Find(needle, from, matchCase) : buf.FindPrevious(needle, from, matchCase);
        if (got != m.find(unicode::DecodeEscaped(needle), from, matchCase, forward)) return what + ": result differs";
        break;
      }
      case 20: {
        // A long text, while the text is short: long lines make every check slower, so only
        // scripts that begin with one put them in. Otherwise the text loses a line.
        if (!longTexts || m.size() > 2 * PackedLine::kMaxPiece) {
          what = "DeleteLine";
          buf.DeleteLine();
          m.deleteLine();
          break;
        }
        Position a = in.position(m), b = in.position(m);
        std::string text = in.longText();
        what = fmt::format("ReplaceRange({}:{}, {}:{}, {} bytes)", a.Line, a.Col, b.Line, b.Col, text.size());
        Position got = buf.ReplaceRange(a, b, text);
        if (got != m.replace(a, b, text)) return what + ": returned position differs";
        break;
      }
    }
    auto fail = [&](std::string_view detail) { return fmt::format("op {} {}: {}", op, what, detail); };
    if (buf.LineCount() != static_cast<int>(m.lines.size())) return fail("line count differs");
    std::u32string runes;
    for (int i = 0; i < buf.LineCount(); ++i) {
      buf.LineRunes(i, runes);
      if (runes != m.lines[static_cast<std::size_t>(i)]) return fail(fmt::format("line {} differs", i));
    }
    if (buf.Text() != m.text()) return fail("Text differs");
    // Only the validity of this text is checked; its contents are not compared with the model.
    std::string valid = buf.ValidText();
    if (!unicode::IsValidUTF8(valid)) return fail("ValidText is not valid UTF-8");
    if (buf.Cursor() != m.cursor) {
      return fail(fmt::format("cursor {}:{} want {}:{}", buf.Cursor().Line, buf.Cursor().Col, m.cursor.Line, m.cursor.Col));
    }
    if (buf.Selection() != m.selection()) return fail("selection differs");
    if (buf.Modified() != m.modified) return fail("modified differs");
    // Equal revisions mean the Buffer must count changes as the model does, for example two for a
    // rune typed over a selection.
    if (buf.Revision() != m.revision) return fail("revision differs");
    if (buf.CRLF() != m.crlf || buf.FinalNewline() != m.finalNewline) return fail("line ends differ");
    // The change report since each remembered revision must describe the text then and now.
    for (const auto& [rev, then] : m.snapshots) {
      auto change = buf.ChangedLinesSince(rev);
      if (!change) return fail(fmt::format("no change report since {}", rev));
      int now = buf.LineCount();
      // delta is the line count now minus the count then. If "a", "b", "c" became "a", "x", "b",
      // "c", a report of first 1, endNew 2 and delta 1 fits, since 4 - 1 is 3. This comes before
      // the loops because they index with these numbers.
      if (change->first < 0 || change->first > change->endNew || change->endNew > now ||
          now - change->delta != static_cast<int>(then.size())) {
        return fail(fmt::format("change report since {} out of bounds", rev));
      }
      for (int i = 0; i < change->first; ++i) {
        if (m.lines[static_cast<std::size_t>(i)] != then[static_cast<std::size_t>(i)]) {
          return fail(fmt::format("line {} changed since {} but is reported unchanged", i, rev));
        }
      }
      for (int i = change->endNew; i < now; ++i) {
        if (m.lines[static_cast<std::size_t>(i)] != then[static_cast<std::size_t>(i - change->delta)]) {
          return fail(fmt::format("line {} is not old line {} since {}", i, i - change->delta, rev));
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace zg::buffer::test
