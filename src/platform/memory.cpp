#include "platform/memory.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace zg {
namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// A number in a file of its own ("max" and anything else that is no number count as no limit).
std::optional<std::uint64_t> numberIn(const std::string& path) {
  std::ifstream in(path);
  std::uint64_t v = 0;
  if (!(in >> v)) return std::nullopt;
  return v;
}

// The value in kB of a "Name:   123 kB" line of a /proc file, in bytes.
std::optional<std::uint64_t> kilobytesIn(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name, 0) != 0) continue;
    std::istringstream fields(line.substr(name.size()));
    std::uint64_t kb = 0;
    if (fields >> kb) return kb * 1024;
  }
  return std::nullopt;
}

// What the control group's memory limit leaves: the group's own files under its hierarchy, or
// those at the hierarchy's root when the group's path is not visible (inside a container).
std::uint64_t controlGroupLeft() {
  std::ifstream in("/proc/self/cgroup");
  std::uint64_t left = kNoLimit;
  for (std::string line; std::getline(in, line);) {
    // "0::/path" for version 2; "<n>:memory:/path" (among other controllers) for version 1.
    auto first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1), group = line.substr(second + 1);
    const bool v2 = controllers.empty();
    if (!v2 && controllers.find("memory") == std::string::npos) continue;
    const std::string root = v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
    const std::string limitFile = v2 ? "/memory.max" : "/memory.limit_in_bytes";
    const std::string usageFile = v2 ? "/memory.current" : "/memory.usage_in_bytes";
    for (const std::string& dir : {root + group, root}) {
      auto limit = numberIn(dir + limitFile), usage = numberIn(dir + usageFile);
      if (!usage) continue;
      if (limit) left = std::min(left, *limit > *usage ? *limit - *usage : 0);
      break;
    }
  }
  return left;
}

std::uint64_t addressSpaceLeft() {
  rlimit r{};
  if (::getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return kNoLimit;
  auto used = kilobytesIn("/proc/self/status", "VmSize:");
  if (!used) return kNoLimit;
  return r.rlim_cur > *used ? r.rlim_cur - *used : 0;
}

}  // namespace

std::uint64_t AvailableMemory() {
  std::uint64_t left = kilobytesIn("/proc/meminfo", "MemAvailable:").value_or(kNoLimit);
  return std::min({left, controlGroupLeft(), addressSpaceLeft()});
}

}  // namespace zg
