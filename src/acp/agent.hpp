#pragma once
// The agents files: acp.toml in the user's directory and in the project's directory, each an
// array of [[agent]] tables saying how one coding agent is started. Keys are checked strictly;
// the project's agents replace the user's of the same name.

#include <string>
#include <utility>
#include <vector>

#include "platform/error.hpp"
#include "profile/profile.hpp"
#include "projectfile/projectfile.hpp"

namespace zg::acp {

// Wrapped when Create finds the project agents file already there.
extern const Error ErrExists;  // "acp: project agents already exist"

struct Agent {
  std::string Name = {};
  std::string Command = {};  // a bare name is looked up on PATH, a path is used as it is
  std::vector<std::string> Args = {};
  // Extra environment entries; they take precedence over the editor's own.
  std::vector<std::pair<std::string, std::string>> Env = {};
  std::string Cwd = {};  // empty: the project directory; relative: below it

  // Command and Args joined by single spaces, trimmed: how the agent is named in messages.
  std::string CommandLine() const;

  friend bool operator==(const Agent&, const Agent&) = default;
};

// The user's agents file, or "" when the profile has no user directory.
std::string UserPath(const profile::Profile& profile);
// <projectDir>/.<slug>/acp.toml
std::string ProjectPath(const std::string& projectDir, const profile::Profile& profile);
// Whether the project agents file is a regular file; the user's file is not consulted.
bool Exists(const std::string& projectDir, const profile::Profile& profile);

// The user's agents in their order, each replaced by the project's agent of the same name,
// then the project's other agents in file order. Missing files contribute nothing. Errors read
// "reading <path>: ..." and name the first problem: a read or TOML error, a key the file may
// not have, an agent without name or command, two agents of one name.
Result<std::vector<Agent>> Load(const std::string& projectDir, const profile::Profile& profile);

// Writes the profile's agents template as the project agents file. Never overwrites: an
// existing file fails with ErrExists. The path comes back in every case.
projectfile::Created Create(const std::string& projectDir, const profile::Profile& profile);

// The directory the agent runs in: projectDir for an empty Cwd, an absolute Cwd as it is,
// anything else below projectDir.
std::string WorkingDir(const std::string& projectDir, const Agent& agent);

}  // namespace zg::acp
