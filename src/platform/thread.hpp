#pragma once
// Threads the program starts. Each runs with an alternate signal stack of its own, so that a
// crash on it still runs the handler that gives the terminal back (tty_guard.hpp): a stack
// overflow leaves no room on the thread's own stack to deliver the signal, and without a stack
// to switch to the kernel ends the process with the terminal left as the editor had set it.
// Every thread the program starts goes through StartThread.

#include <memory>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

namespace zg {

// Gives the calling thread an alternate signal stack while it lives, when it has none (the
// main thread has the terminal guard's, a sanitizer may have set its own).
class SignalStack {
 public:
  SignalStack();
  ~SignalStack();
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;

 private:
  std::unique_ptr<char[]> memory_;
};

// Makes the calling thread steps nicer than it is (never less nice), so that it yields the
// processor to the loop whenever both want it.
void LowerPriority(int steps);

// A std::jthread running f, with or without the thread's stop token as f takes it, on a
// SignalStack.
template <class F>
std::jthread StartThread(F f) {
  return std::jthread([f = std::move(f)](std::stop_token stop) mutable {
    SignalStack stack;
    if constexpr (std::is_invocable_v<F&, std::stop_token>) {
      f(std::move(stop));
    } else {
      f();
    }
  });
}

}  // namespace zg
