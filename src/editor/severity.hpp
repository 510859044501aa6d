#pragma once
// Diagnostic marks shown in the editor's gutter.

#include <map>
#include <string_view>

namespace zg::editor {

enum Severity : int {
  MarkNone = 0,
  MarkHint = 1,
  MarkInformation = 2,
  MarkWarning = 3,
  MarkError = 4,
};

// Line index to the mark shown beside it.
using Marks = std::map<int, Severity>;

// The gutter glyph of a mark; 0 for MarkNone and unknown values, which draw nothing.
constexpr char32_t MarkGlyph(Severity s) {
  switch (s) {
    case MarkError: return U'×';
    case MarkWarning: return U'!';
    case MarkInformation: return U'i';
    case MarkHint: return U'·';
    default: return 0;
  }
}

// The theme key a mark is drawn with; empty when it draws nothing.
constexpr std::string_view MarkStyleKey(Severity s) {
  switch (s) {
    case MarkError: return "diagnostic.error";
    case MarkWarning: return "diagnostic.warning";
    case MarkInformation:
    case MarkHint: return "diagnostic.info";
    default: return {};
  }
}

}  // namespace zg::editor
