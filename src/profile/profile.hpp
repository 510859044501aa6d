#pragma once
// The editor profile: everything that specialises the language-neutral core for one language
// (names, the language server, the templates of the project files) and the directory rules
// derived from its slug. Built once at start-up and copied by value.

#include <string>
#include <vector>

namespace zg::profile {

struct Server {
  std::string Command;             // looked up on PATH
  std::vector<std::string> Args;
  std::string InstallHint;         // shown when Command cannot be found
  std::vector<std::string> Dirs;   // further directories searched for Command
};

// The debug adapter a launch configuration runs when it names none.
struct Adapter {
  std::string Command;             // looked up on PATH
  std::vector<std::string> Args;
  std::string InstallHint;         // shown when Command cannot be found
};

// The complete initial content of each project file. Settings holds two "%q" slots (theme,
// delay); Snippets two "%s" slots (the default group, the user snippets path); Agents the
// "%[1]s" (project directory name) and "%[2]s" (user agents file) slots; Debug the "%[1]s"
// slot (the default adapter's command line); Tools none.
struct Templates {
  std::string Settings;
  std::string Snippets;
  std::string Tools;
  std::string Agents;
  std::string Debug;
};

struct Profile {
  std::string Name;
  std::string Slug;
  std::string Language;
  std::string ToolsMenu;
  std::vector<std::string> RootMarkers;
  profile::Server Server;
  profile::Adapter Adapter;
  profile::Templates Templates;

  std::string ProjectDir() const;  // "." + slug
  std::string envPrefix() const;   // slug upper-cased with "-" as "_"
  std::string DirEnvVar() const;
  std::string ThemeDirEnvVar() const;
  std::string SnippetDirEnvVar() const;
  // The user's configuration directory: $<prefix>_DIR, else <user config dir>/<slug>, else "".
  std::string UserDir() const;
  // $<prefix>_THEME_DIR, else <UserDir>/themes, else "".
  std::string ThemeDir() const;
  // $<prefix>_SNIPPET_DIR, else UserDir, else "".
  std::string SnippetDir() const;
};

}  // namespace zg::profile
