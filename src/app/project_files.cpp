// The project settings file: created from its template, opened, re-applied when saved, and
// rewritten in place when the user picks a theme.

#include "app/app.hpp"
#include "settings/duration.hpp"

namespace zg::app {

namespace {

bool samePath(const std::string& a, const std::string& b) {
  std::string absA = AbsolutePath(a), absB = AbsolutePath(b);
  if (!absA.empty() && absA[0] == '/' && !absB.empty() && absB[0] == '/') return absA == absB;
  return a == b;
}

}  // namespace

std::string App::shortPath(const std::string& path) const {
  std::string cwd = CurrentDir();
  if (cwd.empty()) return path;
  std::string rel = RelativePath(cwd, AbsolutePath(path));
  return rel.empty() ? path : rel;
}

std::string App::describeAutosave(const settings::Settings& s) {
  if (!s.Autosave) return "autosave off";
  return "autosave on (" + settings::FormatDuration(s.AutosaveDelay) + ")";
}

std::optional<std::string> App::createProjectFile(
    const std::string& title, const std::function<projectfile::Created(const std::string&)>& create,
    const Error& alreadyExists) {
  std::string cwd = CurrentDir();
  if (cwd.empty()) {
    ShowMessage(title, "Cannot tell which directory this is:\n" + SystemError("getcwd", errno).Message());
    return std::nullopt;
  }
  projectfile::Created created = create(cwd);
  if (created.error && Is(*created.error, alreadyExists)) {
    Message("Already there: " + shortPath(created.path));
  } else if (created.error) {
    ShowMessage(title, created.error->Message());
    return std::nullopt;
  } else {
    Message("Created " + shortPath(created.path));
  }
  Open(created.path);
  return created.path;
}

void App::openProjectFile(const projectFile& file) {
  std::string cwd = CurrentDir();
  if (!cwd.empty() && file.exists(cwd)) {
    Open(file.path(cwd));
    return;
  }
  ShowMessage(file.title, "This project has no " + file.relative + " yet.\n\n" + file.creator + " makes one.");
}

App::projectFile App::settingsFile() const {
  return {"Project settings", profile_.ProjectDir() + "/settings.toml", "Options ▸ Create project settings",
          [this](const std::string& dir) { return settings::Exists(dir, profile_); },
          [this](const std::string& dir) { return settings::Path(dir, profile_); }};
}

bool App::hasProjectFile(const projectFile& file) const {
  std::string cwd = CurrentDir();
  return !cwd.empty() && file.exists(cwd);
}

bool App::HasProjectSettings() const { return hasProjectFile(settingsFile()); }

void App::CreateProjectSettings() {
  auto path = createProjectFile(
      "Project settings", [this](const std::string& dir) { return settings::Create(dir, themeName_, profile_); },
      settings::ErrExists);
  if (path) settingsPath_ = *path;
}

void App::OpenProjectSettings() { openProjectFile(settingsFile()); }

void App::applyLoadedSettings(const settings::Settings& s) {
  autosave_.enabled = s.Autosave;
  if (s.AutosaveDelay.count() > 0) autosave_.delay = s.AutosaveDelay;
  if (!s.Autosave) cancelAutosave();
}

void App::reapplySettings(const std::string& savedPath) {
  std::string cwd = CurrentDir();
  if (cwd.empty() || !samePath(savedPath, settings::Path(cwd, profile_))) return;
  auto loaded = settings::Load(cwd, profile_);
  if (!loaded) {
    Message("Saved, but not applied: " + loaded.error().Message());
    return;
  }
  settingsPath_ = settings::Path(cwd, profile_);
  applyLoadedSettings(*loaded);
  Message("Applied " + shortPath(savedPath) + " — " + describeAutosave(*loaded));
}

void App::rememberTheme(const std::string& name) {
  if (settingsPath_.empty()) return;
  if (auto r = settings::SetTheme(settingsPath_, name); !r) {
    Message("Theme set for this session only: " + r.error().Message());
  }
}

}  // namespace zg::app
