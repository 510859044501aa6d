#pragma once
// A restartable one-shot timer and a periodic ticker, each running its callback on a thread of
// its own. Callbacks only record and wake (they run off the loop thread).

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace zg {

class Timer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Timer(std::function<void()> onFire);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Arms the timer to fire once after d, replacing any earlier arming.
  void Reset(Clock::duration d);
  // Disarms it; a callback already running finishes.
  void Stop();
  bool Armed() const;

 private:
  void run(std::stop_token stop);
  std::function<void()> onFire_;
  mutable std::mutex mu_;
  std::condition_variable_any cv_;
  std::optional<Clock::time_point> due_;
  std::jthread thread_;
};

class Ticker {
 public:
  using Clock = std::chrono::steady_clock;
  Ticker(Clock::duration period, std::function<void()> onTick);
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;
  void Stop();

 private:
  Clock::duration period_;
  std::function<void()> onTick_;
  std::mutex mu_;
  std::condition_variable_any cv_;
  std::jthread thread_;
};

}  // namespace zg
