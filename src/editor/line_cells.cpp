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

void LineCells::keepBefore(const buffer::Buffer& buf, std::uint64_t before, int line, int col) {
  std::uint64_t revision = buf.Revision();
  if (revision != before + 1 || buf.ChangedLinesSince(before) != buffer::LineChange{line, line + 1, 0}) return;
  seenRevision_ = revision;
  auto it = long_.find(line);
  if (it == long_.end()) return;
  // Checkpoint k stays right while every rune before rune k * checkpointEvery is unchanged.
  Measured& m = it->second;
  m.cells.resize(std::min(m.cells.size(), static_cast<std::size_t>(col / checkpointEvery + 1)));
  m.width = -1;
}

void LineCells::measureRest(const buffer::Buffer& buf, int line, Measured& m) {
  if (m.cells.empty()) m.cells.push_back(0);
  const int n = buf.LineLen(line), tab = buf.TabWidth();
  const std::size_t k = m.cells.size() - 1;
  int cell = m.cells[k];
  m.cells.resize(k);
  m.cells.reserve(static_cast<std::size_t>(n / checkpointEvery + 1));
  // A block of runes between two checkpoints at a time, read from the line in one go.
  std::u32string block;
  for (int from = static_cast<int>(k) * checkpointEvery; from < n; from += checkpointEvery) {
    m.cells.push_back(cell);
    block.clear();
    buf.AppendLineRunes(line, from, from + checkpointEvery, block);
    for (char32_t r : block) cell += RuneCells(r, cell, tab);
  }
  m.width = cell;
}

const LineCells::Measured* LineCells::measured(const buffer::Buffer& buf, int line) {
  follow(buf);
  if (buf.LineLen(line) <= longLine) return nullptr;
  auto it = long_.find(line);
  if (it == long_.end()) {
    if (long_.size() >= maxLongLines) long_.clear();
    it = long_.emplace(line, Measured{}).first;
  }
  if (it->second.width < 0) measureRest(buf, line, it->second);
  return &it->second;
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
