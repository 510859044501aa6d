#pragma once
// The parts of a web address that naming a repository needs: scheme, host (with its port) and
// the path with its escapes decoded. Query and fragment are dropped.

#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace zg::configrepo {

struct URL {
  std::string Scheme;  // lower case; empty for a relative reference
  std::string Host;    // host[:port], without user information
  std::string Path;    // decoded
};

// Fails on control characters (also when an escape decodes to one), bad escapes, characters
// that cannot stand in a host name, and a port that is not a number.
zg::Result<URL> ParseURL(std::string_view text);

}  // namespace zg::configrepo
