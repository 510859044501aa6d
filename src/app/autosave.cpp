/*
 * Saves once edits pause: each edit moves the due time and restarts the timer, which only posts to
 * the loop, where the due time is checked again.
 */
#include "app/autosave.hpp"

namespace zg::app {

void Autosave::Configure(bool enabled, std::chrono::nanoseconds delay) {
  enabled_ = enabled;
  if (delay.count() > 0) delay_ = delay;
  if (!enabled) Cancel();
}

void Autosave::NoteEdit() {
  if (!enabled_) return;
  auto delay = std::chrono::duration_cast<Clock::duration>(delay_);
  due_ = now_() + delay;
  if (!timer_) timer_ = std::make_unique<Timer>([this] { host_.post([this] { SaveIfDue(); }); });
  timer_->Reset(delay);
}

void Autosave::Cancel() {
  due_.reset();
  if (timer_) timer_->Stop();
}

void Autosave::SaveIfDue() {
  // A check posted before a newer edit comes too early and does nothing; the timer that edit
  // restarted brings another.
  if (!due_ || now_() < *due_) return;
  Cancel();
  save_();
}

}  // namespace zg::app
