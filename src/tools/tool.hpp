#pragma once
// One project tool: a menu item that runs a shell command, with the placeholders the user
// fills in before it runs.

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/placeholder.hpp"

namespace zg::tools {

// Where a tool's output goes, in the order the tools file lists them; an empty output is the
// first.
inline constexpr std::array<std::string_view, 3> outputs = {"popup", "terminal", "editor"};

struct Tool {
  std::string Name;     // the menu label, hot letter between tildes
  std::string Command;  // run with /bin/sh -c
  std::string Output;   // one of outputs, or empty
  std::string Menu;     // the menu listing it

  // One per distinct label, in order of first occurrence, with that occurrence's raw flag;
  // empty when the command's placeholders cannot be parsed.
  std::vector<Placeholder> Placeholders() const;
  // The command with every placeholder replaced by the value of its label (empty when
  // missing): as it is for a raw occurrence, shell-quoted otherwise. A command whose
  // placeholders cannot be parsed comes back unchanged.
  std::string Fill(const std::map<std::string, std::string>& values) const;
  // Output, or "popup" when that is empty.
  std::string_view Where() const;
};

}  // namespace zg::tools
