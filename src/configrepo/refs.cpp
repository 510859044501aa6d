/*
 * Reduces a remote's listing to short names, which resolveRef then matches against the joined
 * reference and folder to find where one ends and the other begins. Neither function keeps state
 * or reports an error; resolveRef hands back unmatched input unchanged.
 */
#include "configrepo/refs.hpp"

namespace zg::configrepo {

std::vector<std::string> parseRefs(std::string_view lsRemote) {
  std::vector<std::string> names;
  while (!lsRemote.empty()) {
    std::size_t end = lsRemote.find('\n');
    std::string_view line = lsRemote.substr(0, end);
    lsRemote = end == std::string_view::npos ? std::string_view() : lsRemote.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string_view ref = line.substr(tab + 1);
    if (ref.ends_with("^{}")) continue;
    for (std::string_view prefix : {"refs/heads/", "refs/tags/"}) {
      if (ref.starts_with(prefix) && ref.size() > prefix.size()) {
        names.emplace_back(ref.substr(prefix.size()));
        break;
      }
    }
  }
  return names;
}

ResolvedRef resolveRef(const std::vector<std::string>& names, const std::string& ref,
                       const std::string& path) {
  if (ref.empty()) return {"", path};
  std::string full = path.empty() ? ref : ref + "/" + path;
  const std::string* best = nullptr;
  for (const std::string& name : names) {
    // Equality is tested first, so when starts_with holds the name is shorter than full and the
    // index at its size stays inside the string.
    bool fits = full == name || (full.starts_with(name) && full[name.size()] == '/');
    if (fits && (best == nullptr || name.size() > best->size())) best = &name;
  }
  if (best == nullptr) return {ref, path};
  std::string rest = full.substr(best->size());
  // Drops the separator: "feature/x/conf" without "feature/x" leaves "/conf", which becomes
  // "conf".
  if (!rest.empty()) rest.erase(0, 1);
  return {*best, rest};
}

}  // namespace zg::configrepo
