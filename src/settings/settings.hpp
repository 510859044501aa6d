#pragma once
// The project settings file, <project>/.zarvo-golo/settings.toml: the theme to start in,
// autosave, formatting on save, and whether a start without files reopens the windows of the last exit. Its [editor] table is read; everything else in the file is left alone.

#include <chrono>
#include <string>

#include "platform/error.hpp"
#include "profile/profile.hpp"
#include "projectfile/projectfile.hpp"

namespace zg::settings {

inline constexpr std::chrono::nanoseconds DefaultAutosaveDelay = std::chrono::seconds(2);

// Wrapped when the project has no settings file; callers treat it as "no settings".
extern const Error ErrNotFound;
// Wrapped when Create finds a settings file already there.
extern const Error ErrExists;

struct Settings {
  std::string Theme;  // empty: the project names no theme
  bool Autosave = false;
  std::chrono::nanoseconds AutosaveDelay = DefaultAutosaveDelay;  // always positive
  bool FormatOnSave = false;  // the language server formats a file before it is saved
  bool RestoreDesktop = false;
};

std::string Path(const std::string& projectDir, const profile::Profile& profile);
// Whether Path names a regular file.
bool Exists(const std::string& projectDir, const profile::Profile& profile);

Result<Settings> Load(const std::string& projectDir, const profile::Profile& profile);

// Writes a new settings file from the profile's template, naming theme and the default delay.
// Never overwrites: an existing file fails with ErrExists. The path comes back in every case.
projectfile::Created Create(const std::string& projectDir, const std::string& theme,
                            const profile::Profile& profile);

// Sets the theme key of [editor] in the file at path, keeping the rest of the file as it is.
Result<void> SetTheme(const std::string& path, const std::string& theme);

}  // namespace zg::settings
