#pragma once
// Short background tasks of one owner, each on a thread of its own, all joined when the owner
// closes the group. Threads of tasks that have finished are joined as new ones start, so a long
// conversation does not pile them up.

#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace zg::acp {

class TaskGroup {
 public:
  TaskGroup() = default;
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  ~TaskGroup() { Close(); }

  // Runs task on a new thread; false, without running it, once the group is closed.
  bool Go(std::function<void()> task);
  // Takes no more tasks and waits for the running ones. Must not be called from a task.
  void Close();

 private:
  using Threads = std::list<std::jthread>;
  std::mutex mu_;
  bool closed_ = false;
  Threads running_;
  std::vector<Threads::iterator> finished_;  // in running_, done with their task
};

}  // namespace zg::acp
