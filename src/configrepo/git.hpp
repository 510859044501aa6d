#pragma once
// The git program, run with an argument list and its output collected. Git never asks for
// credentials and never runs hooks, so nothing from a fetched repository gets executed.

#include <string>
#include <vector>

#include "platform/context.hpp"
#include "platform/error.hpp"

namespace zg::configrepo {

class Git {
 public:
  explicit Git(std::string program) : program_(std::move(program)) {}

  // Runs git with args, whose first element is the subcommand that errors name, against the
  // repository at gitDir when it is not empty. Gives git's standard output. A failure reads
  // "configrepo: git <subcommand>: <git's trimmed standard error>", or the exit status or
  // cancellation when git said nothing. Cancelling ctx kills git with the helpers it started.
  zg::Result<std::string> Run(const Context& ctx, const std::vector<std::string>& args,
                              const std::string& gitDir = {}) const;

 private:
  std::string program_;
};

}  // namespace zg::configrepo
