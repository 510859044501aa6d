/*
 * The ticker thread only notices that some file differs from its stamp; Changed, called by the
 * owner, works out which ones and replaces the whole stamp map, so a path it isn't given is no
 * longer watched.
 */
#include "app/file_watch.hpp"

namespace zg::app {

FileWatch::FileWatch(std::chrono::milliseconds interval, std::function<void()> onChange)
    : interval_(interval), onChange_(std::move(onChange)) {}

void FileWatch::Start() {
  ticker_ = std::make_unique<Ticker>(interval_, [this] {
    // Works on a copy, so files are examined and onChange_ runs without the lock, and the callback
    // may itself call Stamp or Changed.
    std::map<std::string, FileStamp> stamps;
    {
      std::lock_guard lock(mu_);
      stamps = stamps_;
    }
    for (const auto& [path, stamp] : stamps) {
      if (StampOf(path) != stamp) {
        // The stamps stay untouched here, so the report repeats each interval until the new state
        // is recorded.
        onChange_();
        return;
      }
    }
  });
}

void FileWatch::Stop() { ticker_.reset(); }

void FileWatch::Stamp(const std::string& path) {
  if (path.empty()) return;
  FileStamp now = StampOf(path);
  std::lock_guard lock(mu_);
  stamps_[path] = now;
}

std::vector<std::string> FileWatch::Changed(const std::vector<std::string>& paths) {
  std::map<std::string, FileStamp> seen;
  for (const auto& p : paths) seen[p] = StampOf(p);
  std::vector<std::string> changed;
  std::lock_guard lock(mu_);
  for (const auto& [path, stamp] : seen) {
    auto it = stamps_.find(path);
    if (it != stamps_.end() && it->second != stamp) changed.push_back(path);
  }
  stamps_ = std::move(seen);
  return changed;
}

}  // namespace zg::app
