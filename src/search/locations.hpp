#pragma once
// Places named in the output of compilers, linkers and test runners: "path:line:col: message",
// "path:line: message", "path(line,col): message", "--> path:line:col", "at f (path:line:col)",
// and Python's `File "path", line N`.

#include <optional>
#include <string>
#include <string_view>

namespace zg::search {

struct Location {
  std::string Path;  // as written: relative (to where the tool ran) or absolute
  int Line = 0;      // from 1
  int Col = 0;       // from 1; 0 when the line names none
  bool operator==(const Location&) const = default;
};

// The first place the line names, if any. A path is a run of characters without blanks,
// quotes or brackets that holds a letter and is not a web address; line and column are decimal
// numbers above 0.
std::optional<Location> ParseLocation(std::string_view line);

}  // namespace zg::search
