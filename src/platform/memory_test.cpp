#include "platform/memory.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace zg {
namespace {

// The value of a "Name:   123 kB" line of a /proc file, in bytes, or 0.
std::uint64_t procBytes(const std::string& file, const std::string& name) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name, 0) == 0) return std::stoull(line.substr(name.size())) * 1024;
  }
  return 0;
}

TEST(AvailableMemory, IsWhatTheSystemAndTheAddressSpaceLimitLeave) {
  const std::uint64_t available = AvailableMemory();
  EXPECT_GT(available, 0u);
  EXPECT_LE(available, procBytes("/proc/meminfo", "MemTotal:"));

  // With an address-space limit 64 MB above what the process maps, no more than 64 MB is left.
  constexpr std::uint64_t room = 64 << 20;
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = procBytes("/proc/self/status", "VmSize:") + room;
    if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    const std::uint64_t left = AvailableMemory();
    _exit(left <= room && left > room / 2 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace zg
