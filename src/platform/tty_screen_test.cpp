#include "platform/tty_screen.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "platform/child_groups.hpp"
#include "platform/test_support.hpp"
#include "platform/thread.hpp"

namespace zg {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

// A pseudo-terminal pair: the test plays the terminal on the master side and keeps a slave
// descriptor of its own to look at the settings.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string name;

  Pty(int width, int height) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    char buf[64];
    if (::ptsname_r(master, buf, sizeof buf) != 0) return;
    name = buf;
    Resize(width, height);
    slave = ::open(buf, O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  bool Ok() const { return slave >= 0; }
  void Resize(int width, int height) const {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(width);
    ws.ws_row = static_cast<unsigned short>(height);
    ::ioctl(master, TIOCSWINSZ, &ws);
  }
  termios Settings() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return t;
  }
  void Type(std::string_view bytes) const {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the screen wrote, read until `until` shows up or nothing more comes for quietMs.
  std::string Read(std::string_view until = {}, int quietMs = 200) const {
    std::string got;
    for (;;) {
      if (!until.empty() && got.find(until) != std::string::npos) return got;
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, quietMs) <= 0) return got;
      char buf[4096];
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) return got;
      got.append(buf, static_cast<std::size_t>(n));
    }
  }
};

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void expectRaw(const termios& t) {
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cc[VMIN], 1);
}

const char* const kModesOn[] = {"\x1b[?1049h", "\x1b[?1000h", "\x1b[?1002h",
                                "\x1b[?1003h", "\x1b[?1006h", "\x1b[?2004h"};
const char* const kModesOff[] = {"\x1b[?1006l", "\x1b[?1003l", "\x1b[?1002l",
                                 "\x1b[?1000l", "\x1b[?2004l", "\x1b[?25h"};

template <class T>
T next(TtyScreen& s) {
  auto e = s.PollEvent();
  EXPECT_TRUE(e.has_value());
  if (!e || !std::holds_alternative<T>(*e)) {
    ADD_FAILURE() << "unexpected event kind " << (e ? e->index() : -1);
    return T{};
  }
  return std::get<T>(*e);
}

TEST(TtyScreen, InitTakesTheTerminalAndFiniGivesItBackExactly) {
  Pty pty(40, 12);
  ASSERT_TRUE(pty.Ok());
  termios before = pty.Settings();
  auto made = TtyScreen::NewOnDevice(pty.name);
  ASSERT_TRUE(made.has_value()) << made.error().Message();
  TtyScreen& s = **made;
  EXPECT_EQ(s.Width(), 40);
  EXPECT_EQ(s.Height(), 12);

  ASSERT_TRUE(s.Init().has_value());
  expectRaw(pty.Settings());
  s.EnableMouse();
  s.EnablePaste();
  std::string entered = pty.Read("\x1b[?2004h");
  for (const char* seq : kModesOn) EXPECT_THAT(entered, HasSubstr(seq));

  // One terminal per process.
  auto other = TtyScreen::NewOnDevice(pty.name);
  ASSERT_TRUE(other.has_value());
  auto refused = (*other)->Init();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().Message(), "another terminal screen is active");
  other->reset();

  s.SetCell(2, 1, U'é', Style{Color::Palette(1), {}, AttrBold});
  s.SetCell(3, 1, 0x1B, Style{});  // shown as a symbol, never sent as ESC
  s.SetCursorStyle(CursorShape::SteadyBlock, Color::RGB(0, 0xff, 0));
  s.ShowCursor(5, 1);
  s.Show();
  std::string drawn = pty.Read("\x1b[?25h");
  EXPECT_THAT(drawn, HasSubstr("\x1b[1;31m\xc3\xa9\x1b[0m\xe2\x90\x9b"));
  EXPECT_THAT(drawn, HasSubstr("\x1b[2 q\x1b]12;#00ff00\x07"));
  s.Show();
  EXPECT_EQ(pty.Read({}, 100), "");  // nothing changed, nothing written

  s.SetClipboard("hi");
  EXPECT_EQ(pty.Read("\x07"), "\x1b]52;c;aGk=\x07");

  s.Fini();
  std::string left = pty.Read("\x1b[?1049l");
  for (const char* seq : kModesOff) EXPECT_THAT(left, HasSubstr(seq));
  EXPECT_THAT(left, HasSubstr("\x1b[0 q\x1b]112\x07"));
  EXPECT_THAT(left, EndsWith("\x1b[?1049l"));
  EXPECT_TRUE(sameSettings(pty.Settings(), before));
  EXPECT_FALSE(s.PollEvent().has_value());
  s.Fini();
  s.Show();
  EXPECT_EQ(pty.Read({}, 100), "");
}

