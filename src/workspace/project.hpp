#pragma once
// Project: the folder the editor works in, its profile, and the project's files — settings,
// tools, snippets, agents and debug configurations — each read once and read again only when it changes on disk
// (the file watcher reports it) or when the program itself writes it. Everything else asks the
// project for the values it holds instead of reading the files.
//
// Used on the loop thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "acp/agent.hpp"
#include "dap/config.hpp"
#include "platform/error.hpp"
#include "profile/profile.hpp"
#include "settings/settings.hpp"
#include "snippets/snippets.hpp"
#include "tools/tools_file.hpp"

namespace zg::workspace {

// The project files, one kind each.
enum class ProjectFile { Settings, Tools, Snippets, Agents, Debug };

class Project {
 public:
  // Reads every project file of the folder root.
  Project(std::string root, profile::Profile profile);

  const std::string& Root() const { return root_; }
  const profile::Profile& Profile() const { return profile_; }

  // The settings in use: the file's, or the defaults when there is none or it cannot be read.
  const settings::Settings& Settings() const { return settings_; }
  // Whether the settings file exists, and what reading it failed with (nothing when it was
  // read or is missing).
  bool HasSettings() const { return hasSettings_; }
  const std::optional<Error>& SettingsError() const { return settingsError_; }
  const Result<tools::List>& Tools() const { return tools_; }
  bool HasTools() const { return hasTools_; }
  const Result<snippets::List>& Snippets() const { return snippets_; }
  bool HasSnippets() const { return hasSnippets_; }
  const Result<std::vector<acp::Agent>>& Agents() const { return agents_; }
  bool HasAgents() const { return hasAgents_; }
  const Result<std::vector<dap::Configuration>>& Debug() const { return debug_; }
  bool HasDebug() const { return hasDebug_; }

  // Where each kind of file lives: the project's own, and for snippets and agents the user's
  // as well (both are read and merged).
  std::vector<std::string> PathsOf(ProjectFile kind) const;
  // Every file the project reads, for the file watcher.
  std::vector<std::string> WatchedPaths() const;
  // The kind of project file at path (compared after resolving links), if it is one.
  std::optional<ProjectFile> KindOf(const std::string& path) const;

  // Reads one kind again.
  void Reload(ProjectFile kind);
  // Counts the reloads, so a reader can tell whether anything may have changed.
  std::uint64_t Revision() const { return revision_; }

 private:
  std::string root_;
  profile::Profile profile_;
  settings::Settings settings_;
  bool hasSettings_ = false;
  std::optional<Error> settingsError_;
  Result<tools::List> tools_;
  bool hasTools_ = false;
  Result<snippets::List> snippets_;
  bool hasSnippets_ = false;
  Result<std::vector<acp::Agent>> agents_;
  bool hasAgents_ = false;
  Result<std::vector<dap::Configuration>> debug_;
  bool hasDebug_ = false;
  std::uint64_t revision_ = 0;
};

}  // namespace zg::workspace
