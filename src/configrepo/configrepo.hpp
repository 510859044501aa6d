#pragma once
// Copying a project's configuration directory out of a git repository into a working
// directory: the remote is asked for its branches and tags, the right one is cloned shallowly
// into a temporary directory, and the regular files of the configuration directory found at
// the requested place are written under the destination.

#include <string>
#include <string_view>
#include <vector>

#include "platform/context.hpp"
#include "platform/error.hpp"
#include "profile/profile.hpp"

namespace zg::configrepo {

extern const Error ErrNoGit;     // "configrepo: git is not installed"
extern const Error ErrExists;    // "configrepo: the project already has a configuration directory"
extern const Error ErrNotFound;  // "configrepo: no configuration directory at that path"

// What a successful load reports.
struct Result {
  std::string Remote;              // the remote that answered
  std::string Ref;                 // the branch or tag cloned; empty for the default branch
  std::string Dir;                 // the directory created
  std::vector<std::string> Files;  // relative to Dir, in the order copied (depth first, by name)
};

// Copies the configuration directory (the profile's ProjectDir) named by rawURL into dest.
// Refuses when dest already holds one; cancelling ctx stops git. Only regular files are
// copied, never with their execute bits; symbolic links and submodules are skipped, and a
// repository holding a name that could leave the destination or act on a terminal is refused
// before anything is written.
zg::Result<Result> Load(const Context& ctx, std::string_view rawURL, const std::string& dest,
                        const profile::Profile& profile);

}  // namespace zg::configrepo
