/*
 * Drives a terminal through its file descriptors: cells and cursor state become escape sequences
 * written out, and bytes read in become events on a queue. Init puts the terminal into raw mode
 * under the guard, and from then until Fini the drawing and mode calls reach it. Polling empties
 * the queue first and only then waits, decoding input and handling notifications into that same
 * queue. Mode flags set before Init are kept and sent by it. Once Fini has run or the terminal is
 * gone, polling yields nothing more.
 */
#include "platform/tty_screen.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/tty_guard.hpp"

namespace zg {
namespace {

// An unset variable reads the same as an empty one. The view points into the environment, so use
// it before anything changes the variable.
std::string_view env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The terminal's size; a dimension it reports as 0 (a serial line, a fresh pseudo-terminal)
// falls back to 80 by 24.
void windowSize(int fd, int& width, int& height) {
  winsize ws{};
  // A failed query counts as 0 by 0 and takes the same fallback. Each dimension falls back
  // separately: 0 by 50 becomes 80 by 50.
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) ws = winsize{};
  width = ws.ws_col > 0 ? ws.ws_col : 80;
  height = ws.ws_row > 0 ? ws.ws_row : 24;
}

// With ISIG off, Ctrl-C arrives as the byte 0x03 instead of raising SIGINT. VMIN 1 with VTIME 0
// lets a read return as soon as one byte is there.
termios rawMode(termios t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace

TtyScreen::TtyScreen(int in, int out, bool ownsFd, ColorMode mode)
    : in_(in), out_(out), ownsFd_(ownsFd), output_(mode) {
  takeSize();
}

bool TtyScreen::takeSize() {
  int width, height;
  windowSize(out_, width, height);
  // Compares the terminal's own size, not that of the cells, which may be smaller. The fields
  // start at 0, so the constructor's call reports a change, which it ignores.
  const bool changed = width != terminalWidth_ || height != terminalHeight_;
  terminalWidth_ = width;
  terminalHeight_ = height;
  resizeCells(width, height);
  output_.SetTerminalSize(width, height);
  return changed;
}

Result<std::unique_ptr<TtyScreen>> TtyScreen::make(int in, int out, bool ownsFd) {
  ColorMode mode = ColorModeFor(env("TERM"), env("COLORTERM"));
  // The object exists before the descriptors, so on a failure below its destructor closes what was
  // opened, including an owned terminal; those still at -1 are skipped.
  std::unique_ptr<TtyScreen> s(new TtyScreen(in, out, ownsFd, mode));
  s->wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s->wakeFd_ < 0) return Fail(SystemError("eventfd", errno));
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) return Fail(SystemError("pipe", errno));
  s->notifyRead_ = pipe[0];
  s->notifyWrite_ = pipe[1];
  return s;
}

Result<std::unique_ptr<TtyScreen>> TtyScreen::New() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return make(fd, fd, true);
  // Saved at once because isatty may overwrite errno; the error returned is the one from opening
  // /dev/tty.
  int err = errno;
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    return make(STDIN_FILENO, STDOUT_FILENO, false);
  }
  return Fail(SystemError("/dev/tty", err));
}

Result<std::unique_ptr<TtyScreen>> TtyScreen::NewOnDevice(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fail(SystemError(path, errno));
  if (!::isatty(fd)) {
    ::close(fd);
    return Fail(Errorf("{}: not a terminal", path));
  }
  return make(fd, fd, true);
}

TtyScreen::~TtyScreen() {
  // Must precede the closes: releasing the terminal still needs it open, and the guard holds
  // notifyWrite_ until then.
  Fini();
  for (int fd : {wakeFd_, notifyRead_, notifyWrite_}) {
    if (fd >= 0) ::close(fd);
  }
  // An owned descriptor serves as both in_ and out_, so one close is enough.
  if (ownsFd_) ::close(in_);
}

