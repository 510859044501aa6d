#pragma once
// How far an agent may reach: the files inside the project (once symbolic links are resolved)
// are served as asked; anything outside it, or reached through a link pointing out, and
// anything under /proc, /sys or /dev, only after the user allows it. Paths must be absolute.

#include <set>
#include <string>

#include "platform/error.hpp"

namespace zg::app {

enum class Reach {
  Inside,   // served as asked
  Ask,      // served once the user allows it
  Refused,  // not a path an agent may give: answered with invalid params
};

struct AccessDecision {
  Reach Kind = Reach::Refused;
  std::string Resolved;  // the file the path names, links resolved
  // Whether allowing it for the rest of the conversation makes sense: never for the system's
  // own pseudo-files, which are asked about each time.
  bool Lasting = false;
  std::string Why;  // of a refusal
};

// The file path names: links resolved through every part of it that exists (before "..", as
// the system resolves it), the rest appended. The path must be absolute.
std::string ResolveForAgent(const std::string& path);

// Decides about a path an agent gave, resolved to resolved; root is the project's canonical
// directory and allowed the resolved paths the user allowed for this conversation.
AccessDecision DecideAccess(const std::string& root, const std::string& path, const std::string& resolved,
                            const std::set<std::string>& allowed);

// Resolves path and decides about it.
AccessDecision CheckAccess(const std::string& root, const std::string& path, const std::set<std::string>& allowed);

}  // namespace zg::app
