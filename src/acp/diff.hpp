#pragma once
// A compact unified diff of two texts, line by line, for showing what an agent changes.

#include <string>
#include <string_view>
#include <vector>

namespace zg::acp {

// Lines of context kept around each change.
inline constexpr int diffContext = 3;

struct DiffLine {
  char Mark = ' ';  // ' ' context, '-' removed, '+' added
  std::string Text;
  friend bool operator==(const DiffLine&, const DiffLine&) = default;
};

// One stretch of changes with its context; starts count lines from 1, as unified diffs do.
struct Hunk {
  int OldStart = 0, OldCount = 0, NewStart = 0, NewCount = 0;
  std::vector<DiffLine> Lines;
  // "@@ -1,3 +1,4 @@"
  std::string Header() const;
};

struct UnifiedDiff {
  std::vector<Hunk> Hunks;
  int Added = 0;
  int Removed = 0;
};

// The changes that turn oldText into newText. Texts whose changed middle is too large to
// compare line against line show it as removed and added whole.
UnifiedDiff CompareTexts(std::string_view oldText, std::string_view newText, int context = diffContext);

}  // namespace zg::acp
