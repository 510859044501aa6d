#pragma once
// The project's debug file, <project>/.zarvo-golo/debug.toml: an array of [[configuration]]
// tables, each one way to start a debug session. Unknown keys are refused.

#include <string>
#include <vector>

#include "platform/error.hpp"
#include "platform/json.hpp"
#include "profile/profile.hpp"
#include "projectfile/projectfile.hpp"

namespace zg::dap {

// Wrapped when Create finds a debug file already there.
extern const Error ErrExists;  // "dap: project debug configurations already exist"

struct Configuration {
  std::string Name;
  // The adapter's program and its arguments; the profile's adapter when the file names none.
  std::vector<std::string> Adapter;
  bool DefaultAdapter = false;  // Adapter came from the profile
  std::string Request = "launch";  // or "attach"
  // Handed to the adapter as the arguments of the launch or attach request; an object.
  Json Arguments = Json::object();
};

std::string Path(const std::string& projectDir, const profile::Profile& profile);
// Whether Path names a regular file.
bool Exists(const std::string& projectDir, const profile::Profile& profile);

// The configurations in file order; a missing file has none. A file that cannot be read or
// parsed fails ("reading <path>: ..."), and so does the first key the file may not have
// ("reading <path>: configuration.nmae is not a key this file has"), a configuration without a
// name, with an empty adapter, with a request other than "launch" or "attach", or with the name
// of an earlier one.
Result<std::vector<Configuration>> Load(const std::string& projectDir, const profile::Profile& profile);

// Writes the profile's debug template as a new debug file. Never overwrites: an existing file
// fails with ErrExists. The path comes back in every case.
projectfile::Created Create(const std::string& projectDir, const profile::Profile& profile);

// The profile's adapter as one line: the command and its arguments.
std::string AdapterLine(const profile::Profile& profile);

}  // namespace zg::dap
