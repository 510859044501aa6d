#pragma once
// Linux pseudo-terminal primitives: open the master and slave sides, set the window size, and
// start a program on the slave as the leader of a new session that has the slave as its
// controlling terminal.
//
// Every descriptor these functions open is closed on exec, so children started elsewhere never
// inherit a terminal. The errors of OpenPtyMaster, UnlockPty, PtyNumber, OpenPtySlave and
// SetPtySize carry the system's reason alone as their text, so the caller says what it was
// doing; the kind of failure (missing file, refused access) survives for `Is`.

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/error.hpp"

namespace zg {

// Opens /dev/ptmx for reading and writing without making it the controlling terminal.
Result<int> OpenPtyMaster();
// Unlocks the slave side of the master.
Result<void> UnlockPty(int master);
// The number n of the master's slave device /dev/pts/n.
Result<int> PtyNumber(int master);
// Opens /dev/pts/<number> for reading and writing without making it the controlling terminal.
Result<int> OpenPtySlave(int number);
// Sets the window size of the terminal behind fd (either side); pixel sizes are 0.
Result<void> SetPtySize(int fd, int columns, int rows);

struct PtyProgram {
  // The program; a name without a slash is looked up with LookPath.
  std::string path;
  std::vector<std::string> argv;  // argv[0] included
  std::string dir;                // working directory; empty keeps this process's
  std::vector<std::string> env;   // the whole environment, each "NAME=value"
};

// Starts the program with the slave as its standard input, output and error and as the
// controlling terminal of a new session it leads, with every signal at its default action and
// none blocked. Returns the process id once the program is running. A failure to find the
// program (LookPath's error), to enter the directory ("chdir <dir>: <reason>") or to execute it
// ("<path>: <reason>") is reported here and leaves no process behind. The caller keeps its own
// slave descriptor and closes it.
Result<pid_t> SpawnOnPty(int slave, const PtyProgram& program);

}  // namespace zg
