#include "app/agent_access.hpp"

#include <stdlib.h>

#include <array>
#include <string_view>

#include "platform/files.hpp"

namespace zg::app {

namespace {

// The system's own pseudo-files: an editor's environment, its memory, its devices.
constexpr std::array<std::string_view, 3> systemTrees = {"/proc", "/sys", "/dev"};

bool within(std::string_view path, std::string_view dir) {
  if (dir == "/") return true;
  return path == dir || (path.starts_with(dir) && path.size() > dir.size() && path[dir.size()] == '/');
}

bool underSystemTree(std::string_view path) {
  for (std::string_view tree : systemTrees) {
    if (within(path, tree)) return true;
  }
  return false;
}

}  // namespace

std::string ResolveForAgent(const std::string& path) {
  // The longest leading part the system can resolve, as it is written: ".." after a link
  // climbs from the link's target, so the path is not tidied before that.
  std::string head = path, tail;
  for (;;) {
    if (char* real = ::realpath(head.c_str(), nullptr)) {
      std::string resolved(real);
      ::free(real);
      return tail.empty() ? resolved : CleanPath(JoinPath(resolved, tail));
    }
    std::size_t slash = head.find_last_of('/');
    if (slash == std::string::npos || head == "/") return CleanPath(path);
    std::string last = head.substr(slash + 1);
    tail = tail.empty() ? last : last + "/" + tail;
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
}

AccessDecision DecideAccess(const std::string& root, const std::string& path, const std::string& resolved,
                            const std::set<std::string>& allowed) {
  if (path.empty() || path.front() != '/') {
    return {.Kind = Reach::Refused, .Why = "path: expected an absolute path, not " + Quote(path)};
  }
  if (underSystemTree(CleanPath(path)) || underSystemTree(resolved)) return {.Kind = Reach::Ask, .Resolved = resolved};
  if (within(resolved, root) || allowed.contains(resolved)) return {.Kind = Reach::Inside, .Resolved = resolved};
  return {.Kind = Reach::Ask, .Resolved = resolved, .Lasting = true};
}

AccessDecision CheckAccess(const std::string& root, const std::string& path, const std::set<std::string>& allowed) {
  std::string resolved = !path.empty() && path.front() == '/' ? ResolveForAgent(path) : path;
  return DecideAccess(root, path, resolved, allowed);
}

}  // namespace zg::app
