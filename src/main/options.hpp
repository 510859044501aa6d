#pragma once
// The command line: options with one or two dashes, a text option's value as the next argument
// or after "=", and the file names after the first argument that is not an option (or "--").

#include <string>
#include <vector>

#include "platform/error.hpp"

namespace zg::cli {

struct options {
  std::string theme;
  bool listThemes = false;
  std::string loadConfig;
  bool noLSP = false;
  bool version = false;
  std::vector<std::string> files;
};

struct ParseOutcome {
  enum Kind { Run, Help, Bad } kind = Run;
  options opts;
  std::string error;  // for Bad
};

ParseOutcome Parse(const std::vector<std::string>& args);

// Every option with its help text, in alphabetical order.
std::string Usage(const std::string& program);

}  // namespace zg::cli
