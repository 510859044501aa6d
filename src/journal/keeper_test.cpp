/*
 * Runs a Keeper over real documents and a real Writer in a temporary directory, then reads the
 * journal files back from disk and compares what they replay to with the buffer's text. A test
 * opens a document, edits its buffer and calls turn(), which passes the changes to the writer and
 * waits for it. Edits made after the last turn() are not in the file yet, so a journal is decoded
 * only after one.
 */
#include "journal/keeper.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <random>

#include "platform/test_support.hpp"

namespace zg::journal {
namespace {

using zg::testing::TempDir;

class KeeperTest : public ::testing::Test {
 protected:
  KeeperTest() {
    Writer::Callbacks callbacks;
    // Runs on the writer's thread, so the ids go through mu_ to reach the test's thread.
    callbacks.OnTextWanted = [this](JournalId id) {
      std::lock_guard lock(mu_);
      wanted_.push_back(id);
    };
    writer_ = std::make_unique<Writer>(tmp_.Join("journals"), callbacks);
    keeper_ = std::make_unique<Keeper>(docs_, *writer_, tmp_.Path());
  }

  std::shared_ptr<workspace::Document> open(const std::string& name, const std::string& text) {
    tmp_.Write(name, text);
    auto doc = docs_.Open(tmp_.Join(name));
    EXPECT_TRUE(doc);
    docs_.Attach(*doc);
    return *doc;
  }
  // The end of a loop turn, and the writer done with what it was given.
  void turn() {
    // The announcement makes the keeper hand over its pending changes; flushing first would wait
    // for a queue that does not hold them yet.
    docs_.AnnounceChanges();
    writer_->Flush();
  }
  std::string journalOf(const workspace::Document& doc) { return keeper_->FileOf(doc); }
  Contents contentsOf(const workspace::Document& doc) {
    auto c = Decode(ReadFile(journalOf(doc)).value_or(""));
    // A failed expectation does not stop the test, so an empty Contents is returned for the caller
    // to go on with.
    EXPECT_TRUE(c) << "no journal of " << doc.Path();
    return c.value_or(Contents{});
  }
  std::string keptText(const workspace::Document& doc) { return Replay(contentsOf(doc)); }

  // The order of the members matters: they are destroyed from last to first. The keeper goes
  // first, while the documents and the writer it refers to still exist, and the writer joins its
  // thread before mu_ and wanted_, which its callback uses, are gone.
  TempDir tmp_{"keeper"};
  workspace::Documents docs_;
  std::mutex mu_;
  std::vector<JournalId> wanted_;
  std::unique_ptr<Writer> writer_;
  std::unique_ptr<Keeper> keeper_;
};

TEST_F(KeeperTest, AnUnmodifiedDocumentHasNoJournalAndTheFirstChangeStartsOneFromTheFile) {
  auto doc = open("a.golo", "let a = 1\n");
  turn();
  EXPECT_EQ(journalOf(*doc), "");
  // Column 9 is the end of "let a = 1", so the insert gives "let a = 10". The keeper hears of it
  // before it is made: the base stays the file's text and the 0 comes from a frame.
  doc->Buffer().SetCursor({0, 9});
  doc->Buffer().Insert("0");
  turn();
  Contents c = contentsOf(*doc);
  EXPECT_EQ(c.Header.Path, doc->Path());
  EXPECT_EQ(c.Header.Project, tmp_.Path());
  EXPECT_EQ(c.Header.Stamp, StampOf(doc->Path()));
  EXPECT_EQ(c.Base, "let a = 1\n");
  EXPECT_EQ(Replay(c), "let a = 10\n");
}

// Whatever the user does, the journal keeps the text as it is: typing, deleting, pasting
// over lines, undo and redo, a rewrite that changes the line ends, across many turns.
TEST_F(KeeperTest, TheJournalKeepsTheTextThroughEveryKindOfChange) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    // The \xfe byte is not valid UTF-8 and has to come back from the journal unaltered.
    auto doc = open("f" + std::to_string(seed) + ".golo", "alpha\nbeta\n\xfe gamma\n");
    buffer::Buffer& b = doc->Buffer();
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto anywhere = [&] {
      int line = pick(b.LineCount());
      // The + 1 lets the position fall after the last character of the line too.
      return buffer::Position{line, pick(b.LineLen(line) + 1)};
    };
    for (int step = 0; step < 200; ++step) {
      switch (pick(9)) {
        case 0: b.SetCursor(anywhere()); b.InsertRune(U"xé\t"[pick(3)]); break;
        case 1: b.SetCursor(anywhere()); b.Backspace(); break;
        case 2: b.SetCursor(anywhere()); b.Delete(); break;
        // Both positions are drawn independently, so the range can be empty or run backwards.
        case 3: b.ReplaceRange(anywhere(), anywhere(), "pasted\nover\n"); break;
        case 4: b.Undo(); break;
        case 5: b.Redo(); break;
        case 6: b.SetText(pick(2) ? "one\r\ntwo\r\n" : "no line end"); break;
        case 7: b.SetCursor(anywhere()); b.InsertNewlineAndIndent(); break;
        // Ends a turn without waiting for the writer, so the changes are spread over several
        // frames.
        case 8: docs_.AnnounceChanges(); break;
      }
    }
    turn();
    // A document that ends up unmodified may have no journal to compare with.
    if (doc->Modified()) {
      ASSERT_EQ(keptText(*doc), b.Text()) << "seed " << seed;
    }
  }
}

