#pragma once
// The loop as the language session sees it, for the tests of the session: what the session
// posts waits here until the test runs it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "app/language.hpp"

namespace zg::app::testing {

// The loop, as far as the session sees it: what is posted waits here until the test runs it.
class PostedTasks {
 public:
  Language::Post Post() {
    return [this](std::function<void()> task) {
      std::lock_guard lock(mu_);
      tasks_.push_back(std::move(task));
      cv_.notify_all();
    };
  }
  // Waits until something was posted, then runs everything posted so far; false when nothing
  // came in time.
  bool RunNext(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::vector<std::function<void()>> tasks;
    {
      std::unique_lock lock(mu_);
      if (!cv_.wait_for(lock, timeout, [&] { return !tasks_.empty(); })) return false;
      tasks.swap(tasks_);
    }
    for (auto& t : tasks) t();
    return true;
  }
  std::size_t Waiting() {
    std::lock_guard lock(mu_);
    return tasks_.size();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::function<void()>> tasks_;
};

}  // namespace zg::app::testing
