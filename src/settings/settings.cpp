/*
 * Finds, reads, creates and edits a project's settings file. Load reads the text and hands it to
 * decode, which turns the [editor] table into a Settings, while Create fills the profile's
 * template and SetTheme changes one key in the raw text. Failures come back as errors naming the
 * path, and two identities let callers recognise a missing file and one that already exists.
 */
#include "settings/settings.hpp"

#include "platform/files.hpp"
#include "platform/toml.hpp"
#include "projectfile/fill.hpp"
#include "settings/duration.hpp"
#include "settings/rewrite.hpp"

namespace zg::settings {

const Error ErrNotFound = Error::Identity("settings: no project settings file");
const Error ErrExists = Error::Identity("settings: project settings already exist");

namespace {

constexpr std::string_view fileName = "settings.toml";

Result<Settings> decode(const std::string& path, std::string_view text) {
  auto doc = ParseToml(text);
  if (!doc) return Fail(Wrapf(doc.error(), "reading {}", path));
  Settings settings;
  auto editor = doc->Table("editor");
  if (!editor) return Fail(Wrapf(editor.error(), "reading {}", path));
  // A file without an [editor] table is valid and gives the defaults.
  if (!*editor) return settings;
  const TomlTable& table = **editor;
  // Each read has two layers: the outer result fails when the key cannot be read, the inner
  // optional is empty when the key is absent. The first failure ends decoding, so no half-filled
  // Settings is returned.
  auto theme = table.String("theme");
  if (!theme) return Fail(Wrapf(theme.error(), "reading {}", path));
  auto autosave = table.Bool("autosave");
  if (!autosave) return Fail(Wrapf(autosave.error(), "reading {}", path));
  auto delay = table.String("autosave_delay");
  if (!delay) return Fail(Wrapf(delay.error(), "reading {}", path));
  auto restore = table.Bool("restore_desktop");
  if (!restore) return Fail(Wrapf(restore.error(), "reading {}", path));
  auto format = table.Bool("format_on_save");
  if (!format) return Fail(Wrapf(format.error(), "reading {}", path));
  settings.FormatOnSave = format->value_or(false);
  settings.Theme = theme->value_or("");
  settings.Autosave = autosave->value_or(false);
  settings.RestoreDesktop = restore->value_or(false);
  // Without the key, AutosaveDelay keeps the default from Settings.
  if (*delay) {
    auto parsed = ParseDuration(**delay);
    if (!parsed) {
      return Fail(Errorf("reading {}: autosave_delay {} is not a duration such as \"2s\"", path,
                         Quote(**delay)));
    }
    // ParseDuration accepts "0" and "-2s", so the promise that the delay is positive is kept here.
    if (parsed->count() <= 0) {
      return Fail(Errorf("reading {}: autosave_delay must be positive, not {}", path, Quote(**delay)));
    }
    settings.AutosaveDelay = *parsed;
  }
  return settings;
}

}  // namespace

std::string Path(const std::string& projectDir, const profile::Profile& profile) {
  return JoinPath(JoinPath(projectDir, profile.ProjectDir()), fileName);
}

bool Exists(const std::string& projectDir, const profile::Profile& profile) {
  return IsRegularFile(Path(projectDir, profile));
}

Result<Settings> Load(const std::string& projectDir, const profile::Profile& profile) {
  std::string path = Path(projectDir, profile);
  auto text = ReadFile(path);
  if (!text) {
    // A missing file gets the ErrNotFound identity so that callers can treat it as having no
    // settings; other read failures keep their own error.
    if (Is(text.error(), ErrNotExist)) {
      return Fail(Error(fmt::format("{}: {}", ErrNotFound.Message(), path), ErrNotFound));
    }
    return Fail(Wrapf(text.error(), "reading {}", path));
  }
  return decode(path, *text);
}

projectfile::Created Create(const std::string& projectDir, const std::string& theme,
                            const profile::Profile& profile) {
  std::string path = Path(projectDir, profile);
  // Checked before anything is written, so that a settings file already there is left as the user
  // has it.
  if (Exists(projectDir, profile)) {
    return {path, Error(fmt::format("{}: {}", ErrExists.Message(), path), ErrExists)};
  }
  // The values are passed by position, theme first. The delay is written as "2s", a form
  // ParseDuration reads back.
  std::string text = projectfile::FillTemplate(profile.Templates.Settings,
                                               {theme, FormatDuration(DefaultAutosaveDelay)});
  if (auto written = projectfile::Write(path, text); !written) return {path, written.error()};
  return {path, std::nullopt};
}

// Works on the text without decoding it, so other invalid settings do not prevent a change of
// theme. The file has to exist: a failed read returns before the write.
Result<void> SetTheme(const std::string& path, const std::string& theme) {
  auto text = ReadFile(path);
  if (!text) return Fail(Wrapf(text.error(), "reading {}", path));
  return projectfile::Write(path, RewriteKey(*text, "editor", "theme", theme));
}

}  // namespace zg::settings
