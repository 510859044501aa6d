#include "buffer/change_log.hpp"

#include <algorithm>

namespace zg::buffer {

void ChangeLog::Note(std::uint64_t revision, int first, int oldEnd, int newEnd) {
  entries_.push_back({revision, first, oldEnd, newEnd});
  if (entries_.size() > kDepth) {
    entries_.pop_front();
    base_ = entries_.front().revision - 1;
  }
}

std::optional<LineChange> ChangeLog::Since(std::uint64_t since, std::uint64_t current) const {
  if (since < base_ || since > current) return std::nullopt;
  // Entries are in revision order; skip those at or before `since`.
  auto it = std::upper_bound(entries_.begin(), entries_.end(), since,
                             [](std::uint64_t rev, const Entry& e) { return rev < e.revision; });
  if (it == entries_.end()) return LineChange{};
  LineChange acc{it->first, it->newEnd, it->newEnd - it->oldEnd};
  for (++it; it != entries_.end(); ++it) {
    // Lines past both the region touched so far and this change's old lines were touched by
    // neither; this change shifts them by its own delta.
    int delta = it->newEnd - it->oldEnd;
    acc.first = std::min(acc.first, it->first);
    acc.endNew = std::max(acc.endNew, it->oldEnd) + delta;
    acc.delta += delta;
  }
  return acc;
}

}  // namespace zg::buffer
