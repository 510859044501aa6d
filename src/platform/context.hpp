#pragma once
// Cancellation with an optional deadline, shared by copies: cancelling a context cancels every
// context derived from it. Waiters block until it is done or until their own time runs out.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/error.hpp"

namespace zg {

extern const Error ErrCanceled;          // "context canceled"
extern const Error ErrDeadlineExceeded;  // "context deadline exceeded"

class Context {
 public:
  using Clock = std::chrono::steady_clock;

  // A context that is never done unless cancelled.
  Context();
  static Context Background() { return Context(); }
  // A child that is done when this one is, or when cancelled itself.
  Context WithCancel() const;
  // A child that is also done once the timeout has passed.
  Context WithTimeout(Clock::duration timeout) const;
  Context WithDeadline(Clock::time_point deadline) const;

  void Cancel() const;
  bool Done() const;
  // ErrCanceled or ErrDeadlineExceeded once done; nullopt before.
  std::optional<Error> Err() const;
  std::optional<Clock::time_point> Deadline() const;

  // Blocks until done or until the time point; true when done.
  bool WaitUntil(Clock::time_point until) const;
  template <class Rep, class Period>
  bool WaitFor(std::chrono::duration<Rep, Period> d) const {
    return WaitUntil(Clock::now() + std::chrono::duration_cast<Clock::duration>(d));
  }
  void Wait() const;

  // Calls f once when the context is cancelled (at once, on this thread, when it already is).
  // Expiry of a deadline calls nothing: waiters account for deadlines themselves.
  // Returns an id for Unsubscribe.
  std::uint64_t OnCancel(std::function<void()> f) const;
  void Unsubscribe(std::uint64_t id) const;

 private:
  struct State;
  explicit Context(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace zg
