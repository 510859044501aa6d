/*
 * Derives environment variable names and directories from Slug. A non-empty variable wins over the
 * derived path, and the theme and snippet directories fall back on UserDir, so overriding that one
 * moves them too. The environment is read again on each call, and an empty result means no
 * directory could be determined.
 */
#include "profile/profile.hpp"

#include <cctype>

#include "platform/files.hpp"

namespace zg::profile {

std::string Profile::ProjectDir() const { return "." + Slug; }

std::string Profile::envPrefix() const {
  std::string out;
  for (char c : Slug) {
    // A slug "my-ed" gives "MY_ED". The cast is needed because toupper is undefined for negative
    // char values.
    out += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string Profile::DirEnvVar() const { return envPrefix() + "_DIR"; }
std::string Profile::ThemeDirEnvVar() const { return envPrefix() + "_THEME_DIR"; }
std::string Profile::SnippetDirEnvVar() const { return envPrefix() + "_SNIPPET_DIR"; }

std::string Profile::UserDir() const {
  if (auto dir = GetEnv(DirEnvVar().c_str()); !dir.empty()) return dir;
  if (auto config = UserConfigDir(); !config.empty()) return JoinPath(config, Slug);
  return {};
}

std::string Profile::ThemeDir() const {
  if (auto dir = GetEnv(ThemeDirEnvVar().c_str()); !dir.empty()) return dir;
  if (auto user = UserDir(); !user.empty()) return JoinPath(user, "themes");
  return {};
}

std::string Profile::SnippetDir() const {
  if (auto dir = GetEnv(SnippetDirEnvVar().c_str()); !dir.empty()) return dir;
  return UserDir();
}

}  // namespace zg::profile
