#pragma once
// Gives the terminal back however the process ends. While a terminal is guarded, the process's
// handlers put it back as it was (settings, modes, main screen, cursor) before the process
// dies of SIGINT, a crash (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) or exit(); the signal then
// takes its course as it would have. A stop (SIGTSTP) gives the terminal back and the
// continuation takes it again. Window size changes and continuations are reported as one byte
// each on a descriptor of the screen's, so its event loop learns of them: GuardWindowChanged
// and GuardContinued.
//
// A hang-up or a request to end (SIGHUP, SIGTERM, SIGQUIT) is only recorded and reported
// (GuardTerminated, PendingTermination), so that the event loop can keep the user's work and
// then end the process itself (ExitBySignal, child_groups.hpp). A second such signal, or the
// loop taking longer than TerminationWatchdogSeconds, ends the process at once with the
// terminal given back, dying of the first signal. The watchdog is SIGALRM, which nothing else
// in the program uses.

#include <termios.h>

#include <string_view>

#include "platform/error.hpp"

namespace zg {

// What the screen turned on beyond raw mode and the alternate screen.
enum GuardMode : unsigned {
  GuardMouse = 1,
  GuardPaste = 2,
  GuardCursorStyled = 4,
};

inline constexpr char GuardWindowChanged = 'w';
inline constexpr char GuardContinued = 'c';
inline constexpr char GuardTerminated = 't';
inline constexpr unsigned TerminationWatchdogSeconds = 2;

// The sequences that turn the screen's modes on.
inline constexpr std::string_view EnterSequence = "\x1b[?1049h\x1b[?25l";
inline constexpr std::string_view MouseOnSequence = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
inline constexpr std::string_view PasteOnSequence = "\x1b[?2004h";

// Takes charge of the terminal fd, whose settings before raw mode were saved and are raw now.
// notifyFd (non-blocking) receives the notification bytes. Fails when a terminal is guarded
// already: there is one terminal per process.
Result<void> GuardTerminal(int fd, const termios& saved, const termios& raw, int notifyFd);
// Records the modes that are on, so they are undone on the way out and done again after a stop.
void SetGuardModes(unsigned modes);
// Gives the terminal back now and puts the signal handlers back as they were; a watchdog that
// a termination signal started stops. Nothing happens when no terminal is guarded.
void ReleaseTerminal();
// The termination signal recorded while the terminal is guarded; 0 when none came.
int PendingTermination();

}  // namespace zg
