#pragma once
// Autosave: every modified, named document that may be written is written a while after the
// last edit. The due time is kept on the steady clock, so a clock stepped back cannot stop it.

#include <chrono>
#include <functional>
#include <memory>

#include "app/host.hpp"
#include "platform/timer.hpp"

namespace zg::app {

class Autosave {
 public:
  using Clock = std::chrono::steady_clock;

  // save writes what is due; it runs on the loop when the delay after the last edit is over.
  // Edits are heard of from the workspace.
  Autosave(Host& host, std::function<void()> save);

  // Turns autosave on or off; the delay is taken only when positive. Off cancels what is due.
  void Configure(bool enabled, std::chrono::nanoseconds delay);
  bool Enabled() const { return enabled_; }
  // An edit was made: the save is due a delay from now.
  void NoteEdit();
  void Cancel();
  // Saves when the due time has come; the timer makes the loop call it.
  void SaveIfDue();
  // The clock autosave reads; tests replace it.
  void SetClock(std::function<Clock::time_point()> now) { now_ = std::move(now); }

 private:
  Host& host_;
  std::function<void()> save_;
  bool enabled_ = false;
  std::chrono::nanoseconds delay_ = std::chrono::seconds(2);
  std::optional<Clock::time_point> due_;
  std::function<Clock::time_point()> now_ = [] { return Clock::now(); };
  std::unique_ptr<Timer> timer_;
};

}  // namespace zg::app
