/*
 * Runs a tracer over an in-memory stream with a fixed clock and compares the trace file's text,
 * byte for byte, before and after closing. Also covers appending to an existing file, the mode of
 * a new one, and the cases where the caller gets its own stream back.
 */
#include "acp/tracer.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>

#include "acp/test_support.hpp"
#include "platform/test_support.hpp"

namespace zg::acp {
namespace {

class Traced : public ::testing::Test {
 protected:
  // The trace prints local time, so the zone is pinned for the expected hours to hold on any
  // machine.
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  zg::testing::TempDir tmp_{"acp-trace"};
  std::string path_ = tmp_.Join("trace.log");
  // 2024-05-06 07:08:09.012 UTC
  static std::chrono::system_clock::time_point at() {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(1714979289012));
  }
};

TEST_F(Traced, EachMessageIsOneLineWithItsTimeAndDirection) {
  auto inner = std::make_shared<testing::BytesStream>("{\"id\":1,\"result\":{}}\n{\"method\":\"x\"}\npartial", 5);
  auto stream = Tracer::WrapTo(inner, path_, at);
  ASSERT_NE(stream, inner);
  ASSERT_TRUE(stream->Write("{\"id\":1,"));
  ASSERT_TRUE(stream->Write("\"method\":\"initialize\"}\n{\"method\":"));
  char buf[64];
  for (;;) {
    auto n = stream->Read(buf, sizeof buf);
    ASSERT_TRUE(n);
    if (*n == 0) break;
  }
  // The writes reached the wrapped stream untouched.
  EXPECT_EQ(inner->writes, (std::vector<std::string>{"{\"id\":1,", "\"method\":\"initialize\"}\n{\"method\":"}));
  // The writes come first because they ran before the read loop. The unfinished tail of each
  // direction is still held back at this point.
  std::string whole =
      "07:08:09.012 -> {\"id\":1,\"method\":\"initialize\"}\n"
      "07:08:09.012 <- {\"id\":1,\"result\":{}}\n"
      "07:08:09.012 <- {\"method\":\"x\"}\n";
  EXPECT_EQ(tmp_.Read("trace.log"), whole);
  // Closing writes what is left of each direction, the agent's first.
  ASSERT_TRUE(stream->Close());
  EXPECT_EQ(tmp_.Read("trace.log"), whole + "07:08:09.012 <- partial\n07:08:09.012 -> {\"method\":\n");

  // The mask can only be read by setting it, so it is set to 0 and put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st{};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // A mask of 022 leaves 0644, one of 077 leaves 0600.
  EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask);
}

TEST_F(Traced, AppendsAndStaysOutOfTheWayWhenTheFileCannotBeOpened) {
  tmp_.Write("trace.log", "earlier\n");
  auto inner = std::make_shared<testing::BytesStream>("");
  auto stream = Tracer::WrapTo(inner, path_, at);
  ASSERT_TRUE(stream->Write("x\n"));
  EXPECT_EQ(tmp_.Read("trace.log"), "earlier\n07:08:09.012 -> x\n");

  // Opening creates a missing file but not its missing directories, so this open fails.
  auto untraced = Tracer::WrapTo(inner, tmp_.Join("missing/dir/trace.log"), at);
  EXPECT_EQ(untraced, inner);

  ::unsetenv(TraceEnvVar);
  EXPECT_EQ(Tracer::Wrap(inner), inner);
  ::setenv(TraceEnvVar, path_.c_str(), 1);
  EXPECT_NE(Tracer::Wrap(inner), inner);
  ::unsetenv(TraceEnvVar);
}

}  // namespace
}  // namespace zg::acp
