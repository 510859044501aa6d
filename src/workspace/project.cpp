/*
 * Loads the settings, tools, snippets, agents and debug configurations for one root and profile,
 * and maps between these kinds and the files they come from. The constructor loads every kind
 * through Reload, which can later be called for one kind alone. WatchedPaths and KindOf both build
 * on PathsOf, so a path that is watched is also recognised.
 */
#include "workspace/project.hpp"

#include <algorithm>

#include "platform/files.hpp"

namespace zg::workspace {

namespace {

// A kind missing here would be neither loaded at construction, nor watched, nor recognised. KindOf
// takes the first match in this order.
constexpr ProjectFile allKinds[] = {ProjectFile::Settings, ProjectFile::Tools, ProjectFile::Snippets,
                                    ProjectFile::Agents, ProjectFile::Debug};

}  // namespace

Project::Project(std::string root, profile::Profile profile)
    : root_(std::move(root)), profile_(std::move(profile)), tools_(tools::List{}), snippets_(snippets::List{}),
      agents_(std::vector<acp::Agent>{}), debug_(std::vector<dap::Configuration>{}) {
  for (ProjectFile kind : allKinds) Reload(kind);
}

void Project::Reload(ProjectFile kind) {
  // Goes up on every call, whether or not the load succeeds.
  ++revision_;
  switch (kind) {
    case ProjectFile::Settings: {
      hasSettings_ = settings::Exists(root_, profile_);
      settingsError_.reset();
      auto loaded = settings::Load(root_, profile_);
      if (loaded) {
        settings_ = *loaded;
      } else {
        // A failed load falls back to default settings instead of keeping the old ones. A missing
        // file is normal, so its error is not recorded.
        settings_ = {};
        if (!Is(loaded.error(), settings::ErrNotFound)) settingsError_ = loaded.error();
      }
      break;
    }
    case ProjectFile::Tools:
      hasTools_ = tools::Exists(root_, profile_);
      tools_ = tools::Load(root_, profile_);
      break;
    case ProjectFile::Snippets:
      hasSnippets_ = snippets::Exists(root_, profile_);
      snippets_ = snippets::Load(root_, profile_);
      break;
    case ProjectFile::Agents:
      hasAgents_ = acp::Exists(root_, profile_);
      agents_ = acp::Load(root_, profile_);
      break;
    case ProjectFile::Debug:
      hasDebug_ = dap::Exists(root_, profile_);
      debug_ = dap::Load(root_, profile_);
      break;
  }
}

std::vector<std::string> Project::PathsOf(ProjectFile kind) const {
  std::vector<std::string> paths;
  auto add = [&](std::string p) {
    // An empty path is left out, so WatchedPaths and KindOf do not try to resolve one.
    if (!p.empty()) paths.push_back(std::move(p));
  };
  switch (kind) {
    case ProjectFile::Settings: add(settings::Path(root_, profile_)); break;
    case ProjectFile::Tools: add(tools::Path(root_, profile_)); break;
    case ProjectFile::Snippets:
      add(snippets::ProjectPath(root_, profile_));
      add(snippets::UserPath(profile_));
      break;
    case ProjectFile::Agents:
      add(acp::ProjectPath(root_, profile_));
      add(acp::UserPath(profile_));
      break;
    case ProjectFile::Debug: add(dap::Path(root_, profile_)); break;
  }
  return paths;
}

std::vector<std::string> Project::WatchedPaths() const {
  std::vector<std::string> all;
  for (ProjectFile kind : allKinds) {
    for (auto& p : PathsOf(kind)) all.push_back(CanonicalPath(p));
  }
  return all;
}

std::optional<ProjectFile> Project::KindOf(const std::string& path) const {
  // Both sides are resolved, so a project file reached through a link is still recognised; an
  // unrelated path gives nullopt.
  std::string wanted = CanonicalPath(path);
  for (ProjectFile kind : allKinds) {
    auto paths = PathsOf(kind);
    if (std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return CanonicalPath(p) == wanted; })) {
      return kind;
    }
  }
  return std::nullopt;
}

}  // namespace zg::workspace
