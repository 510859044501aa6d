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
//
// The share shrinks as more terminals flood. Each program flooding its terminal runs in a
// session of its own, which the kernel gives as much of the processor as the whole editor: with
// fifty of them on four cores the editor gets some 4/51 of a core, and readers taking a fixed
// quarter core would leave the loop nothing. So the readers take at most half of the editor's
// likely part — the cores over the flooding terminals and the editor — or `share`, whichever
// is less.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace zg::terminal {

// How long a terminal counts as flooding after its last bulk output.
inline constexpr std::chrono::milliseconds floodMemory{250};

class ParseBudget {
 public:
  using Clock = std::chrono::steady_clock;

  // cores: the processors the editor may run on.
  ParseBudget(double share, std::chrono::nanoseconds burst, int slots, int cores);

  // Waits for a slot to parse output in bulk; Leave gives it back.
  void Enter();
  void Leave();

  // Takes used from the budget at now; how long the reader should wait before parsing more
  // (zero while there is budget left). flooder names the terminal when what it parsed was bulk
  // output: it counts as flooding for floodMemory after.
  std::chrono::nanoseconds Spend(std::chrono::nanoseconds used, Clock::time_point now,
                                 const void* flooder = nullptr);
  // The share in effect at now.
  double Share(Clock::time_point now);

  // The one budget of the editor's terminals.
  static ParseBudget& Shared();

 private:
  double share(Clock::time_point now);  // with mu_ held

  std::mutex mu_;
  const double share_;
  const int cores_;
  std::vector<std::pair<const void*, Clock::time_point>> flooders_;  // and when each last flooded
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
