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

const LineCells::Measured* LineCells::measured(const buffer::Buffer& buf, int line) {
  follow(buf);
  const int n = buf.LineLen(line);
  if (n <= longLine) return nullptr;
  if (auto it = long_.find(line); it != long_.end()) return &it->second;
  if (long_.size() >= maxLongLines) long_.clear();
  Measured m;
  m.cells.reserve(static_cast<std::size_t>(n / checkpointEvery + 1));
  const int tab = buf.TabWidth();
  int cell = 0;
  for (int i = 0; i < n; ++i) {
    if (i % checkpointEvery == 0) m.cells.push_back(cell);
    cell += RuneCells(buf.RuneAt(line, i), cell, tab);
  }
  m.width = cell;
  return &long_.emplace(line, std::move(m)).first->second;
}

LineCells::Place LineCells::Before(const buffer::Buffer& buf, int line, int cell) {
  const Measured* m = measured(buf, line);
  if (!m || cell <= 0) return {};
  auto k = std::upper_bound(m->cells.begin(), m->cells.end(), cell) - m->cells.begin() - 1;
  return {static_cast<int>(k) * checkpointEvery, m->cells[static_cast<std::size_t>(k)]};
}

int LineCells::Column(const buffer::Buffer& buf, int line, int col) {
  line = std::clamp(line, 0, buf.LineCount() - 1);
  const int n = buf.LineLen(line);
  col = std::clamp(col, 0, n);
  Place from;
  if (const Measured* m = measured(buf, line)) {
    if (col == n) return m->width;
    auto k = static_cast<std::size_t>(col / checkpointEvery);
    from = {static_cast<int>(k) * checkpointEvery, m->cells[k]};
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
    if (c > cell) return i;
  }
  return n;
}

int LineCells::Width(const buffer::Buffer& buf, int line) {
  if (const Measured* m = measured(buf, line)) return m->width;
  return Column(buf, line, buf.LineLen(line));
}

}  // namespace zg::editor
