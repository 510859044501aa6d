#pragma once
// The process groups this program started, so that none of them outlives it. Every child that
// leads a group of its own (language server, agents, tool runs) or a session on a
// pseudo-terminal (terminal shells) is recorded while it runs. On the way out after a fatal
// signal every recorded group is ended: a terminal's with a hang-up, as a terminal closing
// would, the others with SIGTERM, and whatever is left after a grace with SIGKILL.
//
// The record is a fixed table of atomics, so ending the groups is safe in a signal handler.

#include <sys/types.h>

#include <chrono>

namespace zg {

enum class ChildKind { Program, Terminal };

// How long the orderly way out gives the groups to end before killing them.
inline constexpr std::chrono::milliseconds ChildStopGrace{500};

// Records a group the program started, named by its leader's process id. Up to 256 groups are
// recorded at a time; more go unrecorded.
void RegisterChildGroup(pid_t group, ChildKind kind);
// Forgets the group; called once its leader has been reaped, after which the id may name
// someone else's group.
void ForgetChildGroup(pid_t group);

// Signals every recorded group (SIGHUP to terminals, SIGTERM to the others), waits up to grace
// for them to go, then kills what is left with SIGKILL and forgets them all. Meant for the way
// out: it reaps the leaders that are this process's children, since an unreaped leader keeps
// its group in sight. Async-signal-safe.
void EndChildGroups(std::chrono::milliseconds grace);

// Ends the recorded groups, then dies of sig by its default action.
[[noreturn]] void ExitBySignal(int sig, std::chrono::milliseconds grace = ChildStopGrace);

// Makes the termination signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) and the crash signals
// (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) end the recorded groups before taking their course
// as they would have. A signal the process was told to ignore stays ignored. Call once, early;
// the terminal's guard (tty_guard.hpp) comes on top of these handlers and hands on to them.
void GuardChildGroups();

}  // namespace zg
