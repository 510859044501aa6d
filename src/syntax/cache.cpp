/*
 * Colours lines on demand by moving a frontier, known_, down the text. Update calls step until the
 * start state of a wanted line is exact, then makes sure its spans are stored. scan leaves its
 * result in scratch_ and out_, which step and store read, so nothing may scan another line in
 * between. Invalidate pulls the frontier back to an edit and records in dirty_ which lines must be
 * run again before the stored states after them can be relied on.
 */
#include "syntax/cache.hpp"

#include <algorithm>

#include "syntax/registry.hpp"

namespace zg::syntax {

Cache::Cache(Language language) { SetLanguage(std::move(language)); }

// A name the registry does not know leaves an empty colourer: Enabled still says true, but Update
// returns without colouring.
void Cache::SetLanguage(Language language) {
  language_ = std::move(language);
  const Definition* d = language_.empty() ? nullptr : Lookup(language_);
  colourer_ = d ? d->Colourer : LineColourer{};
  InvalidateAll();
}

// Lines from known_ on may still have stored spans, but their start state is in doubt, so they are
// withheld. The result points into entries_ and lasts only until the cache next changes.
std::span<const Span> Cache::Line(std::int64_t i) const {
  if (i < 0 || i >= known_) return {};
  const Entry* e = find(i);
  return e ? std::span<const Span>(e->spans) : std::span<const Span>();
}

// A count of -1 matches no source, so the next line-based Update with a colourer calls reset,
// which also replaces the states left in starts_.
void Cache::InvalidateAll() {
  count_ = -1;
  known_ = 0;
  dirty_.clear();
  entries_.clear();
  scanned_ = false;
}

void Cache::reset(std::int64_t count) {
  count_ = count;
  starts_.Assign(count, LineState{});
  dirty_.clear();
  entries_.clear();
  known_ = count > 0 ? 1 : 0;
  if (count > 0) {
    starts_.Set(0, colourer_.Initial);
    dirty_.push_back({0, count});
  }
}

void Cache::Invalidate(std::int64_t first, std::int64_t endNew, std::int64_t delta) {
  scanned_ = false;
  if (count_ < 0) return;
  std::int64_t endOld = endNew - delta;
  std::int64_t newCount = count_ + delta;
  if (count_ == 0 || newCount <= 0 || first < 0 || endNew < first || endNew > newCount || endOld < first ||
      endOld > count_) {
    InvalidateAll();
    return;
  }
  // Widening the range downwards is always allowed; line `first` must exist before the edit.
  first = std::min(first, count_ - 1);

  // New lines [first, keepFrom) are dirty: the changed ones, and at least line `first`, whose
  // successor changed when whole lines were only removed. From keepFrom on, the lines and their
  // stored states are the old ones shifted by delta.
  std::int64_t keepFrom = std::min(std::max(endNew, first + 1), newCount);
  std::int64_t oldKeepFrom = keepFrom - delta;
  LineState firstStart = starts_[first];
  starts_.Splice(first, oldKeepFrom - first, keepFrom - first, LineState{});
  // The start of line first depends only on the unchanged lines above, so it survives the splice.
  // When the tail was removed there is no such line.
  if (first < newCount) starts_.Set(first, firstStart);

  // Collected in ascending order: what lay below first, the changed lines, then the later
  // intervals shifted by delta. Touching ones are merged before the order is reversed again.
  std::vector<Interval> dirty;
  for (auto it = dirty_.rbegin(); it != dirty_.rend(); ++it) {
    auto [a, b] = *it;
    if (a < first) dirty.push_back({a, std::min(b, first)});
  }
  if (first < keepFrom) dirty.push_back({first, keepFrom});
  for (auto it = dirty_.rbegin(); it != dirty_.rend(); ++it) {
    auto [a, b] = *it;
    a = std::max(a, oldKeepFrom);
    if (a < b) dirty.push_back({a + delta, b + delta});
  }
  dirty_.clear();
  for (const Interval& iv : dirty) {
    if (!dirty_.empty() && iv.first <= dirty_.back().second) {
      dirty_.back().second = std::max(dirty_.back().second, iv.second);
    } else {
      dirty_.push_back(iv);
    }
  }
  std::reverse(dirty_.begin(), dirty_.end());

  // Spans of changed lines go; later entries are renumbered, which keeps them sorted.
  std::erase_if(entries_, [&](Entry& e) {
    if (e.line < first) return false;
    if (e.line < oldKeepFrom) return true;
    e.line += delta;
    return false;
  });
  known_ = std::min({known_, first + 1, newCount});
  count_ = newCount;
}

void Cache::Update(const LineSource& source, std::int64_t from, std::int64_t to) {
  if (!colourer_) return;
  std::int64_t n = source.LineCount();
  if (n != count_) reset(n);
  from = std::clamp<std::int64_t>(from, 0, n);
  to = std::clamp<std::int64_t>(to, from, n);
  for (std::int64_t i = from; i < to; ++i) {
    while (known_ <= i) step(source, from, to);
    if (find(i)) continue;
    // At the frontier one scan gives both the spans and the next state. Elsewhere the states are
    // already known and only the spans are missing.
    if (known_ == i + 1 && known_ < count_) {
      step(source, from, to);  // colours line i and carries its state on
    } else {
      scan(source, i);
      store(i);
    }
  }
  trimEntries(from, to);
}

void Cache::Update(std::string_view src, std::int64_t revision) {
  if (!Enabled() || (scanned_ && revision == revision_)) return;
  TextLines lines(src);
  // Needed even when the line count is unchanged, or old spans would be kept. It clears scanned_,
  // so that is set only after colouring.
  InvalidateAll();
  Update(lines, 0, lines.LineCount());
  scanned_ = true;
  revision_ = revision;
}

void Cache::step(const LineSource& source, std::int64_t from, std::int64_t to) {
  std::int64_t k = known_ - 1;
  scan(source, k);
  if (k >= from && k < to && !find(k)) store(k);
  // Must come before dirty_ is read below; otherwise known_ could stay where it is and the loop in
  // Update would not end.
  clearDirty(k);
  std::int64_t next = k + 1;
  if (next == count_) {
    known_ = count_;
  } else if (out_ == starts_[next]) {
    // The lines up to the next dirty one follow from this state as they did before.
    known_ = dirty_.empty() ? count_ : dirty_.back().first + 1;
  } else {
    // The new start state makes the stored spans of that line stale, and the state after it
    // uncertain.
    setState(next, out_);
    markDirty(next);
    known_ = next + 1;
  }
}

void Cache::scan(const LineSource& source, std::int64_t i) {
  source.CopyLine(i, line_, MaxColouredColumns);
  scratch_.clear();
  out_ = colourer_.Colour(line_, starts_[i], scratch_);
}

void Cache::setState(std::int64_t i, LineState state) {
  if (starts_[i] == state) return;
  starts_.Set(i, state);
  dropEntry(i);
}

// Looks only at the lowest interval: with {5, 8} at the back, 4 extends it to {4, 8}, while 2 adds
// {2, 3}.
void Cache::markDirty(std::int64_t i) {
  if (!dirty_.empty() && dirty_.back().first <= i && i < dirty_.back().second) return;
  if (!dirty_.empty() && dirty_.back().first == i + 1) {
    dirty_.back().first = i;
  } else {
    dirty_.push_back({i, i + 1});
  }
}

void Cache::clearDirty(std::int64_t i) {
  if (dirty_.empty() || dirty_.back().first != i) return;
  if (++dirty_.back().first == dirty_.back().second) dirty_.pop_back();
}

const Cache::Entry* Cache::find(std::int64_t line) const {
  if (entries_.empty()) return nullptr;
  std::int64_t guess = line - entries_.front().line;
  if (guess >= 0 && guess < static_cast<std::int64_t>(entries_.size()) && entries_[guess].line == line) {
    return &entries_[guess];
  }
  auto it = std::lower_bound(entries_.begin(), entries_.end(), line,
                             [](const Entry& e, std::int64_t l) { return e.line < l; });
  return it != entries_.end() && it->line == line ? &*it : nullptr;
}

Cache::Entry* Cache::find(std::int64_t line) { return const_cast<Entry*>(std::as_const(*this).find(line)); }

// The line must have no entry yet, which the callers check with find.
void Cache::store(std::int64_t line) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), line,
                             [](const Entry& e, std::int64_t l) { return e.line < l; });
  entries_.insert(it, Entry{line, SpanList(scratch_.begin(), scratch_.end())});
}

void Cache::dropEntry(std::int64_t line) {
  if (Entry* e = find(line)) entries_.erase(entries_.begin() + (e - entries_.data()));
}

void Cache::trimEntries(std::int64_t from, std::int64_t to) {
  // Keep a window's height above and below, so scrolling a little re-colours nothing.
  std::int64_t margin = to - from;
  std::erase_if(entries_, [&](const Entry& e) { return e.line < from - margin || e.line >= to + margin; });
}

}  // namespace zg::syntax
