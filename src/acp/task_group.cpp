#include "acp/task_group.hpp"

#include "platform/thread.hpp"

namespace zg::acp {

bool TaskGroup::Go(std::function<void()> task) {
  Threads done;
  {
    std::lock_guard lock(mu_);
    if (closed_) return false;
    for (Threads::iterator it : finished_) done.splice(done.end(), running_, it);
    finished_.clear();
    auto it = running_.emplace(running_.end());
    // The thread records itself under the lock, which it gets only after this assignment.
    *it = StartThread([this, it, task = std::move(task)] {
      task();
      std::lock_guard finishing(mu_);
      if (!closed_) finished_.push_back(it);
    });
  }
  return true;  // leaving the scope joins the finished threads, which are at their very end
}

void TaskGroup::Close() {
  Threads all;
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    finished_.clear();
    all.splice(all.end(), running_);
  }
}

}  // namespace zg::acp
