#pragma once
// The one walk over the project's files, shared by everything that lists them (the project
// tree, the agents' file picker, searches across files). It never enters a ".git" folder or
// follows a symbolic link to a folder (so it cannot loop), and it leaves out what the
// project's .gitignore files ignore unless the caller asks for everything.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/context.hpp"
#include "platform/error.hpp"

namespace zg::workspace {

class GitIgnore;

// The .gitignore files of folders, read once each, for walks that list one folder at a time
// (ListFolder from several threads: it is safe to share).
class IgnoreCache {
 public:
  // The rules of the .gitignore in the folder (relative to root, "" for the root); empty when
  // it has none.
  std::shared_ptr<const GitIgnore> Of(const std::string& root, const std::string& relative);

 private:
  std::mutex mu_;
  std::unordered_map<std::string, std::shared_ptr<const GitIgnore>> read_;
};

struct WalkOptions {
  // Also what .gitignore files ignore.
  bool Ignored = false;
  // Where ListFolder keeps the .gitignore files it read; without one it reads them each time.
  IgnoreCache* Cache = nullptr;
};

struct WalkEntry {
  std::string Relative;  // to the root, "/"-separated
  std::string Path;      // the root joined with Relative
  bool IsDir = false;
  bool IsLink = false;
  bool IsFile = false;  // a regular file (not a link, a folder, a FIFO, a device…)
};

// Every file and folder below root, folder by folder in byte order of names, a folder's entry
// before what it holds. visit answers false to stop the walk; a folder it answers "skip" for
// is not entered. Unreadable folders are passed over. Stops early when ctx ends.
enum class Visit { Continue, Skip, Stop };
void Walk(const std::string& root, const WalkOptions& options, const std::function<Visit(const WalkEntry&)>& visit,
          const Context& ctx = Context());

// The entries of one folder below (or at) root, with the same rules, in byte order.
Result<std::vector<WalkEntry>> ListFolder(const std::string& root, const std::string& folder,
                                          const WalkOptions& options);

}  // namespace zg::workspace
