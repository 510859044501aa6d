/*
 * Runs the pseudo-terminal functions against the kernel's own devices and real programs. Pair
 * builds a connected master and slave for each test, and for each case of the failure test. The
 * spawn test hands the slave to a child, closes its own copy, and only then reads the child's
 * output with drain, because the master reports the end only once no slave descriptor is open.
 * Children that start are reaped by the test, while those that fail must already be gone.
 */
#include "platform/pty.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace zg {
namespace {

// Owns both descriptors. A test that closes one itself sets the field to -1, so that the
// destructor does not close that number again.
struct Pair {
  int master = -1;
  int slave = -1;
  // The steps depend on each other: the slave cannot be opened before the unlock. A failed step
  // leaves -1, which the tests check through slave before going on.
  Pair() {
    auto m = OpenPtyMaster();
    EXPECT_TRUE(m.has_value()) << m.error().Message();
    master = m.value_or(-1);
    EXPECT_TRUE(UnlockPty(master).has_value());
    auto n = PtyNumber(master);
    EXPECT_TRUE(n.has_value());
    auto s = OpenPtySlave(n.value_or(-1));
    EXPECT_TRUE(s.has_value());
    slave = s.value_or(-1);
  }
  ~Pair() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
};

// Everything the master receives until the slave side is gone.
std::string drain(int master) {
  std::string out;
  char buf[512];
  while (true) {
    // Linux fails this read with EIO once the last slave descriptor is closed, which ends the loop
    // like an end of file.
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return out;
    }
  }
}

TEST(Pty, PairCarriesBytesAndTheWindowSize) {
  Pair p;
  ASSERT_GE(p.slave, 0);
  // The terminal's default output processing turns "\n" into "\r\n", so three bytes written arrive
  // as four.
  ASSERT_EQ(::write(p.slave, "hi\n", 3), 3);
  char buf[16];
  ssize_t n = ::read(p.master, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "hi\r\n");

  ASSERT_TRUE(SetPtySize(p.master, 123, 45).has_value());
  winsize ws{};
  ASSERT_EQ(::ioctl(p.slave, TIOCGWINSZ, &ws), 0);
  EXPECT_EQ(ws.ws_col, 123);
  EXPECT_EQ(ws.ws_row, 45);
  EXPECT_EQ(ws.ws_xpixel, 0);

  EXPECT_TRUE(::fcntl(p.master, F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(::fcntl(p.slave, F_GETFD) & FD_CLOEXEC);
  // Neither side became this process's controlling terminal.
  EXPECT_NE(::tcgetsid(p.slave), ::getsid(0));

  auto missing = OpenPtySlave(999999);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().Message(), "no such file or directory");
  EXPECT_TRUE(Is(missing.error(), ErrNotExist));
  EXPECT_FALSE(SetPtySize(-1, 1, 1).has_value());
}

TEST(Pty, SpawnedProgramLeadsItsSessionWithTheTerminalAsControllingTerminal) {
  Pair p;
  ASSERT_GE(p.slave, 0);
  auto pid = SpawnOnPty(p.slave, {"/bin/sh", {"sh", "-c", "cat /proc/$$/stat"}, "/", {}});
  ASSERT_TRUE(pid.has_value()) << pid.error().Message();
  // The device number is taken while the slave is still open, for comparison with the child's
  // tty_nr.
  struct stat st {};
  ASSERT_EQ(::fstat(p.slave, &st), 0);
  ::close(p.slave);
  p.slave = -1;
  std::string stat = drain(p.master);
  int status = 0;
  ASSERT_EQ(::waitpid(*pid, &status, 0), *pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // pid (comm) state ppid pgrp session tty_nr tpgid ...
  std::istringstream fields(stat.substr(stat.rfind(')') + 1));
  char state;
  long ppid, pgrp, session, ttyNr, tpgid;
  ASSERT_TRUE(fields >> state >> ppid >> pgrp >> session >> ttyNr >> tpgid) << stat;
  EXPECT_EQ(pgrp, *pid);
  EXPECT_EQ(session, *pid);
  EXPECT_EQ(tpgid, *pid);  // in the foreground, so Ctrl-C reaches it
  unsigned major = ::major(st.st_rdev), minor = ::minor(st.st_rdev);
  // The kernel packs the device number with the low eight minor bits first, the major from bit 8
  // and the remaining minor bits from bit 20: major 136 with minor 5 gives 34821.
  EXPECT_EQ(ttyNr, static_cast<long>((minor & 0xff) | (major << 8) | ((minor & ~0xffu) << 12)));
}

TEST(Pty, SpawnFailuresAreReportedAndLeaveNoProcess) {
  struct Case {
    PtyProgram program;
    std::string want;
    bool notExist;
  } cases[] = {
      {{"/nonexistent/program", {"x"}, "", {}}, "/nonexistent/program: no such file or directory", true},
      {{"no-such-program-zg", {"x"}, "", {}}, "no-such-program-zg: executable file not found in $PATH", true},
      {{"/bin/sh", {"sh"}, "/nonexistent/dir", {}}, "chdir /nonexistent/dir: no such file or directory", true},
      {{"/etc/passwd", {"x"}, "", {}}, "/etc/passwd: permission denied", false},
  };
  for (const auto& c : cases) {
    Pair p;
    ASSERT_GE(p.slave, 0);
    auto pid = SpawnOnPty(p.slave, c.program);
    ASSERT_FALSE(pid.has_value()) << c.want;
    EXPECT_EQ(pid.error().Message(), c.want);
    EXPECT_EQ(Is(pid.error(), ErrNotExist), c.notExist) << c.want;
    // The child that failed was reaped.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << c.want;
    // ECHILD means no child exists at all; one still running would have made waitpid return 0.
    EXPECT_EQ(errno, ECHILD);
  }
}

}  // namespace
}  // namespace zg
