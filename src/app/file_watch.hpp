#pragma once
// Watching files for changes made by other programs: a thread compares each watched file with
// the stamp last seen once per interval and reports a difference; the loop then asks which
// files changed, and records what it saw.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/timer.hpp"

namespace zg::app {

class FileWatch {
 public:
  // onChange runs on the watcher's thread when a file differs from its stamp; it should hand
  // the check to the loop.
  FileWatch(std::chrono::milliseconds interval, std::function<void()> onChange);

  // Starts the watcher thread; it stops when the watch goes or Stop is called.
  void Start();
  void Stop();
  // Records the file's state as seen now (the editor opened, saved or reloaded it).
  void Stamp(const std::string& path);
  // The files to watch from now on: those of paths that changed since they were last seen
  // (their new state recorded). A file seen for the first time only gets its stamp.
  std::vector<std::string> Changed(const std::vector<std::string>& paths);

 private:
  std::chrono::milliseconds interval_;
  std::function<void()> onChange_;
  // The stamps, shared with the watcher thread.
  std::mutex mu_;
  std::map<std::string, FileStamp> stamps_;
  std::unique_ptr<Ticker> ticker_;
};

}  // namespace zg::app
