// Measures an editor from outside its process, the way a user's terminal sees it: the program
// runs on a pseudo-terminal of a given size, and the probe times the bytes it writes.
//
//   frame_probe [--size 120x40] [--runs N] [--marker TEXT] [--idle SECONDS]
//               [--step NAME=BYTES]... -- program [args...]
//
// Reports, for N runs, the median time from start to the first output that contains the
// marker (the first complete frame ends with the status bar). Then, in one more run: the bytes
// of the first frame (everything written until the program falls quiet), and every --step
// sends its bytes (C escapes: \e \r \n \t \xHH) and reports how long until the last byte of
// the answer (the frame) and how many bytes it was; --idle measures the CPU time the program
// uses while nothing happens. Steps named with a trailing * are repeated 50 times, or with *N
// N times, and reported as the median, the 99th percentile and the worst. A step whose name
// starts with "(" expects no answer: it waits only for the quiet time, so a frame that writes
// nothing is measured as 0 bytes without waiting long. At the end: peak resident memory.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pty.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
  int master = -1;
  pid_t pid = -1;
};

std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    switch (c) {
      case 'e': out += '\x1b'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'x':
        out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
        break;
      default: out += c;
    }
  }
  return out;
}

Child spawn(int cols, int rows, const std::vector<std::string>& argv) {
  int master = *zg::OpenPtyMaster();
  (void)zg::UnlockPty(master);
  int slave = *zg::OpenPtySlave(*zg::PtyNumber(master));
  (void)zg::SetPtySize(master, cols, rows);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.emplace_back("TERM=xterm-256color");
  env.emplace_back("COLORTERM=truecolor");
  auto pid = zg::SpawnOnPty(slave, {argv[0], argv, "", env});
  ::close(slave);
  if (!pid) {
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0].c_str(), pid.error().Message().c_str());
    std::exit(1);
  }
  return {master, *pid};
}

// Reads until `quiet` passes without output, or until the deadline; appends to out and returns
// the time of the last byte. With firstByte set, the first byte may take until the deadline.
Clock::time_point drain(int fd, std::string& out, std::chrono::milliseconds quiet,
                        Clock::time_point deadline, Clock::time_point last, bool firstByte = false) {
  char buf[65536];
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    auto wait = firstByte && out.empty()
                    ? std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()
                    : std::chrono::duration_cast<std::chrono::milliseconds>(quiet).count();
    if (::poll(&p, 1, static_cast<int>(std::max<long>(wait, 0))) <= 0) break;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    last = Clock::now();
  }
  return last;
}

bool waitFor(int fd, const std::string& marker, std::string& out, Clock::time_point deadline) {
  char buf[65536];
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.find(marker) != std::string::npos) return true;
  }
  return false;
}

void stop(Child& c) {
  ::kill(c.pid, SIGTERM);
  std::string rest;
  drain(c.master, rest, std::chrono::milliseconds(50), Clock::now() + std::chrono::seconds(2), Clock::now());
  ::waitpid(c.pid, nullptr, 0);
  ::close(c.master);
}

double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long peakRSSKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// The value below which the fraction q of the values lie (nearest rank).
double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  auto rank = static_cast<std::size_t>(q * static_cast<double>(v.size()) + 0.999999);
  return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// How often a step named `name` runs: "name*" 50 times, "name*N" N times, otherwise once.
