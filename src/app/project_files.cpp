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

bool App::HasProjectSettings() const {
  std::string cwd = CurrentDir();
  return !cwd.empty() && settings::Exists(cwd, profile_);
}

void App::CreateProjectSettings() {
  std::string cwd = CurrentDir();
  if (cwd.empty()) {
    ShowMessage("Project settings", "Cannot tell which directory this is:\n" +
                                        SystemError("getcwd", errno).Message());
    return;
  }
  projectfile::Created created = settings::Create(cwd, themeName_, profile_);
  if (created.error && Is(*created.error, settings::ErrExists)) {
    Message("Already there: " + shortPath(created.path));
  } else if (created.error) {
    ShowMessage("Project settings", created.error->Message());
    return;
  } else {
    Message("Created " + shortPath(created.path));
  }
  Open(created.path);
  settingsPath_ = created.path;
}

void App::OpenProjectSettings() {
  std::string cwd = CurrentDir();
  if (!cwd.empty() && settings::Exists(cwd, profile_)) {
    Open(settings::Path(cwd, profile_));
    return;
  }
  ShowMessage("Project settings", "This project has no " + profile_.ProjectDir() +
                                      "/settings.toml yet.\n\nOptions ▸ Create project settings makes one.");
}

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