TEST(TtyScreen, DeliversKeysMouseWakeUpsAndResizes) {
  Pty pty(30, 10);
  ASSERT_TRUE(pty.Ok());
  auto made = TtyScreen::NewOnDevice(pty.name);
  ASSERT_TRUE(made.has_value());
  TtyScreen& s = **made;
  ASSERT_TRUE(s.Init().has_value());
  pty.Read("\x1b[?25l");

  pty.Type("\x1b[1;5A\xc3\xa9\x1b[<0;3;2M");
  EXPECT_EQ(next<KeyEvent>(s), KeyEvent::Of(Key::Up, ModCtrl));
  EXPECT_EQ(next<KeyEvent>(s), KeyEvent::Char(U'é'));
  EXPECT_EQ(next<MouseEvent>(s), (MouseEvent{2, 1, ButtonPrimary, ModNone}));

  // A lone Esc arrives once the wait for a sequence runs out; Alt-x arrives at once.
  pty.Type("\x1b");
  EXPECT_EQ(next<KeyEvent>(s), KeyEvent::Of(Key::Esc));
  pty.Type("\x1bx");
  EXPECT_EQ(next<KeyEvent>(s), KeyEvent::Char('x', ModAlt));

  // A post from another thread wakes a PollEvent that is blocked with nothing to read.
  pid_t polling = zg::testing::ThreadID();
  std::jthread poster([&] {
    EXPECT_TRUE(zg::testing::WaitUntil([&] { return zg::testing::Blocked(polling); }));
    s.PostEvent(InterruptEvent{});
  });
  next<InterruptEvent>(s);

  // The kernel signals only the terminal's own process group; this process is not in it.
  pty.Resize(50, 20);
  ::kill(::getpid(), SIGWINCH);
  auto resized = next<ResizeEvent>(s);
  EXPECT_EQ(resized.width, 50);
  EXPECT_EQ(resized.height, 20);
  EXPECT_EQ(s.Width(), 50);
  EXPECT_EQ(s.Height(), 20);

  // After the terminal hangs up there are no more events.
  ::close(pty.master);
  pty.master = -1;
  EXPECT_FALSE(s.PollEvent().has_value());
  s.Fini();
}

// A terminal of 10000 by 10000 cells is laid out and drawn as the largest screen, so that its
// cells and frames stay bounded; past them a press acts on nothing and a drag stays at the edge.
TEST(TtyScreen, AHugeTerminalIsDrawnAsTheLargestScreen) {
  Pty pty(10000, 10000);
  ASSERT_TRUE(pty.Ok());
  auto made = TtyScreen::NewOnDevice(pty.name);
  ASSERT_TRUE(made.has_value());
  TtyScreen& s = **made;
  ASSERT_TRUE(s.Init().has_value());
  EXPECT_EQ(s.Width(), MaxScreenWidth);
  EXPECT_EQ(s.Height(), MaxScreenHeight);
  s.FillRow(0, s.Width(), s.Height() - 1, 'x', Style{Color::Palette(7), Color::Palette(4)});
  s.Show();
  std::string drawn = pty.Read(std::string(MaxScreenWidth, 'x'));
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 'x'), MaxScreenWidth);
  EXPECT_LT(drawn.size(), MaxScreenWidth + 100u);

  pty.Type("\x1b[<0;5001;6M\x1b[<32;5001;1200M\x1b[<0;3;2M");
  EXPECT_EQ(next<MouseEvent>(s), (MouseEvent{MaxScreenWidth - 1, MaxScreenHeight - 1, ButtonPrimary, ModNone, true}));
  EXPECT_EQ(next<MouseEvent>(s), (MouseEvent{2, 1, ButtonPrimary, ModNone}));

  pty.Resize(20000, 300);
  ::kill(::getpid(), SIGWINCH);
  auto resized = next<ResizeEvent>(s);
  EXPECT_EQ(resized.width, MaxScreenWidth);
  EXPECT_EQ(resized.height, 300);
  EXPECT_EQ(s.Height(), 300);
  s.Fini();
}

