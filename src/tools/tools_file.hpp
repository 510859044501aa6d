#pragma once
// The project's tools file, <project>/.zarvo-golo/tools.toml: an array of [[tool]] tables,
// each one item of a menu. Keys are matched without regard to case and unknown keys are
// ignored.

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "profile/profile.hpp"
#include "projectfile/projectfile.hpp"
#include "tools/tool.hpp"

namespace zg::tools {

// Wrapped when Create finds a tools file already there.
extern const Error ErrExists;

struct List {
  std::vector<Tool> tools;  // in file order
  std::string defaultMenu;  // every tool without a menu of its own is listed here

  // The tools whose Menu is exactly menu, in file order.
  std::vector<Tool> In(std::string_view menu) const;
  // defaultMenu, then every other menu in order of first appearance, without repeats.
  std::vector<std::string> MenuNames() const;
};

// The profile's tools menu label without its tildes.
std::string DefaultMenuName(const profile::Profile& profile);

std::string Path(const std::string& projectDir, const profile::Profile& profile);
// Whether Path names a regular file.
bool Exists(const std::string& projectDir, const profile::Profile& profile);

// The tools in file order. A missing file is an empty list, not an error. A file that cannot
// be read or parsed, or any tool without a name or command, with an unknown output or with a
// placeholder that cannot be parsed, fails the whole load ("reading <path>: ...").
Result<List> Load(const std::string& projectDir, const profile::Profile& profile);

// Writes the profile's tools template as a new tools file. Never overwrites: an existing file
// fails with ErrExists. The path comes back in every case.
projectfile::Created Create(const std::string& projectDir, const profile::Profile& profile);

}  // namespace zg::tools
