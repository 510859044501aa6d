#include "journal/format.hpp"

#include <gtest/gtest.h>

namespace zg::journal {
namespace {

// A journal of three batches over a base with CR LF line ends and a byte that is not UTF-8,
// and the text after each batch.
struct Sample {
  std::string bytes;
  std::vector<std::size_t> ends;  // where each part (start, then each frame) ends
  std::vector<std::string> texts; // the text after the start and after each frame
};

Sample sample() {
  Sample s;
  Header h{"/p/a.golo", "/p", {true, 12, 34, 56, 78, 90}, 1000, 42};
  s.bytes = EncodeStart(h, "one\r\ntw\xffo\r\n") + "one\r\ntw\xffo\r\n";
  s.ends.push_back(s.bytes.size());
  s.texts.push_back("one\r\ntw\xffo\r\n");
  const std::vector<Frame> frames = {
      {2000, {{{0, 3}, {0, 3}, "!"}}, {true, true}},
      {3000, {{{1, 0}, {1, 4}, "x\ny"}, {{0, 0}, {0, 1}, ""}}, {true, true}},
      {4000, {}, {false, false}},
  };
  s.texts.push_back("one!\r\ntw\xffo\r\n");
  s.texts.push_back("ne!\r\nx\r\ny\r\n");
  s.texts.push_back("ne!\nx\ny");
  for (const auto& f : frames) {
    s.bytes += EncodeFrame(f);
    s.ends.push_back(s.bytes.size());
  }
  return s;
}

TEST(JournalFormat, ReadsBackHeaderAndChanges) {
  Sample s = sample();
  auto c = Decode(s.bytes);
  ASSERT_TRUE(c) << c.error().Message();
  EXPECT_EQ(c->Header.Path, "/p/a.golo");
  EXPECT_EQ(c->Header.Project, "/p");
  EXPECT_EQ(c->Header.Stamp, (FileStamp{true, 12, 34, 56, 78, 90}));
  EXPECT_EQ(c->Header.Started, 1000);
  EXPECT_EQ(c->Header.Pid, 42);
  EXPECT_EQ(c->Base, s.texts[0]);
  ASSERT_EQ(c->Frames.size(), 3u);
  EXPECT_EQ(LastWritten(*c), 4000);
  EXPECT_EQ(Replay(*c), s.texts.back());
  EXPECT_EQ(c->Torn, 0u);
}

// Cut anywhere, as a kill or a power cut may leave it: the journal reads as it was after the
// last frame written whole, never as a mixture.
TEST(JournalFormat, ATornTailReadsAsThePreviousState) {
  Sample s = sample();
  for (std::size_t cut = s.ends[0]; cut <= s.bytes.size(); ++cut) {
    auto c = Decode(std::string_view(s.bytes).substr(0, cut));
    ASSERT_TRUE(c) << "cut at " << cut;
    std::size_t whole = 0;
    while (whole + 1 < s.ends.size() && s.ends[whole + 1] <= cut) ++whole;
    EXPECT_EQ(c->Frames.size(), whole) << "cut at " << cut;
    EXPECT_EQ(Replay(*c), s.texts[whole]) << "cut at " << cut;
    EXPECT_EQ(c->Whole, s.ends[whole]);
    EXPECT_EQ(c->Torn, cut - s.ends[whole]);
  }
}

TEST(JournalFormat, ADamagedFrameEndsTheJournalThere) {
  Sample s = sample();
  std::string bytes = s.bytes;
  bytes[s.ends[1] + 10] ^= 0x20;  // inside the second frame
  auto c = Decode(bytes);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Frames.size(), 1u);
  EXPECT_EQ(Replay(*c), s.texts[1]);
  EXPECT_EQ(c->Torn, bytes.size() - s.ends[1]);
}

TEST(JournalFormat, RefusesWhatIsNoJournal) {
  Sample s = sample();
  std::string damaged = s.bytes;
  damaged[Magic.size() + 12] ^= 1;
  for (const std::string& bytes : {std::string(), std::string("hello"), s.bytes.substr(0, s.ends[0] - 1), damaged}) {
    EXPECT_FALSE(Decode(bytes)) << bytes.size() << " bytes";
  }
}

}  // namespace
}  // namespace zg::journal