TEST(TtyScreen, NoTerminalIsAClearError) {
  auto notTty = TtyScreen::NewOnDevice("/dev/null");
  ASSERT_FALSE(notTty.has_value());
  EXPECT_EQ(notTty.error().Message(), "/dev/null: not a terminal");

  // Without a controlling terminal, and with standard input and output elsewhere.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setsid();
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    auto made = TtyScreen::New();
    std::string message = made ? "opened" : made.error().Message();
    if (::write(fds[1], message.data(), message.size()) < 0) _exit(2);
    _exit(0);
  }
  ::close(fds[1]);
  char buf[256];
  ssize_t n = ::read(fds[0], buf, sizeof buf);
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), "/dev/tty: no such device or address");
}

// How a child holding the screen ends.
enum class End { Kill, Abort, Crash, Overflow, ThreadOverflow, Exit };

// Recurses until the stack runs out; the handler must then run on a stack of its own.
volatile bool keepRecursing = true;
int deep(int n) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(n);
  return keepRecursing ? deep(n + 1) + frame[0] : 0;
}

struct WayOut {
  const char* name;
  End end;
  int signal;  // sent by the test for Kill; the expected signal otherwise
};

class TtyScreenWayOut : public ::testing::TestWithParam<WayOut> {};

// The child takes the terminal with every mode on and ends in the way of the case; the terminal
// must come back as it was, and the process must end as that way of ending ends it.
TEST_P(TtyScreenWayOut, GivesTheTerminalBack) {
  const WayOut& w = GetParam();
  Pty pty(20, 5);
  ASSERT_TRUE(pty.Ok());
  termios before = pty.Settings();
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(ready[0]);
    ::close(go[1]);
    auto made = TtyScreen::NewOnDevice(pty.name);
    if (!made || !(*made)->Init()) _exit(10);
    TtyScreen& s = **made;
    s.EnableMouse();
    s.EnablePaste();
    s.SetCursorStyle(CursorShape::SteadyBlock, Color::Palette(2));
    s.SetCell(0, 0, 'x', Style{});
    s.Show();
    char c;
    if (::write(ready[1], "r", 1) != 1 || ::read(go[0], &c, 1) != 1) _exit(11);
    switch (w.end) {
      case End::Abort: std::abort();
      case End::Crash: ::raise(SIGSEGV); break;
      case End::Overflow: deep(0); break;
      case End::ThreadOverflow: StartThread([] { deep(0); }).join(); break;
      case End::Exit: std::exit(3);
      case End::Kill: break;
    }
    for (;;) ::pause();
  }
  ::close(ready[1]);
  ::close(go[0]);
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  pty.Read("\x1b[?2004h");
  expectRaw(pty.Settings());
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  ::close(go[1]);
  if (w.end == End::Kill) ::kill(pid, w.signal);

  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  if (w.end == End::Exit) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  } else {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer reports a crash itself and exits.
    if (w.end == End::Crash || w.end == End::Overflow || w.end == End::ThreadOverflow) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    } else
#endif
    {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == w.signal) << status;
    }
  }
  std::string left = pty.Read("\x1b[?1049l");
  for (const char* seq : kModesOff) EXPECT_THAT(left, HasSubstr(seq));
  EXPECT_THAT(left, HasSubstr("\x1b[0 q\x1b]112\x07"));
  EXPECT_THAT(left, EndsWith("\x1b[?1049l"));
  EXPECT_TRUE(sameSettings(pty.Settings(), before));
}

