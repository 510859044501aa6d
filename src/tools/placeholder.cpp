/*
 * Scans a command from left to right for marked places and records their byte ranges, so that a
 * caller can replace them, and quotes text as a shell word.
 */
#include "tools/placeholder.hpp"

#include "platform/unicode.hpp"

namespace zg::tools {

namespace {

constexpr std::string_view open = "{{";
constexpr std::string_view close = "}}";
constexpr std::string_view rawMark = "...";

}  // namespace

Result<std::vector<placeholderAt>> parsePlaceholders(std::string_view command) {
  std::vector<placeholderAt> found;
  std::size_t pos = 0;
  for (;;) {
    std::size_t start = command.find(open, pos);
    if (start == std::string_view::npos) return found;
    std::size_t inner = start + open.size();
    std::size_t stop = command.find(close, inner);
    if (stop == std::string_view::npos) {
      return Fail(Errorf("{} is never closed", Quote(command.substr(start))));
    }
    // In "x {{a...}}" start is 2, inner 4, stop 8 and end 10; the label is "a" and raw is set.
    std::string_view inside = command.substr(inner, stop - inner);
    std::string_view label = unicode::TrimSpace(inside);
    bool raw = label.ends_with(rawMark);
    if (raw) label = unicode::TrimSpace(label.substr(0, label.size() - rawMark.size()));
    // Checked after the dots are removed, so "{{...}}" is refused too.
    if (label.empty()) {
      return Fail(Errorf("{}{}{} asks for a value but does not say what it is", open, inside, close));
    }
    std::size_t end = stop + close.size();
    found.push_back({std::string(label), raw, start, end});
    pos = end;
  }
}

// Gives 'it'\''s' for it's, and '' for empty text, which still counts as one word.
std::string ShellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

}  // namespace zg::tools
