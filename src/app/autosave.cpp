/*
 * Edits restart one timer, whose callback only posts the check to the host's loop, where the due
 * time decides whether to save.
 */
#include "app/autosave.hpp"

namespace zg::app {

Autosave::Autosave(Host& host, std::function<void()> save) : host_(host), save_(std::move(save)) {
  host_.documents().Subscribe([this](const workspace::Event& e) {
    if (e.Kind == workspace::EventKind::Changed && !e.Doc->ReadOnly() && !e.Doc->Untitled()) NoteEdit();
  });
}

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
  // An edit made after the timer fired but before the posted call ran has moved due_ on, so that
  // call does nothing.
  if (!due_ || now_() < *due_) return;
  Cancel();
  save_();
}

}  // namespace zg::app