INSTANTIATE_TEST_SUITE_P(
    All, TtyScreenWayOut,
    ::testing::Values(WayOut{"SIGTERM", End::Kill, SIGTERM}, WayOut{"SIGINT", End::Kill, SIGINT},
                      WayOut{"SIGHUP", End::Kill, SIGHUP}, WayOut{"abort", End::Abort, SIGABRT},
                      WayOut{"crash", End::Crash, SIGSEGV},
                      WayOut{"overflow", End::Overflow, SIGSEGV},
                      WayOut{"overflow_on_a_thread", End::ThreadOverflow, SIGSEGV}, WayOut{"exit", End::Exit, 0}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

// A stop gives the terminal back; the continuation takes it again with the same modes.
TEST(TtyScreen, SuspendAndContinue) {
  Pty pty(20, 5);
  ASSERT_TRUE(pty.Ok());
  termios before = pty.Settings();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setpgid(0, 0);  // a process group of its own, with a parent outside it, can be stopped
    ::close(ready[0]);
    auto made = TtyScreen::NewOnDevice(pty.name);
    if (!made || !(*made)->Init()) _exit(10);
    (*made)->EnableMouse();
    (*made)->EnablePaste();
    if (::write(ready[1], "r", 1) != 1) _exit(11);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  pty.Read("\x1b[?2004h");

  ::kill(pid, SIGTSTP);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  EXPECT_TRUE(WIFSTOPPED(status)) << status;
  EXPECT_THAT(pty.Read("\x1b[?1049l"), EndsWith("\x1b[?1049l"));
  EXPECT_TRUE(sameSettings(pty.Settings(), before));

  ::kill(pid, SIGCONT);
  std::string again = pty.Read("\x1b[?2004h");
  for (const char* seq : kModesOn) EXPECT_THAT(again, HasSubstr(seq));
  expectRaw(pty.Settings());

  ::kill(pid, SIGTERM);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_THAT(pty.Read("\x1b[?1049l"), EndsWith("\x1b[?1049l"));
  EXPECT_TRUE(sameSettings(pty.Settings(), before));
}

// A child holding the screen with every mode on, with the watchdog's alarm blocked so that only
// the way out under test can end it. It writes one byte on `report` once it holds the screen,
// then runs what it was given.
struct Holder {
  Pty pty{20, 5};
  termios before = pty.Settings();
  int report[2] = {-1, -1};
  pid_t pid = -1;

  ~Holder() {
    for (int fd : report) {
      if (fd >= 0) ::close(fd);
    }
  }
  template <class Then>
  void Start(Then then) {
    ASSERT_TRUE(pty.Ok());
    ASSERT_EQ(::pipe(report), 0);
    pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      sigset_t alarm;
      sigemptyset(&alarm);
      sigaddset(&alarm, SIGALRM);
      ::sigprocmask(SIG_BLOCK, &alarm, nullptr);
      auto made = TtyScreen::NewOnDevice(pty.name);
      if (!made || !(*made)->Init()) _exit(10);
      (*made)->EnableMouse();
      (*made)->EnablePaste();
      if (::write(report[1], "r", 1) != 1) _exit(11);
      then(**made);
      _exit(12);
    }
    ::close(std::exchange(report[1], -1));
    char c = 0;
    ASSERT_EQ(::read(report[0], &c, 1), 1);
    pty.Read("\x1b[?2004h");
  }
  // The status of the child, which should end by itself within 10 seconds; one still there is
  // killed and the test fails.
  int End() const {
    int status = 0;
    if (zg::testing::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) return status;
    ADD_FAILURE() << "the child did not end";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return status;
  }
  void ExpectTerminalBack() const {
    EXPECT_THAT(pty.Read("\x1b[?1049l"), EndsWith("\x1b[?1049l"));
    EXPECT_TRUE(sameSettings(pty.Settings(), before));
  }
};

// A hang-up reaches the loop as an event; the loop gives the terminal back and the process
// then dies of that signal.
TEST(TtyScreen, TerminationSignalReachesTheLoop) {
  Holder h;
  h.Start([&h](TtyScreen& s) {
    while (auto e = s.PollEvent()) {
      if (auto* signal = std::get_if<SignalEvent>(&*e)) {
        char got = static_cast<char>(signal->signal);
        if (::write(h.report[1], &got, 1) != 1) _exit(13);
        s.Fini();
        ExitBySignal(signal->signal, std::chrono::milliseconds(0));
      }
    }
  });
  ::kill(h.pid, SIGHUP);
  char c = 0;
  ASSERT_EQ(::read(h.report[0], &c, 1), 1);
  EXPECT_EQ(c, SIGHUP);
  int status = h.End();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
  h.ExpectTerminalBack();
}

// A process whose loop does not act on the first termination signal dies of the second at once.
TEST(TtyScreen, SecondTerminationSignalEndsAtOnce) {
  Holder h;
  h.Start([](TtyScreen&) {
    for (;;) ::pause();
  });
  ::kill(h.pid, SIGHUP);
  ::kill(h.pid, SIGTERM);
  int status = h.End();
  // The two may arrive in either order; the process dies of whichever came first.
  EXPECT_TRUE(WIFSIGNALED(status) && (WTERMSIG(status) == SIGHUP || WTERMSIG(status) == SIGTERM)) << status;
  h.ExpectTerminalBack();
}

}  // namespace
}  // namespace zg
