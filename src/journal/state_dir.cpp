/*
 * Works out the state paths without creating anything; an empty state directory gives empty paths
 * from the functions built on it.
 */
#include "journal/state_dir.hpp"

#include "journal/journal_file.hpp"
#include "platform/files.hpp"

namespace zg::journal {

std::string StateDir(const std::string& slug) {
  std::string xdg = GetEnv("XDG_STATE_HOME");
  if (!xdg.empty() && xdg[0] == '/') return JoinPath(xdg, slug);
  std::string home = GetEnv("HOME");
  if (home.empty()) return {};
  return JoinPath(JoinPath(home, ".local/state"), slug);
}

std::string JournalDir(const std::string& stateDir) {
  return stateDir.empty() ? std::string() : JoinPath(stateDir, "journals");
}

std::string ProjectStateDir(const std::string& stateDir, const std::string& projectRoot) {
  if (stateDir.empty()) return {};
  // Made canonical first, so different spellings of one root share a folder; the key separates
  // roots with the same last name.
  std::string root = CanonicalPath(projectRoot);
  return JoinPath(JoinPath(stateDir, "projects"), BaseName(root) + "-" + PathKey(root));
}

}  // namespace zg::journal
