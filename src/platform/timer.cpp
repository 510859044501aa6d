/*
 * Runs callbacks at set times, each object on a thread of its own that sleeps on a condition
 * variable. Reset and Stop change due_ under mu_ and wake the timer's loop, which then reads it
 * again. The ticker's loop keeps its next due time in a local variable instead.
 */
#include "platform/timer.hpp"

#include "platform/thread.hpp"

namespace zg {

Timer::Timer(std::function<void()> onFire)
    : onFire_(std::move(onFire)), thread_(StartThread([this](std::stop_token st) { run(st); })) {}

Timer::~Timer() {
  thread_.request_stop();
  cv_.notify_all();
}

void Timer::Reset(Clock::duration d) {
  {
    std::lock_guard lock(mu_);
    due_ = Clock::now() + d;
  }
  cv_.notify_all();
}

void Timer::Stop() {
  {
    std::lock_guard lock(mu_);
    due_.reset();
  }
  cv_.notify_all();
}

bool Timer::Armed() const {
  std::lock_guard lock(mu_);
  return due_.has_value();
}

void Timer::run(std::stop_token stop) {
  std::unique_lock lock(mu_);
  while (!stop.stop_requested()) {
    if (!due_) {
      cv_.wait(lock, stop, [&] { return due_.has_value(); });
      continue;
    }
    auto due = *due_;
    if (Clock::now() < due) {
      // Wakes early when re-armed or stopped; the loop re-reads the due time.
      cv_.wait_until(lock, stop, due, [&] { return !due_ || *due_ != due; });
      continue;
    }
    // Cleared before the callback runs, with the lock dropped next, so the callback can call Reset
    // or Stop and a new arming survives.
    due_.reset();
    lock.unlock();
    if (onFire_) onFire_();
    lock.lock();
  }
}

Ticker::Ticker(Clock::duration period, std::function<void()> onTick)
    : period_(period), onTick_(std::move(onTick)), thread_(StartThread([this](std::stop_token stop) {
        auto next = Clock::now() + period_;
        std::unique_lock lock(mu_);
        while (!stop.stop_requested()) {
          cv_.wait_until(lock, stop, next, [] { return false; });
          if (stop.stop_requested()) break;
          lock.unlock();
          if (onTick_) onTick_();
          lock.lock();
          next += period_;
          // A slow callback drops ticks: with a period of 100 ms, a tick due at 100 that ends at
          // 250 is followed by one at 350.
          if (auto now = Clock::now(); next < now) next = now + period_;
        }
      })) {}

Ticker::~Ticker() { Stop(); }

void Ticker::Stop() {
  thread_.request_stop();
  cv_.notify_all();
  // When onTick calls Stop, this is the ticker's own thread, which cannot join itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace zg