int repetitions(const std::string& name) {
  auto star = name.rfind('*');
  if (star == std::string::npos) return 1;
  std::string count = name.substr(star + 1);
  if (count.empty()) return 50;
  return count.find_first_not_of("0123456789") == std::string::npos ? std::stoi(count) : 1;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  int cols = 120, rows = 40, runs = 5;
  double idle = 0;
  std::string marker = "Alt-X";
  std::vector<std::pair<std::string, std::string>> steps;
  std::vector<std::string> program;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      program.assign(argv + i + 1, argv + argc);
      break;
    }
    if (i + 1 >= argc) break;
    std::string v = argv[++i];
    if (a == "--size") std::sscanf(v.c_str(), "%dx%d", &cols, &rows);
    if (a == "--runs") runs = std::stoi(v);
    if (a == "--marker") marker = v;
    if (a == "--idle") idle = std::stod(v);
    if (a == "--step") {
      auto eq = v.find('=');
      steps.emplace_back(v.substr(0, eq), unescape(v.substr(eq + 1)));
    }
  }
  if (program.empty()) {
    std::fprintf(stderr, "usage: frame_probe [options] -- program [args...]\n");
    return 2;
  }

  std::vector<double> startups;
  for (int r = 0; r < runs; ++r) {
    auto t0 = Clock::now();
    Child c = spawn(cols, rows, program);
    std::string out;
    if (!waitFor(c.master, marker, out, t0 + std::chrono::seconds(30))) {
      std::fprintf(stderr, "marker %s never appeared\n", marker.c_str());
      stop(c);
      return 1;
    }
    startups.push_back(ms(Clock::now() - t0));
    stop(c);
  }
  std::printf("start-up to first frame at %dx%d: median %.1f ms over %d runs (min %.1f, max %.1f)\n",
              cols, rows, median(startups), runs, *std::min_element(startups.begin(), startups.end()),
              *std::max_element(startups.begin(), startups.end()));

  if (steps.empty() && idle <= 0) return 0;
  Child c = spawn(cols, rows, program);
  std::string out;
  waitFor(c.master, marker, out, Clock::now() + std::chrono::seconds(30));
  drain(c.master, out, std::chrono::milliseconds(300), Clock::now() + std::chrono::seconds(5), Clock::now());
  std::printf("%-28s %zu bytes\n", "first frame", out.size());
  for (const auto& [name, bytes] : steps) {
    int times = repetitions(name);
    bool repeated = times > 1;
    std::vector<double> latencies, sizes;
    for (int k = 0; k < times; ++k) {
      std::string answer;
      auto sent = Clock::now();
      if (::write(c.master, bytes.data(), bytes.size()) < 0) break;
      auto last = drain(c.master, answer, std::chrono::milliseconds(60), sent + std::chrono::seconds(5), sent,
                        !name.empty() && name.front() != '(');
      if (std::getenv("FRAME_PROBE_DUMP") && k == times - 1) {
        for (unsigned char ch : answer) {
          if (ch < 0x20 || ch == 0x7f) std::printf("\\x%02x", ch); else std::putchar(ch);
        }
        std::putchar('\n');
      }
      latencies.push_back(answer.empty() ? 0 : ms(last - sent));
      sizes.push_back(static_cast<double>(answer.size()));
    }
    if (latencies.empty()) break;
    if (repeated) {
      std::printf("%-28s median %.3f ms, p99 %.3f ms, max %.3f ms to the last byte, median %.0f bytes\n",
                  name.c_str(), median(latencies), percentile(latencies, 0.99),
                  *std::max_element(latencies.begin(), latencies.end()), median(sizes));
    } else {
      std::printf("%-28s %.3f ms to the last byte, %.0f bytes\n", name.c_str(), latencies.front(), sizes.front());
    }
  }
  if (idle > 0) {
    double before = cpuSeconds(c.pid);
    std::string ignored;
    drain(c.master, ignored, std::chrono::milliseconds(static_cast<long>(idle * 1000)),
          Clock::now() + std::chrono::milliseconds(static_cast<long>(idle * 1000)), Clock::now());
    double used = cpuSeconds(c.pid) - before;
    std::printf("CPU used while idle for %.0f s: %.3f s\n", idle, used);
  }
  std::printf("peak resident memory: %.1f MB\n", static_cast<double>(peakRSSKiB(c.pid)) / 1024.0);
  stop(c);
  return 0;
}