Result<void> TtyScreen::Init() {
  if (finished_) return Fail(Error("the screen was finalised"));
  if (initialised_) return {};
  termios saved;
  if (::tcgetattr(in_, &saved) != 0) return Fail(SystemError("reading the terminal's settings", errno));
  termios raw = rawMode(saved);
  // The guard gets both settings before raw mode is applied, so a failure from here on must
  // release it.
  if (auto guarded = GuardTerminal(out_, saved, raw, notifyWrite_); !guarded) return guarded;
  if (::tcsetattr(in_, TCSANOW, &raw) != 0) {
    int err = errno;
    ReleaseTerminal();
    return Fail(SystemError("setting raw mode", err));
  }
  // Set before updateGuardModes, which does nothing while the screen is inactive.
  initialised_ = true;
  updateGuardModes();
  std::string enter(EnterSequence);
  if (mouse_) enter += MouseOnSequence;
  if (paste_) enter += PasteOnSequence;
  write(enter);
  // The size may have changed since construction. No ResizeEvent is posted for it.
  takeSize();
  output_.Invalidate();
  return {};
}

void TtyScreen::Fini() {
  if (finished_) return;
  finished_ = true;
  queue_.Close();
  // A screen that never initialised must not release the guard, which another screen may hold.
  if (initialised_) {
    ReleaseTerminal();
    ::tcflush(in_, TCIFLUSH);  // reports and keys nobody will read must not reach the shell
  }
}

void TtyScreen::ShowCursor(int x, int y) {
  cursor_.visible = true;
  cursor_.x = x;
  cursor_.y = y;
}

void TtyScreen::SetCursorStyle(CursorShape shape, Color color) {
  cursor_.shape = shape;
  cursor_.color = color;
  // The flag stays set even if the style later returns to the default, so the guard keeps counting
  // the cursor as styled.
  if (!cursorStyled_ && (shape != CursorShape::Default || !color.IsDefault())) {
    cursorStyled_ = true;
    updateGuardModes();
  }
}

void TtyScreen::Show() {
  if (!active()) return;
  frame_.clear();
  output_.Frame(cells_, cursor_, frame_);
  write(frame_);
}

void TtyScreen::EnableMouse() {
  if (mouse_) return;
  mouse_ = true;
  updateGuardModes();  // before the write, so a signal in between still turns it off
  if (active()) write(MouseOnSequence);
}

void TtyScreen::EnablePaste() {
  if (paste_) return;
  paste_ = true;
  updateGuardModes();
  if (active()) write(PasteOnSequence);
}

void TtyScreen::SetClipboard(std::string_view text) {
  if (active()) write(ClipboardSequence(text));
}

// Passes the guard the full set of modes each time, not just the newest one.
void TtyScreen::updateGuardModes() {
  if (!active()) return;
  unsigned modes = 0;
  if (mouse_) modes |= GuardMouse;
  if (paste_) modes |= GuardPaste;
  if (cursorStyled_) modes |= GuardCursorStyled;
  SetGuardModes(modes);
}

// Repeats until everything is out: if 4 of 10 bytes are taken, the next round sends the other 6. A
// full non-blocking terminal is waited for without limit.
void TtyScreen::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(out_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{out_, POLLOUT, 0};
      ::poll(&p, 1, -1);
    } else {
      return;  // the terminal is gone; PollEvent will find out
    }
  }
}

void TtyScreen::PostEvent(Event e) {
  // Queued before the wake-up; the other way round, the loop could wake, find nothing and go back
  // to sleep with the event waiting.
  queue_.Post(std::move(e));
  std::uint64_t one = 1;
  // A full counter already wakes the loop.
  if (::write(wakeFd_, &one, sizeof one) < 0) return;
}

