#pragma once
// PostOnce: a loop task that is posted at most once until it has run, for threads that report
// many changes in a burst (a stream of output, a flood of diagnostics, an agent's updates).
// However long the burst, the loop does the task once per turn with everything that arrived.

#include <atomic>
#include <functional>
#include <memory>

#include "app/host.hpp"

namespace zg::app {

class PostOnce {
 public:
  PostOnce(Host& host, std::function<void()> task)
      : host_(&host), state_(std::make_shared<State>()) {
    state_->task = std::move(task);
  }

  // Safe from any thread.
  void operator()() const {
    if (state_->pending.exchange(true)) return;
    host_->post([state = state_] {
      // Cleared first: a change reported while the task runs posts it again.
      state->pending = false;
      state->task();
    });
  }

 private:
  struct State {
    std::atomic<bool> pending{false};
    std::function<void()> task;
  };
  Host* host_;
  std::shared_ptr<State> state_;
};

}  // namespace zg::app
