#pragma once
// ParseBudget: the share of the processor that all terminals' readers may use together. A
// reader reports the processor time each piece of output cost it and learns how long to wait
// before taking more, so that fifty programs flooding their terminals cost the editor what one
// would, and the loop keeps the rest. The budget refills at `share` seconds a second and saves
// up at most `burst`, so a terminal that is mostly quiet gets its bursts at full speed.

#include <chrono>
#include <mutex>

namespace zg::terminal {

class ParseBudget {
 public:
  using Clock = std::chrono::steady_clock;

  ParseBudget(double share, std::chrono::nanoseconds burst);

  // Takes used from the budget at now; how long the reader should wait before parsing more
  // (zero while there is budget left).
  std::chrono::nanoseconds Spend(std::chrono::nanoseconds used, Clock::time_point now);

  // The one budget of the editor's terminals.
  static ParseBudget& Shared();

 private:
  std::mutex mu_;
  const double share_;
  const std::chrono::nanoseconds burst_;
  std::chrono::nanoseconds balance_;
  Clock::time_point last_{};
  bool started_ = false;
};

// The processor time the calling thread has used.
std::chrono::nanoseconds ThreadCPUTime();

}  // namespace zg::terminal
