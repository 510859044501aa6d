#pragma once
// Placeholders in a tool's command: "{{label}}" asks the user for a value that is filled in
// as one quoted shell word, "{{label...}}" for text that is filled in as it is. Single braces
// mean nothing, so awk '{print $1}' or find . -exec rm {} + are taken literally.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace zg::tools {

// What the user is asked for.
struct Placeholder {
  std::string Label;
  bool Raw = false;
  bool operator==(const Placeholder&) const = default;
};

// One occurrence in a command.
struct placeholderAt {
  std::string Label;
  bool Raw = false;
  std::size_t start = 0;  // byte offset of its "{{"
  std::size_t end = 0;    // byte offset just after its "}}"
};

// The occurrences in order. Errors: "<quoted rest of the command> is never closed" for a
// "{{" without "}}", and "{{<inside>}} asks for a value but does not say what it is" for an
// empty label.
Result<std::vector<placeholderAt>> parsePlaceholders(std::string_view command);

// The text as one shell word: in single quotes, each single quote written as '\''.
std::string ShellQuote(std::string_view text);

}  // namespace zg::tools
