#pragma once
// The editor on a pseudo-terminal, for the probes that measure it from outside as a user's
// terminal sees it: start it with arguments and environment, send bytes, and wait for text in
// what it writes, with the time it came.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pty.hpp"

namespace zg::bench {


using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

inline void report(const std::string& what, const std::vector<double>& v, const char* unit = "ms") {
  std::printf("%s: median %.2f %s, p99 %.2f %s, worst %.2f %s (%zu samples)\n", what.c_str(), percentile(v, 0.5), unit,
              percentile(v, 0.99), unit, v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()), unit, v.size());
}

[[noreturn]] inline void fail(const std::string& why) {
  std::fprintf(stderr, "probe: %s\n", why.c_str());
  std::exit(1);
}

// A temporary folder with a home in it for the editor, removed at the end.
struct Scratch {
  fs::path dir;
  explicit Scratch(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) fail("mkdtemp");
    dir = pattern;
    fs::create_directories(dir / "home");
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path& path, const std::string& text, bool executable = false) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  if (executable) fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// The editor on a pseudo-terminal, with everything it wrote and when.
class Editor {
 public:
  Editor(const std::string& binary, const fs::path& dir, std::vector<std::string> args,
         const std::vector<std::string>& extraEnv, int width = 120, int height = 40) {
    master_ = *zg::OpenPtyMaster();
    (void)zg::UnlockPty(master_);
    int slave = *zg::OpenPtySlave(*zg::PtyNumber(master_));
    (void)zg::SetPtySize(master_, width, height);
    std::vector<std::string> set{"TERM=xterm-256color", "COLORTERM=truecolor", "HOME=" + (dir / "home").string(),
                                 "SHELL=/bin/sh"};
    set.insert(set.end(), extraEnv.begin(), extraEnv.end());
    auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      if (std::none_of(set.begin(), set.end(), [&](const std::string& s) { return name(s) == name(entry); })) {
        env.push_back(entry);
      }
    }
    env.insert(env.end(), set.begin(), set.end());
    args.insert(args.begin(), binary);
    auto pid = zg::SpawnOnPty(slave, {binary, args, dir.string(), env});
    ::close(slave);
    if (!pid) fail("cannot start " + binary + ": " + pid.error().Message());
    pid_ = *pid;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Editor() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ::close(master_);
  }

  const std::string& Out() const { return out_; }
  pid_t Pid() const { return pid_; }
  std::size_t Writes() const { return writes_; }

  // The CPU time the editor's process has taken, all its threads together.
  double CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which is in parentheses and may hold blanks.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) user = std::stoull(field);
      if (i == 15) system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

  // Reads what is there, waiting at most `wait` for the first byte.
  void Pump(std::chrono::milliseconds wait) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return;
    char buf[1 << 16];
    for (;;) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) return;
      auto now = Clock::now();
      if (now - lastRead_ > 1ms) ++writes_;
      lastRead_ = now;
      out_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Writes all of bytes, reading the editor's output meanwhile so neither side stalls.
  void Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      pollfd p{master_, POLLIN | POLLOUT, 0};
      ::poll(&p, 1, 100);
      if (p.revents & POLLIN) Pump(0ms);
      if (p.revents & POLLOUT) {
        ssize_t n = ::write(master_, bytes.data() + done, std::min<std::size_t>(bytes.size() - done, 4096));
        if (n > 0) done += static_cast<std::size_t>(n);
      }
    }
  }

  // Waits until text shows in what was written after offset; the time it did, or nothing.
  std::optional<Clock::time_point> WaitFor(const std::string& text, std::size_t offset,
                                           std::chrono::seconds limit = 60s) {
    for (auto until = Clock::now() + limit; Clock::now() < until;) {
      if (out_.find(text, offset) != std::string::npos) return Clock::now();
      Pump(20ms);
    }
    return std::nullopt;
  }

  // The time from sending a key to the frame that shows text.
  double Latency(const std::string& key, const std::string& text) {
    std::size_t offset = out_.size();
    auto sent = Clock::now();
    Send(key);
    auto shown = WaitFor(text, offset, 10s);
    if (!shown) fail("no frame showed " + text);
    return ms(*shown - sent);
  }

  // Reads until nothing comes for quiet.
  void Settle(std::chrono::milliseconds quiet = 300ms) {
    for (std::size_t before = ~std::size_t{0}; before != out_.size();) {
      before = out_.size();
      Pump(quiet);
    }
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string out_;
  std::size_t writes_ = 0;
  Clock::time_point lastRead_{};
};

}  // namespace zg::bench
