#pragma once
// ParseBudget: the share of the processor that all terminals' readers may use together. A
// reader reports the processor time each piece of output cost it and learns how long to wait
// before taking more, so that fifty programs flooding their terminals cost the editor what one
// would, and the loop keeps the rest. The budget refills at `share` seconds a second and saves
// up at most `burst`, so a terminal that is mostly quiet gets its bursts at full speed.
//
// Output in bulk is also parsed by at most `slots` readers at a time: the others sleep, and
// so do the programs writing to them once their terminals are full, so however many
// terminals flood, few threads compete with the loop for the processor.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zg::terminal {

class ParseBudget {
 public:
  using Clock = std::chrono::steady_clock;

  ParseBudget(double share, std::chrono::nanoseconds burst, int slots);

  // Waits for a slot to parse output in bulk; Leave gives it back.
  void Enter();
  void Leave();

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
  std::mutex slotsMu_;
  std::condition_variable slotFree_;
  int freeSlots_;
};

// The processor time the calling thread has used.
std::chrono::nanoseconds ThreadCPUTime();

}  // namespace zg::terminal
