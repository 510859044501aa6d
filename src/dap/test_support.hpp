#pragma once
// Test helpers for the debugger: a loop that runs what the session posts, the scripted adapter
// and a configuration that starts it.

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dap/config.hpp"
#include "dap/connection.hpp"
#include "platform/files.hpp"

#ifndef ZG_DAP_TESTDATA
#define ZG_DAP_TESTDATA "src/dap/testdata"
#endif

namespace zg::dap::testing {

// Plays the application's loop: Post queues from any thread, Run runs on the test's thread.
class Loop {
 public:
  PostFunc Post() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mu_);
      tasks_.push_back(std::move(task));
    };
  }

  // Runs what was posted until the condition holds or the time is up; true when it held.
  template <class Condition>
  bool RunUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    for (auto until = std::chrono::steady_clock::now() + timeout;;) {
      RunPosted();
      if (condition()) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Runs what was posted so far (and what that posts in turn).
  void RunPosted() {
    for (;;) {
      std::deque<std::function<void()>> batch;
      {
        std::lock_guard lock(mu_);
        batch.swap(tasks_);
      }
      if (batch.empty()) return;
      for (auto& task : batch) task();
    }
  }

 private:
  std::mutex mu_;
  std::deque<std::function<void()>> tasks_;
};

inline std::string Python() { return IsRegularFile("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// A configuration that starts the scripted adapter in the mode.
inline Configuration Scripted(const std::string& mode, Json arguments = Json::object()) {
  Configuration c;
  c.Name = "scripted " + mode;
  c.Adapter = {Python(), std::string(ZG_DAP_TESTDATA) + "/scripted_adapter.py", mode};
  c.Arguments = std::move(arguments);
  return c;
}

// The lines the scripted adapter logged (the commands it received) to the file at path.
inline std::vector<std::string> LoggedLines(const std::string& path) {
  std::vector<std::string> out;
  auto text = ReadFile(path);
  if (!text) return out;
  for (std::size_t at = 0; at < text->size();) {
    std::size_t end = text->find('\n', at);
    if (end == std::string::npos) end = text->size();
    out.push_back(text->substr(at, end - at));
    at = end + 1;
  }
  return out;
}

}  // namespace zg::dap::testing
