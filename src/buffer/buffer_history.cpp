// Undo and redo. Typed runes and backspaces coalesce: while the coalesce flag is set (only
// InsertRune and Backspace set it, and only their own changes see it set), a record that
// continues the newest one is merged into it instead of being pushed. Each text the history
// can bring back has a name, so the buffer knows when it is back at the text of its file.
// Records made inside an undo group share the group's number and are undone and redone
// together, as one step.
#include "buffer/buffer.hpp"

namespace zg::buffer {

namespace {

bool isEmptyText(const std::vector<PackedLine>& lines) { return lines.size() == 1 && lines[0].empty(); }

// The end of `lines` placed at start.
Position extentEnd(Position start, const std::vector<PackedLine>& lines) {
  if (lines.size() == 1) return {start.Line, start.Col + static_cast<int>(lines[0].size())};
  return {start.Line + static_cast<int>(lines.size()) - 1, static_cast<int>(lines.back().size())};
}

}  // namespace

void Buffer::BeginUndoGroup() {
  if (groupDepth_++ == 0) {
    group_ = nextGroup_++;
    coalesce_ = false;
  }
}

void Buffer::EndUndoGroup() {
  if (groupDepth_ > 0 && --groupDepth_ == 0) {
    group_ = 0;
    coalesce_ = false;
  }
}

void Buffer::record(EditRecord rec) {
  redoStack_.clear();
  rec.group = group_;
  if (coalesce_ && !undoStack_.empty() && group_ == 0) {
    EditRecord& top = undoStack_.back();
    bool typing = isEmptyText(top.old) && isEmptyText(rec.old) && top.new_.size() == 1 &&
                  rec.new_.size() == 1 && rec.rng.Start == top.cursorAfter;
    bool backspacing = isEmptyText(top.new_) && isEmptyText(rec.new_) && top.old.size() == 1 &&
                       rec.old.size() == 1 && rec.rng.End == top.rng.Start;
    if (typing) {
      top.new_[0].Append(std::move(rec.new_[0]));
      top.cursorAfter = rec.cursorAfter;
    } else if (backspacing) {
      rec.old[0].Append(std::move(top.old[0]));
      top.old[0] = std::move(rec.old[0]);
      top.rng.Start = rec.rng.Start;
      top.cursorAfter = rec.cursorAfter;
    }
    if (typing || backspacing) {
      top.state = ++lastState_;
      coalesce_ = false;
      return;
    }
  }
  rec.state = ++lastState_;
  pushUndo(std::move(rec));
  coalesce_ = false;
}

void Buffer::pushUndo(EditRecord rec) {
  // A group's records after its first are part of its step.
  if (rec.group == 0 || undoStack_.empty() || undoStack_.back().group != rec.group) ++undoSteps_;
  undoStack_.push_back(std::move(rec));
  // Steps are counted, not records: a group of many records is one step.
  while (undoSteps_ > maxUndoDepth && !undoStack_.empty()) {
    std::uint64_t g = undoStack_.front().group;
    do {
      baseState_ = undoStack_.front().state;
      undoStack_.pop_front();
    } while (g != 0 && !undoStack_.empty() && undoStack_.front().group == g);
    --undoSteps_;
  }
}

void Buffer::markSaved() {
  savedState_ = state();
  coalesce_ = false;
}

bool Buffer::Undo() {
  if (undoStack_.empty()) return false;
  std::uint64_t group = undoStack_.back().group;
  do {
    EditRecord rec = std::move(undoStack_.back());
    undoStack_.pop_back();
    Position start = Clamp(rec.rng.Start);
    splice(start, Clamp(extentEnd(start, rec.new_)), rec.old);
    cursor_ = Clamp(rec.cursorBefore);
    crlf_ = rec.endsBefore.crlf;
    finalNewline_ = rec.endsBefore.finalNewline;
    redoStack_.push_back(std::move(rec));
  } while (group != 0 && !undoStack_.empty() && undoStack_.back().group == group);
  --undoSteps_;
  anchor_.reset();
  coalesce_ = false;
  return true;
}

bool Buffer::Redo() {
  if (redoStack_.empty()) return false;
  std::uint64_t group = redoStack_.back().group;
  do {
    EditRecord rec = std::move(redoStack_.back());
    redoStack_.pop_back();
    splice(Clamp(rec.rng.Start), Clamp(rec.rng.End), rec.new_);
    cursor_ = Clamp(rec.cursorAfter);
    crlf_ = rec.endsAfter.crlf;
    finalNewline_ = rec.endsAfter.finalNewline;
    pushUndo(std::move(rec));
  } while (group != 0 && !redoStack_.empty() && redoStack_.back().group == group);
  anchor_.reset();
  coalesce_ = false;
  return true;
}

}  // namespace zg::buffer
