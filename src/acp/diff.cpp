#include "acp/diff.hpp"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

namespace zg::acp {

namespace {

// Beyond this many cells of the comparison table the middle is shown replaced whole, so that
// no text an agent sends can make the comparison slow.
constexpr std::size_t maxTableCells = 4'000'000;

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// The edit script as marks, one per line of either text, in order.
std::vector<char> script(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  std::size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
    ++suffix;
  }
  const std::size_t n = a.size() - prefix - suffix, m = b.size() - prefix - suffix;
  std::vector<char> marks(prefix, ' ');
  if (n * m > maxTableCells) {
    marks.insert(marks.end(), n, '-');
    marks.insert(marks.end(), m, '+');
  } else {
    // Longest common subsequence of the middles, from the end, so the walk goes forwards.
    std::vector<std::uint32_t> table((n + 1) * (m + 1), 0);
    auto cell = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return table[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;) {
      for (std::size_t j = m; j-- > 0;) {
        cell(i, j) = a[prefix + i] == b[prefix + j] ? cell(i + 1, j + 1) + 1 : std::max(cell(i + 1, j), cell(i, j + 1));
      }
    }
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
      if (i < n && j < m && a[prefix + i] == b[prefix + j]) {
        marks.push_back(' ');
        ++i, ++j;
      } else if (i < n && (j == m || cell(i + 1, j) >= cell(i, j + 1))) {
        marks.push_back('-');
        ++i;
      } else {
        marks.push_back('+');
        ++j;
      }
    }
  }
  marks.insert(marks.end(), suffix, ' ');
  return marks;
}

}  // namespace

std::string Hunk::Header() const {
  return fmt::format("@@ -{},{} +{},{} @@", OldStart, OldCount, NewStart, NewCount);
}

UnifiedDiff CompareTexts(std::string_view oldText, std::string_view newText, int context) {
  const std::vector<std::string_view> a = splitLines(oldText), b = splitLines(newText);
  const std::vector<char> marks = script(a, b);
  // Where each mark stands in either text.
  struct step {
    char mark;
    std::size_t oldAt, newAt;
  };
  std::vector<step> steps;
  steps.reserve(marks.size());
  std::size_t i = 0, j = 0;
  for (char mark : marks) {
    steps.push_back({mark, i, j});
    if (mark != '+') ++i;
    if (mark != '-') ++j;
  }

  UnifiedDiff diff;
  const std::size_t ctx = static_cast<std::size_t>(std::max(context, 0));
  for (std::size_t k = 0; k < steps.size();) {
    if (steps[k].mark == ' ') {
      ++k;
      continue;
    }
    // A hunk runs from the context before this change to the context after the last change
    // that lies within twice the context of the one before it.
    std::size_t start = k >= ctx ? k - ctx : 0;
    std::size_t end = k;
    for (std::size_t scan = k; scan < steps.size(); ++scan) {
      if (steps[scan].mark != ' ') {
        end = scan;
      } else if (scan - end > 2 * ctx) {
        break;
      }
    }
    std::size_t stop = std::min(end + ctx + 1, steps.size());
    Hunk hunk;
    hunk.OldStart = static_cast<int>(steps[start].oldAt) + 1;
    hunk.NewStart = static_cast<int>(steps[start].newAt) + 1;
    for (std::size_t s = start; s < stop; ++s) {
      const step& st = steps[s];
      std::string_view text = st.mark == '+' ? b[st.newAt] : a[st.oldAt];
      hunk.Lines.push_back({st.mark, std::string(text)});
      if (st.mark != '+') ++hunk.OldCount;
      if (st.mark != '-') ++hunk.NewCount;
      if (st.mark == '+') ++diff.Added;
      if (st.mark == '-') ++diff.Removed;
    }
    // An empty side starts at the line before it, as unified diffs write it.
    if (hunk.OldCount == 0) --hunk.OldStart;
    if (hunk.NewCount == 0) --hunk.NewStart;
    diff.Hunks.push_back(std::move(hunk));
    k = stop;
  }
  return diff;
}

}  // namespace zg::acp
