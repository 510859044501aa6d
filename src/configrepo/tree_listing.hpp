#pragma once
// The regular files of a git tree listing (`git ls-tree -r -z`), checked as names that are
// safe to create under a directory of ours and to print.

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace zg::configrepo {

struct TreeFile {
  std::string Path;    // relative, "/"-separated
  std::string Object;  // the blob's id
  bool operator==(const TreeFile&) const = default;
};

// The blobs with a regular file's mode, in the order of a depth-first walk that visits each
// folder's entries by name; symbolic links and submodules are left out. A name that is empty,
// "." or "..", a ".git" folder, or one holding control characters or bytes that are not UTF-8
// fails the whole listing: such a repository was made to harm whoever copies it.
zg::Result<std::vector<TreeFile>> RegularFiles(std::string_view listing);

}  // namespace zg::configrepo
