/*
 * Converts between rune columns and display cells, walking a short line from its start and a long
 * one from a stored checkpoint. Queries go through measured, which has follow drop or renumber
 * stored measurements by the buffer's revision, then measures a long line that has none. Edits
 * take another path: afterEdit repairs one line's checkpoints in place and advances the seen
 * revision, so the next follow finds nothing to discard.
 */
#include "editor/line_cells.hpp"

#include <algorithm>

namespace zg::editor {

void LineCells::follow(const buffer::Buffer& buf) {
  std::uint64_t revision = buf.Revision();
  if (revision == seenRevision_) return;
  std::optional<buffer::LineChange> change = buf.ChangedLinesSince(seenRevision_);
  seenRevision_ = revision;
  if (!change) {
    long_.clear();
    return;
  }
  // Lines before the change keep their numbers, lines after it move by its delta.
  std::map<int, Measured> kept;
  for (auto& [line, m] : long_) {
    if (line < change->first) {
      kept.emplace(line, std::move(m));
    } else if (line >= change->endNew - change->delta) {
      kept.emplace(line + change->delta, std::move(m));
    }
  }
  long_ = std::move(kept);
}

void LineCells::afterEdit(const buffer::Buffer& buf, std::uint64_t before, int line, int from, int to,
                          int length) {
  const std::uint64_t revision = buf.Revision();
  // Returning with seenRevision_ untouched leaves a wider change for the next follow to sort out.
  if (revision != before + 1 || buf.ChangedLinesSince(before) != buffer::LineChange{line, line + 1, 0}) return;
  seenRevision_ = revision;
  auto it = long_.find(line);
  if (it == long_.end()) return;
  Measured& m = it->second;
  const int n = buf.LineLen(line), shift = n - length;
  from = std::clamp(from, 0, length);
  to = std::clamp(to, from, length);
  // to + shift is where the replacement ends now; if that lies before from, the announced range
  // does not fit the edit, and the line is measured afresh when next asked for.
  if (m.width < 0 || n <= longLine || to + shift < from) {
    long_.erase(it);
    return;
  }
  auto& points = m.points;
  auto byCol = [](const Checkpoint& p, int col) { return p.col < col; };
  // Checkpoints up to `from` stand as they were; those past `to` keep their runes, which now
  // start `shift` runes later.
  auto first = std::lower_bound(points.begin(), points.end(), from + 1, byCol) - 1;
  auto kept = std::lower_bound(first + 1, points.end(), std::max(to, first->col + 1), byCol);
  std::vector<Checkpoint> tail(kept, points.end());
  const Checkpoint start = *first;
  points.erase(first, points.end());
  // Deleting [0, 1024) with checkpoints at 0 and 1024 puts start and the moved tail both at column
  // 0: measure adds nothing, and the tail's first checkpoint becomes the line's first.
  const int cell = measure(buf, line, start, tail.empty() ? n : tail.front().col + shift, points);
  if (tail.empty()) {
    m.width = cell;
    return;
  }
  // The runes after the edit move by as many cells as the runes before them grew, until a tab
  // takes up the difference; past a tab the difference is whole tab stops and stays.
  const int tab = buf.TabWidth();
  int grew = cell - tail.front().cell;
  for (std::size_t k = 0; k < tail.size(); ++k) {
    Checkpoint p = tail[k];
    p.col += shift;
    p.cell += grew;
    points.push_back(p);
    // With tabs of 8 and grew 1, a tab that ran from cell 10 to 16 now runs from 11 to 16, so grew
    // falls to 0. The tail still holds the old cells to compare with.
    if (grew % tab != 0 && p.tab) {
      const bool last = k + 1 == tail.size();
      bool seen = false;
      grew = walk(buf, line, p, last ? n : tail[k + 1].col + shift, seen) - (last ? m.width : tail[k + 1].cell);
    }
  }
  m.width += grew;
}

int LineCells::walk(const buffer::Buffer& buf, int line, const Checkpoint& from, int to, bool& tab) {
  const int width = buf.TabWidth();
  int cell = from.cell;
  // A block of runes at a time, read from the line in one go.
  thread_local std::u32string block;
  for (int col = from.col; col < to; col += checkpointEvery) {
    block.clear();
    buf.AppendLineRunes(line, col, std::min(to, col + checkpointEvery), block);
    for (char32_t r : block) {
      tab |= r == U'\t';
      cell += RuneCells(r, cell, width);
    }
  }
  return cell;
}

int LineCells::measure(const buffer::Buffer& buf, int line, Checkpoint from, int to, std::vector<Checkpoint>& points) {
  while (from.col < to) {
    const int end = std::min(to, from.col + checkpointEvery);
    from.tab = false;
    const int cell = walk(buf, line, from, end, from.tab);
    // Stored after its walk, since the tab flag describes the runes that follow the checkpoint.
    points.push_back(from);
    from = {end, cell, false};
  }
  return from.cell;
}

// The pointer leads into long_, so it lasts only until a later call drops or rebuilds the entries.
const LineCells::Measured* LineCells::measured(const buffer::Buffer& buf, int line) {
  follow(buf);
  const int n = buf.LineLen(line);
  if (n <= longLine) return nullptr;
  auto it = long_.find(line);
  if (it == long_.end()) {
    if (long_.size() >= maxLongLines) long_.clear();
    it = long_.emplace(line, Measured{}).first;
  }
  Measured& m = it->second;
  if (m.width < 0) {
    m.points.clear();
    m.width = measure(buf, line, Checkpoint{}, n, m.points);
  }
  return &m;
}

LineCells::Place LineCells::Before(const buffer::Buffer& buf, int line, int cell) {
  const Measured* m = measured(buf, line);
  if (!m || cell <= 0) return {};
  // The first checkpoint has cell 0 and cell is above 0 here, so stepping back one stays in range.
  auto p = std::upper_bound(m->points.begin(), m->points.end(), cell,
                            [](int c, const Checkpoint& q) { return c < q.cell; }) - 1;
  return {p->col, p->cell};
}

int LineCells::Column(const buffer::Buffer& buf, int line, int col) {
  line = std::clamp(line, 0, buf.LineCount() - 1);
  const int n = buf.LineLen(line);
  col = std::clamp(col, 0, n);
  Place from;
  if (const Measured* m = measured(buf, line)) {
    if (col == n) return m->width;
    auto p = std::upper_bound(m->points.begin(), m->points.end(), col,
                              [](int c, const Checkpoint& q) { return c < q.col; }) - 1;
    from = {p->col, p->cell};
  }
  const int tab = buf.TabWidth();
  int cell = from.cell;
  for (int i = from.col; i < col; ++i) cell += RuneCells(buf.RuneAt(line, i), cell, tab);
  return cell;
}

int LineCells::RuneAt(const buffer::Buffer& buf, int line, int cell) {
  line = std::clamp(line, 0, buf.LineCount() - 1);
  Place from = Before(buf, line, cell);
  const int n = buf.LineLen(line), tab = buf.TabWidth();
  for (int i = from.col, c = from.cell; i < n; ++i) {
    c += RuneCells(buf.RuneAt(line, i), c, tab);
    // From cell 0 on, a mark of no width is not the answer, as it cannot carry c past cell.
    if (c > cell) return i;
  }
  return n;
}

int LineCells::Width(const buffer::Buffer& buf, int line) {
  if (const Measured* m = measured(buf, line)) return m->width;
  return Column(buf, line, buf.LineLen(line));
}

}  // namespace zg::editor