TEST_F(KeeperTest, SavingClosingAndReloadingEndTheJournal) {
  auto saved = open("saved.golo", "a\n");
  auto closed = open("closed.golo", "b\n");
  auto reloaded = open("reloaded.golo", "c\n");
  for (const auto& d : {saved, closed, reloaded}) d->Buffer().Insert("x");
  turn();
  // Taken while the journals are open: FileOf gives an empty string once they have ended.
  std::vector<std::string> files = {journalOf(*saved), journalOf(*closed), journalOf(*reloaded)};
  for (const auto& f : files) ASSERT_TRUE(Exists(f)) << f;

  ASSERT_TRUE(saved->Buffer().SaveAs(saved->Buffer().Path()));
  // Announced after the buffer is written, so the keeper stamps the new file and, finding the text
  // unmodified, begins no further journal.
  docs_.Saved(saved, saved->Buffer().Path(), false);
  docs_.Detach(closed);
  // A revert: the changes undone on disk's terms, the file read again.
  reloaded->Buffer().Undo();
  tmp_.Write("reloaded.golo", "c, changed outside\n");
  ASSERT_TRUE(reloaded->Buffer().SaveAs(reloaded->Buffer().Path() + ".other"));  // clears modified
  // Back to the first path, so that Reload reads the text written from outside and not the copy
  // just saved.
  reloaded->Buffer().SetPath(tmp_.Join("reloaded.golo"));
  ASSERT_TRUE(reloaded->Buffer().Reload());
  turn();
  for (const auto& f : files) EXPECT_FALSE(Exists(f)) << f;

  // After the save, the next change starts from the file as saved.
  saved->Buffer().Insert("y");
  turn();
  // The base is the saved "xa\n", and the y goes in after the x, where the cursor was left.
  EXPECT_EQ(contentsOf(*saved).Base, "xa\n");
  EXPECT_EQ(keptText(*saved), "xya\n");
}

TEST_F(KeeperTest, UntitledAndAlreadyModifiedTextsStartFromTheirText) {
  auto untitled = docs_.Adopt(buffer::Buffer());
  docs_.Attach(untitled);
  untitled->Buffer().Insert("new text");
  buffer::Buffer made;
  made.SetText("made by a tool\n");
  // Modified before it is attached, so its journal begins as soon as the keeper tracks it, with
  // the whole text as its base and no change needed.
  auto adopted = docs_.Adopt(std::move(made));
  docs_.Attach(adopted);
  turn();
  Contents u = contentsOf(*untitled);
  EXPECT_EQ(u.Header.Path, "");
  EXPECT_EQ(u.Base, "");
  EXPECT_EQ(Replay(u), "new text");
  EXPECT_EQ(keptText(*adopted), "made by a tool\n");
}

TEST_F(KeeperTest, AFileChangedBeforeTheWriterReadItIsKeptFromTheText) {
  auto doc = open("moving.golo", "first\n");
  // The stamp was taken when the document was opened, so it no longer fits the file when the
  // writer comes to copy it, and the writer asks for the text.
  tmp_.Write("moving.golo", "changed meanwhile\n");
  doc->Buffer().Insert("1 ");
  turn();
  std::vector<JournalId> wanted;
  {
    std::lock_guard lock(mu_);
    wanted.swap(wanted_);
  }
  ASSERT_EQ(wanted.size(), 1u);
  doc->Buffer().Insert("2 ");  // made before the answer: part of the text handed over
  // WantText drops the pending "2 " because the text it sends, "1 2 first\n", already has it;
  // replayed as well, it would appear twice. Only "3 " follows as a change.
  keeper_->WantText(wanted[0]);
  doc->Buffer().Insert("3 ");
  turn();
  EXPECT_EQ(keptText(*doc), "1 2 3 first\n");
}

TEST_F(KeeperTest, ADocumentRenamedWithUnsavedChangesIsKeptUnderItsNewName) {
  auto doc = open("old.golo", "text\n");
  doc->Buffer().Insert("more ");
  turn();
  std::string before = journalOf(*doc);
  ASSERT_EQ(::rename(tmp_.Join("old.golo").c_str(), tmp_.Join("new.golo").c_str()), 0);
  doc->Buffer().SetPath(tmp_.Join("new.golo"));
  // Saved arrives with the text still modified: the keeper ends the old journal and begins another
  // from the buffer's text, under the path the buffer has by now.
  docs_.Saved(doc, tmp_.Join("old.golo"), false);
  turn();
  EXPECT_FALSE(Exists(before));
  Contents c = contentsOf(*doc);
  EXPECT_EQ(c.Header.Path, CanonicalPath(tmp_.Join("new.golo")));
  EXPECT_EQ(Replay(c), "more text\n");
}

}  // namespace
}  // namespace zg::journal
