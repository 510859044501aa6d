#include "terminal/session.hpp"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "platform/test_support.hpp"
#include "terminal/parser.hpp"
#include "terminal/screen_text_test.hpp"

namespace zg::terminal {
namespace {

using namespace std::chrono_literals;
using zg::testing::ScopedEnv;

Session start(Options options) {
  auto session = Session::Start(options);
  EXPECT_TRUE(session.has_value()) << session.error().Message();
  if (!session) std::abort();
  return std::move(*session);
}

// Reads a session on a thread of its own, as a terminal view does, and lets the test wait for
// what arrives. Closes the session on the way out so the reader always ends.
class Reader {
 public:
  explicit Reader(Session& session) : session_(session), thread_([this] { run(); }) {}
  ~Reader() {
    (void)session_.Close();
    thread_.join();
  }

  // Whether the output holds the text at least `times` times before the timeout.
  bool WaitFor(std::string_view text, int times = 1, std::chrono::seconds timeout = 20s) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, timeout, [&] { return count(text) >= times; });
  }
  // Whether the reads ended before the timeout.
  bool WaitEnd(std::chrono::seconds timeout = 20s) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, timeout, [&] { return ended_; });
  }
  std::string Output() {
    std::lock_guard lock(mu_);
    return output_;
  }

 private:
  int count(std::string_view text) const {
    int n = 0;
    for (auto at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1)) ++n;
    return n;
  }
  void run() {
    char buf[8192];
    while (true) {
      auto n = session_.Read(buf);
      std::lock_guard lock(mu_);
      if (!n) {
        ended_ = true;
        cv_.notify_all();
        return;
      }
      output_.append(buf, *n);
      cv_.notify_all();
    }
  }

  Session& session_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::string output_;
  bool ended_ = false;
  std::thread thread_;
};

int openDescriptors() {
  int n = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (dirent* e = ::readdir(dir)) n += e->d_name[0] != '.';
  ::closedir(dir);
  return n;
}

TEST(Session, ShellOutputReachesTheScreen) {
  Session s = start({.Shell = "/bin/sh", .Args = {"-c", "printf 'hello \\033[31mred\\n'"}, .Width = 20, .Height = 3});
  EXPECT_EQ(s.Command(), "sh");
  Reader reader(s);
  ASSERT_TRUE(reader.WaitEnd());
  Screen screen(20, 3);
  Parser parser(screen);
  parser.Write(reader.Output());
  EXPECT_EQ(lineText(screen.Row(0)), "hello red           ");
  EXPECT_EQ(screen.CellAt(0, 6).style.fg, Color::Palette(1));
  EXPECT_EQ(screen.CursorPos(), (Cursor{1, 0}));  // the terminal turned the newline into CR LF
}

TEST(Session, ChoosingTheProgram) {
  struct Case {
    const char* shellVariable;  // nullptr: unset
    std::string shell;
    std::string want;
  } cases[] = {
      {nullptr, "", "sh"},
      {"", "", "sh"},
      {"/usr/bin/env", "", "env"},
      {"/usr/bin/env", "/bin/cat", "cat"},
      {nullptr, "stty", "stty"},  // looked up on the search path
  };
  for (const auto& c : cases) {
    ScopedEnv env("SHELL", c.shellVariable);
    Session s = start({.Shell = c.shell});
    EXPECT_EQ(s.Command(), c.want);
    EXPECT_TRUE(s.Close().has_value());
  }
  ScopedEnv env("SHELL", nullptr);
  Session s = start({.Args = {"-c", "echo $0"}});
  Reader reader(s);
  ASSERT_TRUE(reader.WaitEnd());
  EXPECT_EQ(reader.Output(), "/bin/sh\r\n");
}

