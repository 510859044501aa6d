/*
 * Drives a Writer against a temporary folder and checks what it leaves on disk: file modes,
 * decoded journals, and which files exist. Begin, Append, Restart, Remove and Write hand work to
 * the writer, and the tests call Flush before they look at its outcome. Journal contents are
 * checked by replaying the appended frames over the base text. The later tests cover journals left
 * behind by another writer, plain state files, and a folder that cannot be made.
 */
#include "journal/writer.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <mutex>

#include "journal/store.hpp"
#include "platform/test_support.hpp"

namespace zg::journal {
namespace {

using zg::testing::TempDir;

// Only the permission bits are kept, so the result compares directly with 0700 or 0600. A failed
// stat gives -1, which no mode equals.
int modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

Contents read(const std::string& file) {
  // A file that cannot be read is decoded as empty text. A failed decode is recorded against the
  // file's name, and the caller goes on with empty Contents.
  auto c = Decode(ReadFile(file).value_or(""));
  EXPECT_TRUE(c) << file;
  return c.value_or(Contents{});
}

Header header(std::string path) { return Header{std::move(path), "/project", {}, 1, 2}; }

Frame typed(int col, std::string text, LineEnds ends = {}) {
  return Frame{5, {{{0, col}, {0, col}, std::move(text)}}, ends};
}

// The callbacks hold references, so the mutex and both vectors must be declared before the Writer
// to outlive it.
Writer::Callbacks reportingTo(std::mutex& mu, std::vector<JournalId>& wanted, std::vector<std::string>& errors) {
  Writer::Callbacks c;
  c.OnTextWanted = [&](JournalId id) {
    std::lock_guard lock(mu);
    wanted.push_back(id);
  };
  c.OnError = [&](const std::string& e) {
    std::lock_guard lock(mu);
    errors.push_back(e);
  };
  return c;
}

class WriterTest : public ::testing::Test {
 protected:
  std::string dir() const { return tmp_.Join("state/journals"); }
  TempDir tmp_{"journal"};
};

TEST_F(WriterTest, KeepsAJournalPrivatelyAndRemovesItAtTheEnd) {
  Writer w(dir(), {});
  JournalId id = w.Begin(header(""), std::string("ab"));
  w.Append(id, typed(2, "c"));
  w.Append(id, typed(3, "d"));
  w.Flush();
  std::string file = w.FileOf(id);
  EXPECT_EQ(DirName(file), dir());
  EXPECT_EQ(Replay(read(file)), "abcd");
  EXPECT_EQ(modeOf(dir()), 0700);
  EXPECT_EQ(modeOf(file), 0600);
  w.End(id);
  w.Flush();
  EXPECT_FALSE(Exists(file));
}

TEST_F(WriterTest, ABaseFromAFileIsReadOnlyWhileTheFileIsAsStamped) {
  // Larger than the pieces it is copied in.
  std::string large;
  // Numbered lines make every stretch of the text different, so a piece lost, repeated or out of
  // order would show in the comparison.
  for (int i = 0; large.size() < 2'500'000; ++i) large += "line " + std::to_string(i) + "\n";
  tmp_.Write("a.golo", large);
  std::string path = tmp_.Join("a.golo");
  std::mutex mu;
  std::vector<JournalId> wanted;
  std::vector<std::string> errors;
  Writer w(dir(), reportingTo(mu, wanted, errors));
  JournalId same = w.Begin(header(path), FileBase{path, StampOf(path)});
  FileStamp stale = StampOf(path);
  // One byte off is enough for the stamp not to match, though the file itself is unchanged.
  stale.size += 1;
  JournalId changed = w.Begin(header(path), FileBase{path, stale});
  w.Append(changed, typed(0, "lost "));  // dropped: it applies to a text the writer does not have
  // What a journal replaces goes only once the journal holds its text.
  tmp_.Write("replaced.journal", "");
  w.Remove(tmp_.Join("replaced.journal"));
  w.Flush();
  EXPECT_EQ(read(w.FileOf(same)).Base, large);
  EXPECT_FALSE(Exists(w.FileOf(changed)));
  EXPECT_TRUE(Exists(tmp_.Join("replaced.journal")));
  {
    // Scoped so that the mutex is free again before the next Flush; a callback might need it.
    std::lock_guard lock(mu);
    EXPECT_EQ(wanted, std::vector<JournalId>{changed});
  }
  // Supplies the missing base. The frame after it gives "kept the text\n", and the absence of
  // "lost " shows that the earlier frame was not held back and applied late.
  w.Restart(changed, "the text\n");
  w.Append(changed, typed(0, "kept ", {false, true}));
  w.Flush();
  EXPECT_EQ(Replay(read(w.FileOf(changed))), "kept the text\n");
  EXPECT_FALSE(Exists(tmp_.Join("replaced.journal")));
}

TEST_F(WriterTest, AJournalThatOutgrowsItsBaseStartsOverFromItsText) {
  Writer w(dir(), {});
  JournalId id = w.Begin(header(""), std::string());
  std::string expected;
  std::string chunk(4096, 'x');
  // Runs until the chunks together exceed compactAfter: were it 10000, i would take 0, 1 and 2,
  // giving 12288 bytes. The text has no line break, so its size is also the column of the next
  // insertion.
  for (int i = 0; static_cast<std::size_t>(i) * chunk.size() <= compactAfter; ++i) {
    w.Append(id, typed(static_cast<int>(expected.size()), chunk));
    expected += chunk;
  }
  w.Append(id, typed(static_cast<int>(expected.size()), "end"));
  expected += "end";
  w.Flush();
  Contents c = read(w.FileOf(id));
  EXPECT_LT(c.Frames.size(), 10u);
  EXPECT_EQ(Replay(c), expected);
}

// Two editors on one file: neither finds the other's journal while it runs; once one ends
// without giving up its journal, the other finds it, and only one claim holds at a time.
TEST_F(WriterTest, ALiveJournalIsNeverFoundAndALeftOneIsClaimedOnce) {
  std::string path = tmp_.Join("shared.golo");
  // Held by pointer so that the test can destroy this writer midway.
  auto other = std::make_unique<Writer>(dir(), Writer::Callbacks{});
  JournalId theirs = other->Begin(header(path), std::string("theirs"));
  other->Flush();
  Writer mine(dir(), {});
  JournalId own = mine.Begin(header(path), std::string("mine"));
  mine.Flush();
  EXPECT_TRUE(FindOrphansOf(dir(), path).empty());

  // Asked for now, because the writer that knows the path is about to go.
  std::string left = other->FileOf(theirs);
  other.reset();  // gone without ending its journal, as a killed editor goes
  auto found = FindOrphansOf(dir(), path);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Claim.Path(), left);
  EXPECT_EQ(found[0].Text, "theirs");
  // found still holds the claim here, which is what keeps the journal out of both searches.
  EXPECT_TRUE(FindOrphansOf(dir(), path).empty()) << "claimed twice";
  EXPECT_TRUE(FindOrphans(dir(), [](const Header&) { return true; }).empty());

