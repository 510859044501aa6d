// Carets of the windows that show a buffer, and the listeners that hear of its changes.
#include <algorithm>

#include "buffer/buffer.hpp"

namespace zg::buffer {

CaretId Buffer::AddCaret() {
  CaretId id = nextCaret_++;
  parked_.push_back({id, Caret{cursor_, anchor_}});
  return id;
}

void Buffer::RemoveCaret(CaretId id) {
  if (id == 0) return;
  // Switching first puts the caret into parked_, where the erase below can find it.
  if (id == current_) UseCaret(0);
  std::erase_if(parked_, [id](const auto& p) { return p.first == id; });
}

void Buffer::UseCaret(CaretId id) {
  if (id == current_) return;
  auto it = std::find_if(parked_.begin(), parked_.end(), [id](const auto& p) { return p.first == id; });
  if (it == parked_.end()) return;
  // Copied out before the outgoing caret overwrites the slot; this swap keeps the current caret
  // out of parked_.
  Caret next = it->second;
  *it = {current_, Caret{cursor_, anchor_}};
  current_ = id;
  cursor_ = Clamp(next.Cursor);
  anchor_ = next.Anchor ? std::optional<Position>(Clamp(*next.Anchor)) : std::nullopt;
  // Typing in one window and then another makes two undo steps.
  coalesce_ = false;
}

Caret Buffer::CaretOf(CaretId id) const {
  if (id != current_) {
    for (const auto& [pid, caret] : parked_) {
      if (pid == id) return caret;
    }
  }
  return {cursor_, anchor_};
}

std::optional<Range> Buffer::SelectionOf(CaretId id) const {
  Caret c = CaretOf(id);
  if (!c.Anchor || *c.Anchor == c.Cursor) return std::nullopt;
  return c.Anchor->Before(c.Cursor) ? Range{*c.Anchor, c.Cursor} : Range{c.Cursor, *c.Anchor};
}

std::uint64_t Buffer::Listen(EditListener listener) {
  std::uint64_t id = nextListener_++;
  listeners_.push_back({id, std::move(listener)});
  return id;
}

void Buffer::Unlisten(std::uint64_t id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

// Expects from and to in order. A position at or before from stays, one strictly inside the
// replaced text falls back to from, and one at or past to follows the end of the new text. With
// "xy" inserted at (0, 3), newEnd is (0, 5), so (0, 5) becomes (0, 7); on lines after to only the
// line number changes.
Position Buffer::shifted(Position p, Position from, Position to, Position newEnd) const {
  if (!from.Before(p)) return p;
  if (p.Before(to)) return from;
  if (p.Line == to.Line) return {newEnd.Line, newEnd.Col + (p.Col - to.Col)};
  return {p.Line + (newEnd.Line - to.Line), p.Col};
}

void Buffer::announce(Position from, Position to, Position newEnd, const std::vector<PackedLine>& parts) {
  // Done before the check for listeners, since parked carets must move even when nobody listens.
  for (auto& [id, caret] : parked_) {
    caret.Cursor = shifted(caret.Cursor, from, to, newEnd);
    if (caret.Anchor) caret.Anchor = shifted(*caret.Anchor, from, to, newEnd);
  }
  if (listeners_.empty()) return;
  // Text refers to parts by reference, so it may be called only until the listener returns.
  Edit edit{from, to, newEnd, false, [&parts] {
              std::string out;
              for (std::size_t i = 0; i < parts.size(); ++i) {
                if (i) out += '\n';
                parts[i].AppendRaw(out);
              }
              return out;
            }};
  for (const auto& [id, listener] : listeners_) listener(edit);
}

void Buffer::announceWhole() {
  if (listeners_.empty()) return;
  // The range is measured on the old lines, so load calls this before it replaces them.
  Edit edit{{0, 0}, {LineCount() - 1, LineLen(LineCount() - 1)}, {}, true, {}};
  for (const auto& [id, listener] : listeners_) listener(edit);
}

}  // namespace zg::buffer