TEST(Session, TheChildIsToldItRunsInAnXtermWithColours) {
  Session given = start({.Shell = "/usr/bin/env", .Env = std::vector<std::string>{"A=1", "TERM=vt100", "TERMINFO=/x", "Z=2"}});
  Reader givenReader(given);
  ASSERT_TRUE(givenReader.WaitEnd());
  EXPECT_EQ(givenReader.Output(), "A=1\r\nTERMINFO=/x\r\nZ=2\r\nTERM=xterm-256color\r\n");

  ScopedEnv probe("ZG_TERMINAL_PROBE", "yes");
  ScopedEnv term("TERM", "dumb");
  Session own = start({.Shell = "/usr/bin/env"});
  Reader ownReader(own);
  ASSERT_TRUE(ownReader.WaitEnd());
  std::string out = ownReader.Output();
  EXPECT_NE(out.find("ZG_TERMINAL_PROBE=yes\r\n"), std::string::npos);
  EXPECT_EQ(out.find("TERM=dumb"), std::string::npos);
  EXPECT_TRUE(out.ends_with("\nTERM=xterm-256color\r\n")) << out;
}

TEST(Session, SizesAreAtLeastOne) {
  Session s = start({.Shell = "/bin/sh",
                     .Args = {"-c", "read a; stty size; read b; stty size; read c; stty size"},
                     .Width = 0,
                     .Height = -3});
  Reader reader(s);
  ASSERT_TRUE(s.Write("\n").has_value());
  EXPECT_TRUE(reader.WaitFor("1 1\r\n"));
  ASSERT_TRUE(s.Resize(120, 40).has_value());
  ASSERT_TRUE(s.Write("\n").has_value());
  EXPECT_TRUE(reader.WaitFor("40 120\r\n"));
  ASSERT_TRUE(s.Resize(0, -5).has_value());
  ASSERT_TRUE(s.Write("\n").has_value());
  EXPECT_TRUE(reader.WaitFor("1 1\r\n", 2));
  EXPECT_TRUE(reader.WaitEnd());
}

TEST(Session, CtrlCInterruptsTheProgramEvenWhenTheEditorIgnoresIt) {
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &old);
  Session s = start({.Shell = "/bin/sh", .Args = {"-c", "echo ready; exec sleep 30"}});
  Reader reader(s);
  EXPECT_TRUE(reader.WaitFor("ready"));
  ASSERT_TRUE(s.Write("\x03").has_value());
  EXPECT_TRUE(reader.WaitEnd(10s)) << "the program did not stop";
  ::sigaction(SIGINT, &old, nullptr);
}

TEST(Session, ExitEndsTheReadsAndCloseStillSucceeds) {
  Session s = start({.Shell = "/bin/sh", .Args = {"-c", "exit 3"}});
  char buf[64];
  while (s.Read(buf).has_value()) {
  }
  EXPECT_FALSE(s.Read(buf).has_value());
  EXPECT_TRUE(s.Close().has_value());
  EXPECT_TRUE(s.Close().has_value());
  EXPECT_FALSE(s.Read(buf).has_value());
  EXPECT_FALSE(s.Write("x").has_value());
  EXPECT_FALSE(s.Resize(10, 10).has_value());
}

// Waits for the script's words "<label> <pid> end"; the pid, or 0 when they never came.
pid_t printedPid(Reader& reader, const std::string& label) {
  if (!reader.WaitFor(" end")) return 0;
  std::string out = reader.Output();
  return std::stoi(out.substr(out.find(label + " ") + label.size() + 1));
}

TEST(Session, CloseKillsAChildThatIgnoresHangUpsAndReapsIt) {
  Session s = start({.Shell = "/bin/sh", .Args = {"-c", "trap '' HUP; echo pid $$ end; exec sleep 30"}});
  Reader reader(s);
  pid_t pid = printedPid(reader, "pid");
  ASSERT_NE(pid, 0);
  ASSERT_EQ(::kill(pid, 0), 0);
  // The reader is blocked in a read; Close ends it.
  EXPECT_TRUE(s.Close().has_value());
  EXPECT_TRUE(reader.WaitEnd(5s));
  EXPECT_EQ(::kill(pid, 0), -1);  // not even a zombie is left
  EXPECT_EQ(errno, ESRCH);
}

