#pragma once
// The screen on a real xterm-compatible terminal: raw mode, the alternate screen, mouse
// reporting and bracketed paste while it runs, and the terminal given back as it was on every
// way out (Fini, exit, termination signals, crashes; see tty_guard.hpp). PollEvent waits in
// poll(2) on the terminal, a wake-up descriptor for PostEvent and a descriptor for signal
// notifications, so an idle screen costs nothing and a post from any thread wakes it at once.
// A hang-up or a request to end arrives as a SignalEvent, which the loop must act on within
// the guard's watchdog time (tty_guard.hpp). One screen per process can be initialised at a
// time.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/input_decoder.hpp"
#include "platform/screen.hpp"
#include "platform/tty_output.hpp"

namespace zg {

class TtyScreen : public Screen {
 public:
  // The controlling terminal (/dev/tty), else standard input and output when both are
  // terminals. The colours come from $TERM and $COLORTERM.
  static Result<std::unique_ptr<TtyScreen>> New();
  // The terminal device at path (the slave side of a pseudo-terminal, say).
  static Result<std::unique_ptr<TtyScreen>> NewOnDevice(const std::string& path);
  ~TtyScreen() override;
  TtyScreen(const TtyScreen&) = delete;
  TtyScreen& operator=(const TtyScreen&) = delete;

  Result<void> Init() override;
  void Fini() override;
  void ShowCursor(int x, int y) override;
  void HideCursor() override { cursor_.visible = false; }
  void SetCursorStyle(CursorShape shape, Color color) override;
  void Show() override;
  void Sync() override { output_.Invalidate(); }
  std::optional<Event> PollEvent() override;
  std::optional<Event> TryPollEvent(std::chrono::milliseconds wait = {}) override;
  void PostEvent(Event e) override;
  void EnableMouse() override;
  void EnablePaste() override;
  void SetClipboard(std::string_view text) override;

 private:
  using Clock = std::chrono::steady_clock;
  TtyScreen(int in, int out, bool ownsFd, ColorMode mode);
  static Result<std::unique_ptr<TtyScreen>> make(int in, int out, bool ownsFd);
  bool active() const { return initialised_ && !finished_; }
  void write(std::string_view bytes);
  void updateGuardModes();
  // Waits at most timeoutMs (-1: for ever) for input, a post or a notification and takes in
  // what came.
  void pollOnce(int timeoutMs);
  void readInput();
  void onNotified();
  // Reads the terminal's size and sizes the cells for it; true when the size changed.
  bool takeSize();
  void post(const std::vector<Event>& events);

  int in_, out_;
  bool ownsFd_;
  int wakeFd_ = -1;                         // an eventfd PostEvent counts up
  int notifyRead_ = -1, notifyWrite_ = -1;  // signal notifications from the guard
  int terminalWidth_ = 0, terminalHeight_ = 0;  // may be larger than the cells
  bool initialised_ = false, finished_ = false, gone_ = false;
  bool mouse_ = false, paste_ = false, cursorStyled_ = false;
  CursorState cursor_;
  TtyOutput output_;
  std::string frame_;
  InputDecoder decoder_;
  std::vector<Event> decoded_;
  Clock::time_point lastInput_;
  EventQueue queue_;
};

}  // namespace zg
