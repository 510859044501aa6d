#pragma once
// Snippets: named pieces of text inserted at the cursor from the Snippets menu. They come from
// the user's snippets.toml (shared by every project) and the project's
// <project>/.zarvo-golo/snippets.toml, merged so that the project can replace a snippet of the
// user's. Both files are arrays of [[snippet]] tables; keys are matched without regard to case
// and unknown keys are ignored.

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "profile/profile.hpp"
#include "projectfile/projectfile.hpp"

namespace zg::snippets {

// Wrapped when Create finds a project snippets file already there.
extern const Error ErrExists;

// The submenu of snippets with no group of their own.
inline constexpr std::string_view DefaultGroup = "General";
// Named in a new project file when there is no user snippets file.
inline constexpr std::string_view NoUserDir = "(no configuration directory on this system)";

struct Snippet {
  std::string Name;
  std::string Body;
  std::string Group;                   // empty: DefaultGroup
  std::vector<std::string> Languages;  // empty: every file

  // Whether it is offered for a file of this language (as the language registry names it;
  // empty when the registry knows none): with no languages always, else on an exact match.
  bool appliesTo(std::string_view language) const;
};

struct Group {
  std::string Name;
  std::vector<Snippet> Snippets;
};

struct List {
  std::vector<Snippet> snippets;  // user's first, then project's, merged

  // The snippets that apply to the language, grouped by Group (DefaultGroup when empty):
  // groups in order of their first snippet, snippets in order inside a group.
  std::vector<Group> Groups(std::string_view language) const;
};

// The directory of the user's snippets file ($<prefix>_SNIPPET_DIR, else the user
// directory); empty when there is none, and then there is no user file.
std::string UserDir(const profile::Profile& profile);
// <UserDir>/snippets.toml, or empty.
std::string UserPath(const profile::Profile& profile);
std::string ProjectPath(const std::string& projectDir, const profile::Profile& profile);
// Whether ProjectPath names a regular file.
bool Exists(const std::string& projectDir, const profile::Profile& profile);

// Reads the user's file, then the project's. Missing files hold no snippets. A file that
// cannot be read or parsed, or a snippet without name or body, fails the whole load
// ("reading <path>: ..."). A later snippet with exactly the same group and name as an earlier
// one takes its place; others are appended.
Result<List> Load(const std::string& projectDir, const profile::Profile& profile);

// Writes the profile's snippets template, filled with DefaultGroup and the user snippets path
// (or NoUserDir), as the project's file. Never overwrites: an existing file fails with
// ErrExists. The path comes back in every case.
projectfile::Created Create(const std::string& projectDir, const profile::Profile& profile);

}  // namespace zg::snippets
