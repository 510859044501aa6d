#pragma once
// Branch and tag names as a remote lists them, and the split of an address's "<ref>/<path>"
// tail into a reference and a folder when branch names hold slashes.

#include <string>
#include <string_view>
#include <vector>

namespace zg::configrepo {

// The branch and tag names in `git ls-remote --heads --tags` output, in output order; peeled
// tags ("^{}") and lines of another shape are skipped.
std::vector<std::string> parseRefs(std::string_view lsRemote);

struct ResolvedRef {
  std::string Ref;  // empty for the default branch
  std::string Path;
  bool operator==(const ResolvedRef&) const = default;
};

// The longest listed name that is ref + "/" + path or a leading part of it ending at a "/";
// without one, ref and path as they are (a commit, say).
ResolvedRef resolveRef(const std::vector<std::string>& names, const std::string& ref,
                       const std::string& path);

}  // namespace zg::configrepo
