/*
 * Carries cancellation and deadlines from a parent context to those derived from it. Copies of a
 * context share one mutex-guarded state; a parent refers to its children weakly, so it does not
 * keep them alive. Cancelling marks the state, wakes waiters, runs the callbacks and then moves on
 * to the children. A deadline has no timer behind it: it is compared with the clock when someone
 * asks or waits, and its passing runs no callbacks.
 */
#include "platform/context.hpp"

#include <algorithm>

namespace zg {

const Error ErrCanceled = Error::Identity("context canceled");
const Error ErrDeadlineExceeded = Error::Identity("context deadline exceeded");

struct Context::State {
  std::mutex mu;
  std::condition_variable cv;
  bool cancelled = false;
  std::optional<Clock::time_point> deadline;
  std::vector<std::weak_ptr<State>> children;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
  std::uint64_t nextId = 1;

  // Both lists are moved out under the lock and used after it is released, so a callback may call
  // back into this context without deadlocking on mu. A repeated cancel finds the flag set and
  // returns, so each callback runs at most once.
  void cancel() {
    std::vector<std::weak_ptr<State>> kids;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> calls;
    {
      std::lock_guard lock(mu);
      if (cancelled) return;
      cancelled = true;
      kids.swap(children);
      calls.swap(callbacks);
    }
    cv.notify_all();
    for (auto& [id, f] : calls) f();
    for (auto& k : kids) {
      if (auto child = k.lock()) child->cancel();
    }
  }
};

Context::Context() : state_(std::make_shared<State>()) {}

Context Context::WithDeadline(Clock::time_point deadline) const {
  auto child = std::make_shared<State>();
  {
    // The check and the registration share one lock; otherwise a cancel falling between them would
    // miss the new child.
    std::lock_guard lock(state_->mu);
    // A child can shorten the deadline but not extend it: 30 seconds under a parent with 10 left
    // gives 10.
    child->deadline = state_->deadline ? std::min(*state_->deadline, deadline) : deadline;
    if (state_->cancelled) {
      child->cancelled = true;
    } else {
      // Drop children that are gone so a long-lived parent does not grow without bound.
      std::erase_if(state_->children, [](const auto& w) { return w.expired(); });
      state_->children.push_back(child);
    }
  }
  return Context(child);
}

Context Context::WithCancel() const {
  Context c = WithDeadline(Clock::time_point::max());
  std::lock_guard lock(c.state_->mu);
  // The maximum stands for no limit here. If the parent had no deadline either, it is cleared so
  // that Deadline() reports none.
  if (c.state_->deadline == Clock::time_point::max()) c.state_->deadline.reset();
  return c;
}

Context Context::WithTimeout(Clock::duration timeout) const {
  return WithDeadline(Clock::now() + timeout);
}

void Context::Cancel() const { state_->cancel(); }

bool Context::Done() const { return Err().has_value(); }

std::optional<Error> Context::Err() const {
  std::lock_guard lock(state_->mu);
  if (state_->cancelled) return ErrCanceled;
  if (state_->deadline && Clock::now() >= *state_->deadline) return ErrDeadlineExceeded;
  return std::nullopt;
}

std::optional<Context::Clock::time_point> Context::Deadline() const {
  std::lock_guard lock(state_->mu);
  return state_->deadline;
}

// Returns true when the context is done, false when just the given time was reached. With a
// deadline 2 seconds away and until at 5, it wakes after 2 and returns true.
bool Context::WaitUntil(Clock::time_point until) const {
  std::unique_lock lock(state_->mu);
  if (state_->deadline) until = std::min(until, *state_->deadline);
  if (until == Clock::time_point::max()) {
    state_->cv.wait(lock, [&] { return state_->cancelled; });
  } else {
    state_->cv.wait_until(lock, until, [&] { return state_->cancelled; });
  }
  if (state_->cancelled) return true;
  return state_->deadline && Clock::now() >= *state_->deadline;
}

void Context::Wait() const { WaitUntil(Clock::time_point::max()); }

std::uint64_t Context::OnCancel(std::function<void()> f) const {
  {
    std::lock_guard lock(state_->mu);
    if (!state_->cancelled) {
      auto id = state_->nextId++;
      state_->callbacks.emplace_back(id, std::move(f));
      return id;
    }
  }
  // Already cancelled, so f runs at once on the calling thread, outside the lock. Stored ids start
  // at 1, so the returned 0 matches nothing in Unsubscribe.
  f();
  return 0;
}

// Has no effect on a callback that cancel has already taken out of the list; that one may still
// run.
void Context::Unsubscribe(std::uint64_t id) const {
  std::lock_guard lock(state_->mu);
  std::erase_if(state_->callbacks, [id](const auto& c) { return c.first == id; });
}

}  // namespace zg
