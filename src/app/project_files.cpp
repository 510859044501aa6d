// The project settings file: created from its template, opened, re-applied when saved, and
// rewritten in place when the user picks a theme.

#include "app/app.hpp"
#include "settings/duration.hpp"
#include "tools/tools_file.hpp"
#include "ui/draw.hpp"

namespace zg::app {

namespace {

// Compares absolute forms, so a relative and a full path to one file match. If either cannot be
// made absolute, the two are compared as given.
bool samePath(const std::string& a, const std::string& b) {
  std::string absA = AbsolutePath(a), absB = AbsolutePath(b);
  if (!absA.empty() && absA[0] == '/' && !absB.empty() && absB[0] == '/') return absA == absB;
  return a == b;
}

}  // namespace

std::string App::shortPath(const std::string& path) const {
  std::string rel = RelativePath(projectDir_, AbsolutePath(path));
  // An empty result means no relative form was found, and the path is shown as it was given.
  return rel.empty() ? path : rel;
}

std::string App::describeAutosave(const settings::Settings& s) {
  if (!s.Autosave) return "autosave off";
  return "autosave on (" + settings::FormatDuration(s.AutosaveDelay) + ")";
}

// Creates a project file and opens it. A file that already exists counts as success: the user is
// told, it is opened and its path returned. Any other error is shown in a box, nothing is opened,
// and the empty result tells the caller so.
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
  }
  Open(created.path);
  return created.path;
}

void App::openProjectFile(const projectFile& file) {
  if (file.exists(projectDir_)) {
    Open(file.path(projectDir_));
    return;
  }
  ShowMessage(file.title, "This project has no " + file.relative + " yet.\n\n" + file.creator + " makes one.");
}

// Describes the file for the shared helpers: title, path for messages, the menu item that creates
// it, and two functions that test for it and locate it. Those functions hold this object and read
// the profile when called.
App::projectFile App::settingsFile() const {
  return {"Project settings", profile_.ProjectDir() + "/settings.toml", "Options ▸ Create project settings",
          [this](const std::string& dir) { return settings::Exists(dir, profile_); },
          [this](const std::string& dir) { return settings::Path(dir, profile_); }};
}

bool App::hasProjectFile(const projectFile& file) const { return file.exists(projectDir_); }

bool App::HasProjectSettings() const { return hasProjectFile(settingsFile()); }

void App::CreateProjectSettings() {
  auto path = createProjectFile(
      "Project settings", [this](const std::string& dir) { return settings::Create(dir, themeName_, profile_); },
      settings::ErrExists);
  // Also set when the file was already there, so themes picked from now on are written to it.
  if (!path.empty()) settingsPath_ = path;
}

void App::OpenProjectSettings() { openProjectFile(settingsFile()); }

void App::reapplySettings(const std::string& savedPath) {
  // Called with the path of a saved file; anything but this project's settings file is ignored.
  if (!samePath(savedPath, settings::Path(projectDir_, profile_))) return;
  auto loaded = settings::Load(projectDir_, profile_);
  // A file that does not load leaves the autosave settings and the remembered path as they were.
  if (!loaded) {
    Message("Saved, but not applied: " + loaded.error().Message());
    return;
  }
  settingsPath_ = settings::Path(projectDir_, profile_);
  autosave_.Configure(loaded->Autosave, loaded->AutosaveDelay);
  Message("Applied " + shortPath(savedPath) + " — " + describeAutosave(*loaded));
}

bool App::rememberTheme(const std::string& name) {
  // Without a settings file there is nothing to write, which counts as success. False is returned
  // only when writing failed, and the theme then lasts for this session.
  if (settingsPath_.empty()) return true;
  if (auto r = settings::SetTheme(settingsPath_, name); !r) {
    Message("Theme set for this session only: " + r.error().Message());
    return false;
  }
  return true;
}

App::projectFile App::toolsFile() const {
  std::string title = tools::DefaultMenuName(profile_);
  // The hot letter marks are removed so that the message names the menu item as the user sees it.
  return {title, profile_.ProjectDir() + "/tools.toml", title + " ▸ " + ui::PlainLabel("~C~reate tools file"),
          [this](const std::string& dir) { return tools::Exists(dir, profile_); },
          [this](const std::string& dir) { return tools::Path(dir, profile_); }};
}

bool App::HasProjectTools() const { return hasProjectFile(toolsFile()); }

void App::CreateTools() {
  // The returned path is not needed: unlike the settings file, no member remembers where the tools
  // file is.
  createProjectFile(tools::DefaultMenuName(profile_),
                    [this](const std::string& dir) { return tools::Create(dir, profile_); }, tools::ErrExists);
}

void App::OpenTools() { openProjectFile(toolsFile()); }

}  // namespace zg::app
