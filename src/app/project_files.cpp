// The project files: created from their templates, opened, read again when they change (the
// menus and the settings follow), and the settings file rewritten in place when the user
// picks a theme.

#include "app/app.hpp"
#include "settings/duration.hpp"
#include "tools/tools_file.hpp"
#include "ui/draw.hpp"

namespace zg::app {

using workspace::ProjectFile;

std::string Host::shortPath(const std::string& path) const {
  // A path for which RelativePath gives nothing is shown as it came in, so the result is empty
  // only when the argument was.
  std::string rel = RelativePath(projectDir(), AbsolutePath(path));
  return rel.empty() ? path : rel;
}

std::string App::describeAutosave(const settings::Settings& s) {
  if (!s.Autosave) return "autosave off";
  return "autosave on (" + settings::FormatDuration(s.AutosaveDelay) + ")";
}

// Runs create on the project folder and opens the file it reports, returning its path. A file that
// already exists counts as success too: it gets its own message and is opened like a new one. An
// empty string comes back only when create fails for another reason, after the dialog has told the
// user.
std::string App::createProjectFile(const std::string& title,
                                   const std::function<projectfile::Created(const std::string&)>& create,
                                   const Error& alreadyExists) {
  projectfile::Created created = create(projectDir_);
  if (created.error && Is(*created.error, alreadyExists)) {
    Message("Already there: " + shortPath(created.path));
  } else if (created.error) {
    ShowMessage(title, created.error->Message());
    return {};
  } else {
    Message("Created " + shortPath(created.path));
    if (auto kind = project_->KindOf(created.path)) {
      // Menus follow a new file at once; a new settings file takes effect when it is saved.
      if (*kind == ProjectFile::Settings) {
        // The same two steps as in reloadProjectFile, but documents_ is not told of a change.
        project_->Reload(*kind);
        fileWatch_.Changed(project_->WatchedPaths());
      } else {
        reloadProjectFile(*kind);
      }
    }
  }
  Open(created.path);
  return created.path;
}

// The order matters: project_ is read again first, so that the watch gets the paths as they are
// now and whoever documents_ tells finds the new contents.
void App::reloadProjectFile(ProjectFile file) {
  project_->Reload(file);
  fileWatch_.Changed(project_->WatchedPaths());
  documents_->ProjectFileChanged(file);
}

void App::followProjectFile(ProjectFile file) {
  switch (file) {
    case ProjectFile::Settings: applySettings(); break;
    case ProjectFile::Tools:
    case ProjectFile::Snippets:
    case ProjectFile::Agents: refreshToolMenus(); break;
    case ProjectFile::Debug: break;  // read when a session starts
  }
}

void App::applySettings() {
  // With an error in the settings nothing below runs, so autosave keeps the configuration it had.
  if (const auto& err = project_->SettingsError()) {
    Message("Saved, but not applied: " + err->Message());
    return;
  }
  const auto& s = project_->Settings();
  autosave_.Configure(s.Autosave, s.AutosaveDelay);
  // Without a settings file autosave is still configured from what project_ holds, but there is no
  // file to name in a message.
  if (project_->HasSettings()) Message("Applied " + shortPath(settings::Path(projectDir_, profile_)) + " — " + describeAutosave(s));
}

// Opens the first path project_ gives for the kind. When the file is not there, nothing is
// created: the dialog names the command that does it, taken from file.creator.
void App::openProjectFile(const projectFile& file) {
  auto paths = project_->PathsOf(file.kind);
  bool exists = false;
  switch (file.kind) {
    case ProjectFile::Settings: exists = project_->HasSettings(); break;
    case ProjectFile::Tools: exists = project_->HasTools(); break;
    case ProjectFile::Snippets: exists = project_->HasSnippets(); break;
    case ProjectFile::Agents: exists = project_->HasAgents(); break;
    case ProjectFile::Debug: exists = project_->HasDebug(); break;
  }
  if (exists && !paths.empty()) {
    Open(paths.front());
    return;
  }
  ShowMessage(file.title, "This project has no " + file.relative + " yet.\n\n" + file.creator + " makes one.");
}

// The relative name here only fills the dialog of openProjectFile; the path that is opened comes
// from PathsOf.
App::projectFile App::settingsFile() const {
  return {"Project settings", profile_.ProjectDir() + "/settings.toml", "Options ▸ Create project settings",
          ProjectFile::Settings};
}

bool App::HasProjectSettings() const { return project_->HasSettings(); }

void App::CreateProjectSettings() {
  createProjectFile(
      "Project settings", [this](const std::string& dir) { return settings::Create(dir, themeName_, profile_); },
      settings::ErrExists);
}

void App::OpenProjectSettings() { openProjectFile(settingsFile()); }

// False means only that writing the theme failed, which the user has been told. A project without
// a settings file gives true, since there is nothing to write and no file is made for it.
bool App::rememberTheme(const std::string& name) {
  if (!project_->HasSettings()) return true;
  std::string path = settings::Path(projectDir_, profile_);
  if (auto r = settings::SetTheme(path, name); !r) {
    Message("Theme set for this session only: " + r.error().Message());
    return false;
  }
  // Read back at once, so that project_ does not go on holding the settings from before the
  // rewrite.
  project_->Reload(ProjectFile::Settings);
  fileWatch_.Changed(project_->WatchedPaths());
  return true;
}

App::projectFile App::toolsFile() const {
  std::string title = tools::DefaultMenuName(profile_);
  return {title, profile_.ProjectDir() + "/tools.toml", title + " ▸ " + ui::PlainLabel("~C~reate tools file"),
          ProjectFile::Tools};
}

bool App::HasProjectTools() const { return project_->HasTools(); }

void App::CreateTools() {
  createProjectFile(tools::DefaultMenuName(profile_),
                    [this](const std::string& dir) { return tools::Create(dir, profile_); }, tools::ErrExists);
}

void App::OpenTools() { openProjectFile(toolsFile()); }

}  // namespace zg::app