std::optional<Event> TtyScreen::PollEvent() {
  for (;;) {
    if (finished_ || gone_) return std::nullopt;
    if (auto e = queue_.TryPop()) return e;
    int timeout = -1;
    // The decoder holds something unfinished, so the wait is limited. The deadline counts from the
    // last input, and wake-ups by posts do not extend it.
    if (decoder_.Pending() || decoder_.Pasting()) {
      auto wait = decoder_.Pasting() ? Clock::duration(InputDecoder::PasteTimeout)
                                     : Clock::duration(InputDecoder::EscTimeout);
      // Rounded up, since 0.4 ms cut down to 0 would count as expired too early.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(wait - (Clock::now() - lastInput_));
      if (left.count() <= 0) {
        decoded_.clear();
        if (decoder_.Pasting()) {
          decoder_.EndPaste(decoded_);
        } else {
          decoder_.Flush(decoded_);
        }
        post(decoded_);
        continue;
      }
      timeout = static_cast<int>(left.count());
    }
    pollOnce(timeout);
  }
}

std::optional<Event> TtyScreen::TryPollEvent(std::chrono::milliseconds wait) {
  if (finished_ || gone_) return std::nullopt;
  if (auto e = queue_.TryPop()) return e;
  // Polls once at most, so an interrupted wait can return empty before the time is up.
  pollOnce(static_cast<int>(wait.count()));
  if (finished_ || gone_) return std::nullopt;
  return queue_.TryPop();
}

void TtyScreen::pollOnce(int timeoutMs) {
  pollfd fds[] = {{in_, POLLIN, 0}, {wakeFd_, POLLIN, 0}, {notifyRead_, POLLIN, 0}};
  if (::poll(fds, 3, timeoutMs) < 0) {
    if (errno != EINTR) gone_ = true;
    return;
  }
  if (fds[1].revents & POLLIN) {
    std::uint64_t count;
    if (::read(wakeFd_, &count, sizeof count) < 0) {
      // Another reader took the count; the events are queued all the same.
    }
  }
  // Handled before input, so that mouse positions are checked against the new size after a resize.
  if (fds[2].revents & POLLIN) onNotified();
  // Tests for any flag because poll also reports POLLHUP and POLLERR, unasked; the read then finds
  // out whether the terminal is gone.
  if (fds[0].revents != 0) readInput();
}

void TtyScreen::readInput() {
  char buf[65536];
  ssize_t n = ::read(in_, buf, sizeof buf);
  if (n > 0) {
    decoded_.clear();
    decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), decoded_);
    post(decoded_);
    lastInput_ = Clock::now();
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  gone_ = true;  // end of file or an error: the terminal hung up
}

void TtyScreen::onNotified() {
  char buf[64];
  bool continued = false, terminated = false;
  ssize_t n;
  // Drains the non-blocking pipe until it is empty, merging repeated notifications into one flag
  // of each kind.
  while ((n = ::read(notifyRead_, buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      continued = continued || buf[i] == GuardContinued;
      terminated = terminated || buf[i] == GuardTerminated;
    }
  }
  if (terminated) queue_.Post(SignalEvent{PendingTermination()});
  // Back from a stop the terminal was used by others and shows something else.
  if (continued) output_.Invalidate();
  // takeSize stands first so that || cannot skip it after a continuation. The event carries the
  // size of the cells, not the terminal's.
  if (takeSize() || continued) queue_.Post(ResizeEvent{Width(), Height()});
}

void TtyScreen::post(const std::vector<Event>& events) {
  for (Event e : events) {
    // Past the cells laid out, where a larger terminal shows nothing, a press acts on nothing;
    // drags, releases and motion are kept at the edge so that what they move follows.
    if (auto* m = std::get_if<MouseEvent>(&e); m && !cells_.Inside(m->x, m->y)) {
      if (m->buttons != ButtonNone && !m->drag) continue;
      // The last valid column is Width() - 1: with 80 columns, a drag at x = 95 is delivered at
      // 79.
      m->x = std::clamp(m->x, 0, Width() - 1);
      m->y = std::clamp(m->y, 0, Height() - 1);
    }
    queue_.Post(std::move(e));
  }
}

}  // namespace zg
