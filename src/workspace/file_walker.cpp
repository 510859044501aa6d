/*
 * Lists a project's files while honouring .gitignore, either as a depth-first walk or one folder
 * at a time. Both ways read a folder with readFolder, which sorts it, and ask Rules whether an
 * entry is ignored. Rules is a stack with one level per folder from the root down: walkFolder
 * pushes on entering a folder and pops on leaving it, while ListFolder pushes the whole chain at
 * once. IgnoreCache lets repeated listings share parsed rules between threads.
 */
#include "workspace/file_walker.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/files.hpp"
#include "workspace/gitignore.hpp"

namespace zg::workspace {

namespace {

struct rawEntry {
  std::string name;
  bool isDir = false;
  bool isLink = false;
  bool isFile = false;
};

Result<std::vector<rawEntry>> readFolder(const std::string& dir) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return Fail(Error(std::string("reading ") + dir + ": " + std::strerror(errno)));
  std::vector<rawEntry> out;
  while (dirent* e = ::readdir(d.get())) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    rawEntry r{std::string(name)};
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      // lstat rather than stat: a link to a folder must stay a link, or the walk would follow it.
      if (::lstat(JoinPath(dir, name).c_str(), &st) == 0) {
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
      }
    }
    r.isDir = type == DT_DIR;
    r.isLink = type == DT_LNK;
    r.isFile = type == DT_REG;
    out.push_back(std::move(r));
  }
  std::sort(out.begin(), out.end(), [](const rawEntry& a, const rawEntry& b) { return a.name < b.name; });
  return out;
}

// The .gitignore rules in force in a folder: those of each folder from the root down, each
// matched against the path relative to its own folder.
struct ignoreLevel {
  std::string base;  // the folder, relative to the root ("" for the root)
  std::shared_ptr<const GitIgnore> rules;
};

// A folder without a readable .gitignore gets empty rules, not null, so callers use the result
// unchecked.
std::shared_ptr<const GitIgnore> readRules(const std::string& root, const std::string& relative) {
  auto text = ReadFile(JoinPath(relative.empty() ? root : JoinPath(root, relative), ".gitignore"));
  return std::make_shared<const GitIgnore>(text ? GitIgnore(*text) : GitIgnore());
}

// In a walk, a folder must be left before its sibling is entered: Ignored takes every base on the
// stack to be a leading part of the path it is asked about.
class Rules {
 public:
  Rules(bool active, IgnoreCache* cache) : active_(active), cache_(cache) {}
  void Enter(const std::string& root, const std::string& relative) {
    if (!active_) return;
    levels_.push_back({relative, cache_ ? cache_->Of(root, relative) : readRules(root, relative)});
  }
  void Leave() {
    if (active_ && !levels_.empty()) levels_.pop_back();
  }
  bool Ignored(const std::string& relative, bool isDir) const {
    if (!active_) return false;
    // The deepest file that has a say decides.
    for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) {
      if (it->rules->Empty()) continue;
      std::string_view rel = relative;
      // With base "src", "src/gen.golo" loses 3 + 1 characters and is matched as "gen.golo".
      if (!it->base.empty()) rel.remove_prefix(it->base.size() + 1);
      auto verdict = it->rules->Match(rel, isDir);
      // An Included verdict ends the search too: "!keep.o" in src beats "*.o" at the root.
      if (verdict != GitIgnore::Verdict::None) return verdict == GitIgnore::Verdict::Ignored;
    }
    return false;
  }

 private:
  bool active_;
  IgnoreCache* cache_;
  std::vector<ignoreLevel> levels_;
};

// False ends the whole walk, through every level of the recursion. An unreadable folder gives
// true, so its siblings are still walked, and it returns before Enter, so there is no level to
// pop.
bool walkFolder(const std::string& root, const std::string& relative, Rules& rules,
                const std::function<Visit(const WalkEntry&)>& visit, const Context& ctx) {
  auto entries = readFolder(relative.empty() ? root : JoinPath(root, relative));
  if (!entries) return true;
  rules.Enter(root, relative);
  for (const auto& e : *entries) {
    if (ctx.Err()) return false;
    if (e.isDir && e.name == ".git") continue;
    std::string rel = relative.empty() ? e.name : relative + "/" + e.name;
    // An ignored folder is not entered, so a .gitignore inside it cannot bring anything back.
    if (rules.Ignored(rel, e.isDir)) continue;
    WalkEntry entry{rel, JoinPath(root, rel), e.isDir, e.isLink, e.isFile};
    Visit v = visit(entry);
    if (v == Visit::Stop) return false;
    if (v == Visit::Skip || !e.isDir) continue;
    if (!walkFolder(root, rel, rules, visit, ctx)) return false;
  }
  rules.Leave();
  return true;
}

}  // namespace

// Two threads may read the same folder at once; emplace keeps the first result and both get that
// one. The key is the relative folder alone, so a cache belongs to one root.
std::shared_ptr<const GitIgnore> IgnoreCache::Of(const std::string& root, const std::string& relative) {
  {
    std::lock_guard lock(mu_);
    if (auto it = read_.find(relative); it != read_.end()) return it->second;
  }
  auto rules = readRules(root, relative);  // outside the lock: other threads go on meanwhile
  std::lock_guard lock(mu_);
  return read_.emplace(relative, std::move(rules)).first->second;
}

void Walk(const std::string& root, const WalkOptions& options, const std::function<Visit(const WalkEntry&)>& visit,
          const Context& ctx) {
  Rules rules(!options.Ignored, nullptr);  // each folder is entered once: nothing to keep
  walkFolder(root, "", rules, visit, ctx);
}

Result<std::vector<WalkEntry>> ListFolder(const std::string& root, const std::string& folder,
                                          const WalkOptions& options) {
  std::string relative = RelativePath(CleanPath(root), CleanPath(folder));
  if (relative == ".") relative.clear();
  Rules rules(!options.Ignored, options.Cache);
  // The rules of every folder from the root down to this one.
  if (!options.Ignored && !relative.starts_with("..")) {
    rules.Enter(root, "");
    // For "a/b" this enters "a", then "a/b" once find gives npos; for the root itself relative is
    // empty and the loop does not run.
    for (std::size_t slash = relative.find('/'); !relative.empty(); slash = relative.find('/', slash + 1)) {
      rules.Enter(root, relative.substr(0, slash));
      if (slash == std::string::npos) break;
    }
  }
  auto entries = readFolder(folder);
  if (!entries) return Fail(entries.error());
  std::vector<WalkEntry> out;
  for (const auto& e : *entries) {
    if (e.isDir && e.name == ".git") continue;
    std::string rel = relative.empty() ? e.name : relative + "/" + e.name;
    if (rules.Ignored(rel, e.isDir)) continue;
    // Unlike in Walk, a link to a folder counts as a folder here. The ignore check above still
    // sees it as a link, so a pattern such as "loop/" does not match it.
    bool isDir = e.isDir || (e.isLink && IsDirectory(JoinPath(folder, e.name)));
    out.push_back({rel, JoinPath(folder, e.name), isDir, e.isLink, e.isFile});
  }
  return out;
}

}  // namespace zg::workspace
