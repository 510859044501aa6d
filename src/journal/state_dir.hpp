#pragma once
// Where the editor keeps what outlives a run and belongs to no project's files: the journals
// of unsaved changes, and for each project its recent files and its last desktop. Nothing of
// it is ever written into a project.

#include <string>

namespace zg::journal {

// $XDG_STATE_HOME/<slug> (an absolute XDG_STATE_HOME only), else $HOME/.local/state/<slug>;
// empty when there is neither.
std::string StateDir(const std::string& slug);
// The journals of every project, in one folder: a file may be opened from any of them.
std::string JournalDir(const std::string& stateDir);
// The state of one project: <stateDir>/projects/<folder name>-<key of its path>.
std::string ProjectStateDir(const std::string& stateDir, const std::string& projectRoot);

}  // namespace zg::journal