  // The claim moves into the writer along with the removal, so found[0].Claim must not be used
  // afterwards.
  mine.Remove(left, std::move(found[0].Claim));
  mine.Flush();
  EXPECT_FALSE(Exists(left));
  EXPECT_TRUE(Exists(mine.FileOf(own)));
}

TEST_F(WriterTest, StateFilesAreReplacedWholeAndPrivately) {
  std::string file = tmp_.Join("state/projects/p/recent.json");
  Writer w(dir(), {});
  w.Write(file, "one");
  w.Write(file, "two");
  w.Flush();
  EXPECT_EQ(ReadFile(file).value_or(""), "two");
  EXPECT_EQ(modeOf(file), 0600);
  EXPECT_EQ(modeOf(DirName(file)), 0700);
}

TEST_F(WriterTest, AFailedWriteIsSaidOnce) {
  // A plain file named "state" makes it impossible to create state/journals beneath it.
  tmp_.Write("state", "a file where the folder should be");
  std::mutex mu;
  std::vector<JournalId> wanted;
  std::vector<std::string> errors;
  Writer w(dir(), reportingTo(mu, wanted, errors));
  JournalId a = w.Begin(header(""), std::string("a"));
  w.Append(a, typed(1, "b"));
  // A second journal meets the same obstacle, yet the error count must stay at one.
  w.Begin(header(""), std::string("c"));
  w.Flush();
  // Declared after the writer, so it is released before the writer is destroyed.
  std::lock_guard lock(mu);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Cannot keep unsaved changes in " + dir()), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace zg::journal
