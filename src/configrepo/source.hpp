#pragma once
// What the web address of a repository, or of a folder inside one of its branches, tags or
// commits, names: the host, the owner, the repository, the reference and the folder.

#include <array>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace zg::configrepo {

struct Source {
  std::string Host;   // with its port when one is given
  std::string Owner;  // every segment before the repository, joined with "/"
  std::string Repo;   // without a trailing ".git"
  std::string Ref;    // branch, tag or commit named in the address, or empty
  std::string Path;   // folder inside the repository, or empty

  // The remotes to try, in order: https://Host/Owner/Repo.git, then the same on "git." + Host.
  // Always https, also for an address given with http.
  std::array<std::string, 2> CloneURLs() const;
  bool operator==(const Source&) const = default;
};

// Understands the folder addresses of the common hosting sites: .../repo/tree/<ref>/<path>,
// .../repo/blob/..., .../repo/-/tree/... and .../repo/src/branch|tag|commit/<ref>/<path>.
zg::Result<Source> Parse(std::string_view rawURL);

}  // namespace zg::configrepo
