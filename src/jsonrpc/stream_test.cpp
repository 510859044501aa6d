#include "jsonrpc/stream.hpp"

#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/test_support.hpp"

namespace zg::jsonrpc {
namespace {

struct Ends {
  std::shared_ptr<PipeStream> stream;  // reads from `toUs`, writes to `fromUs`
  UniqueFd peerWrite;                  // the peer's end of what we read
  UniqueFd peerRead;                   // the peer's end of what we write
};

Ends makeEnds() {
  auto toUs = MakePipe();
  auto fromUs = MakePipe();
  EXPECT_TRUE(toUs && fromUs);
  auto stream = PipeStream::New(std::move(toUs->Read), std::move(fromUs->Write));
  EXPECT_TRUE(stream);
  return Ends{*stream, std::move(toUs->Write), std::move(fromUs->Read)};
}

TEST(PipeStream, CarriesBytesAndSeesTheEnd) {
  Ends e = makeEnds();
  ASSERT_TRUE(e.stream->Write("ping"));
  char buf[16];
  ASSERT_EQ(::read(e.peerRead.Get(), buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "ping");

  ASSERT_EQ(::write(e.peerWrite.Get(), "pong", 4), 4);
  auto n = e.stream->Read(buf, sizeof buf);
  ASSERT_TRUE(n);
  EXPECT_EQ(std::string(buf, *n), "pong");
  e.peerWrite = UniqueFd();
  n = e.stream->Read(buf, sizeof buf);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 0u);
}

TEST(PipeStream, WritingToAGonePeerIsAnErrorNotASignal) {
  Ends e = makeEnds();
  e.peerRead = UniqueFd();
  auto written = e.stream->Write("anyone?");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().Message(), "write: broken pipe");
}

// A peer that neither writes nor reads must not hold a reader or a writer for ever: Close
// wakes both, and only then gives the descriptors back.
TEST(PipeStream, CloseWakesBlockedReaderAndWriter) {
  Ends e = makeEnds();
  Result<std::size_t> readResult = 0;
  Result<void> writeResult;
  std::atomic<pid_t> reading{0}, writing{0};
  std::jthread reader([&] {
    reading = zg::testing::ThreadID();
    char buf[8];
    readResult = e.stream->Read(buf, sizeof buf);
  });
  std::jthread writer([&] {
    writing = zg::testing::ThreadID();
    writeResult = e.stream->Write(std::string(4 << 20, 'x'));
  });
  ASSERT_TRUE(zg::testing::WaitUntil([&] { return zg::testing::Blocked(reading) && zg::testing::Blocked(writing); }));
  ASSERT_TRUE(e.stream->Close());
  reader.join();
  writer.join();
  ASSERT_FALSE(readResult);
  EXPECT_TRUE(Is(readResult.error(), ErrStreamClosed));
  ASSERT_FALSE(writeResult);
  EXPECT_TRUE(Is(writeResult.error(), ErrStreamClosed));

  // Both of our descriptors are closed: the peer sees the end of what we wrote (after the
  // part that fitted in the pipe) and a broken pipe on what it writes.
  char buf[65536];
  while (::read(e.peerRead.Get(), buf, sizeof buf) > 0) {
  }
  EXPECT_EQ(::read(e.peerRead.Get(), buf, sizeof buf), 0);
  EXPECT_LT(::write(e.peerWrite.Get(), "x", 1), 0);
  EXPECT_TRUE(e.stream->Close());  // a second Close does nothing
  EXPECT_TRUE(Is(e.stream->Write("late").error(), ErrStreamClosed));
}

}  // namespace
}  // namespace zg::jsonrpc