// Whether the process is gone, or dead and waiting to be reaped by whoever adopted it, within
// a few seconds.
bool endsSoon(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
    std::size_t close = stat.rfind(')');
    if (stat.empty() || (close != std::string::npos && stat.compare(close, 3, ") Z") == 0)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(Session, WaitGivesTheExitStatus) {
  struct Case {
    std::string script;
    int code, signal;
  } cases[] = {
      {"exit 0", 0, 0},
      {"exit 3", 3, 0},
      {"kill -TERM $$", 0, SIGTERM},
  };
  for (const auto& c : cases) {
    Session s = start({.Shell = "/bin/sh", .Args = {"-c", c.script}});
    ExitStatus status = s.Wait();
    EXPECT_EQ(status.Code, c.code) << c.script;
    EXPECT_EQ(status.Signal, c.signal) << c.script;
    EXPECT_EQ(s.Wait().Code, c.code) << "waiting again gives the same status";
    EXPECT_TRUE(s.Close().has_value());
  }
}

TEST(Session, KillEndsTheWholeGroupAndLeavesTheTerminalReadable) {
  // Without job control the background sleep shares the shell's process group; ignoring
  // hang-ups, it would outlive a kill of the shell alone.
  Session s = start({.Shell = "/bin/sh", .Args = {"-c", "trap '' HUP; sleep 30 & echo bg $! end; wait"}});
  Reader reader(s);
  pid_t background = printedPid(reader, "bg");
  ASSERT_NE(background, 0);
  ASSERT_EQ(::kill(background, 0), 0);

  EXPECT_TRUE(s.Kill().has_value());
  EXPECT_EQ(s.Wait().Signal, SIGKILL);
  // Nobody holds the terminal any more, so the reads end as after an exit, not by a close.
  EXPECT_TRUE(reader.WaitEnd(5s));
  EXPECT_TRUE(endsSoon(background));
  EXPECT_TRUE(s.Kill().has_value());  // once reaped, a kill reaches nobody
}

TEST(Session, FailedStartLeavesNoDescriptorOpen) {
  struct Case {
    Options options;
    std::string want;
  } cases[] = {
      {{.Shell = "/nonexistent/program"}, "/nonexistent/program: no such file or directory"},
      {{.Shell = "no-such-program-zg"}, "no-such-program-zg: executable file not found in $PATH"},
      {{.Shell = "/bin/sh", .Dir = "/nonexistent/dir"}, "chdir /nonexistent/dir: no such file or directory"},
  };
  for (const auto& c : cases) {
    int before = openDescriptors();
    auto s = Session::Start(c.options);
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(s.error().Message(), c.want);
    EXPECT_EQ(openDescriptors(), before) << c.want;
  }
}

TEST(Session, OneThreadReadsWhileAnotherWritesAndResizes) {
  // Without echo only cat's copy comes back, so the output is exactly what was written.
  Session s = start({.Shell = "/bin/sh", .Args = {"-c", "stty -echo; echo ready; exec cat"}, .Width = 40, .Height = 10});
  Reader reader(s);
  ASSERT_TRUE(reader.WaitFor("ready\r\n"));
  std::string want = "ready\r\n";
  for (int i = 0; i < 200; ++i) want += "line " + std::to_string(i) + "\r\n";
  std::thread writer([&s] {
    for (int i = 0; i < 200; ++i) {
      EXPECT_TRUE(s.Write("line " + std::to_string(i) + "\n").has_value());
      if (i % 20 == 0) {
        EXPECT_TRUE(s.Resize(40 + i % 7, 10 + i % 5).has_value());
      }
    }
  });
  writer.join();
  EXPECT_TRUE(reader.WaitFor("line 199\r\n"));
  EXPECT_EQ(reader.Output(), want);
  EXPECT_TRUE(s.Close().has_value());
  EXPECT_TRUE(reader.WaitEnd(5s));
}

}  // namespace
}  // namespace zg::terminal
