/*
 * Drives the registry over real files in a temporary folder: names that meet in one document, the
 * order of events, and text read or written whether or not a file is open. Heard turns each event
 * into a short line, so a test checks kinds, order and names in one comparison.
 */
#include "workspace/documents.hpp"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/test_support.hpp"

namespace zg::workspace {
namespace {

using zg::testing::TempDir;

std::vector<std::string> record(Documents& docs) { return {}; }

// Its listener captures this, so a Heard must stay where it was built for as long as docs
// announces. It may go before docs does, since the destructor of Documents announces nothing.
struct Heard {
  std::vector<std::string> events;
  explicit Heard(Documents& docs) {
    docs.Subscribe([this](const Event& e) {
      // Indexed by EventKind: the order must follow that enum, Opened first and ProjectFileChanged
      // last.
      static const char* names[] = {"opened", "changed", "saved", "renamed", "closed", "project"};
      std::string line = names[static_cast<int>(e.Kind)];
      if (e.Doc && !e.Doc->Untitled()) line += " " + BaseName(e.Doc->Path());
      events.push_back(line);
    });
  }
};

TEST(Documents, EveryNameOfAFileMeetsOneDocument) {
  TempDir dir;
  dir.Write("src/main.golo", "x\n");
  std::filesystem::create_symlink(dir.Join("src"), dir.Join("link"));
  Documents docs;
  auto a = docs.Open(dir.Join("src/main.golo"));
  ASSERT_TRUE(a);
  // One name goes through a linked folder, the other through dot segments; both must resolve to
  // the path the first Open stored.
  for (std::string other : {dir.Join("link/main.golo"), dir.Join("src/../src/./main.golo")}) {
    auto b = docs.Open(other);
    ASSERT_TRUE(b) << other;
    EXPECT_EQ(b->get(), a->get()) << other;
    EXPECT_EQ(docs.Find(other), *a) << other;
  }
  EXPECT_EQ((*a)->Path(), CanonicalPath(dir.Join("src/main.golo")));
  EXPECT_EQ(docs.All().size(), 1u);
}

TEST(Documents, OpenedWithTheFirstWindowClosedWithTheLastAndChangesAnnouncedOncePerTurn) {
  TempDir dir;
  dir.Write("a.golo", "hello");
  Documents docs;
  Heard heard(docs);
  auto doc = *docs.Open(dir.Join("a.golo"));
  docs.Attach(doc);
  docs.Attach(doc);  // a second window
  // Two edits and two announcements give a single changed line: the first AnnounceChanges clears
  // the mark.
  doc->Buffer().InsertRune('1');
  doc->Buffer().InsertRune('2');
  docs.AnnounceChanges();
  docs.AnnounceChanges();  // nothing new
  // Views go from 2 to 1 here, so the document stays; the next Detach reaches 0 and closes it.
  docs.Detach(doc);
  EXPECT_NE(docs.Find(dir.Join("a.golo")), nullptr);
  docs.Detach(doc);
  EXPECT_EQ(docs.Find(dir.Join("a.golo")), nullptr);
  EXPECT_EQ(heard.events, (std::vector<std::string>{"opened a.golo", "changed a.golo", "closed a.golo"}));
}

TEST(Documents, ASaveUnderANewNameMovesTheIdentityAndAnnouncesPendingChangesFirst) {
  TempDir dir;
  Documents docs;
  Heard heard(docs);
  auto doc = docs.Adopt(buffer::Buffer());
  EXPECT_TRUE(doc->Untitled());
  docs.Attach(doc);
  doc->Buffer().Insert("text");
  ASSERT_TRUE(doc->Buffer().SaveAs(dir.Join("new.golo")));
  docs.Saved(doc, "", true);
  EXPECT_EQ(docs.Find(dir.Join("new.golo")), doc);
  // The first two lines have no name because Saved announces pending changes before it sets the
  // new path.
  EXPECT_EQ(heard.events, (std::vector<std::string>{"opened", "changed", "renamed new.golo", "saved new.golo"}));
}

TEST(Documents, WritesLandInTheOpenDocumentThroughLinksAndOnDiskOtherwise) {
  TempDir dir;
  dir.Write("real.golo", "old");
  dir.Write("closed.golo", "old");
  ::chmod(dir.Join("closed.golo").c_str(), 0600);
  std::filesystem::create_symlink(dir.Join("real.golo"), dir.Join("alias.golo"));
  Documents docs;
  auto doc = *docs.Open(dir.Join("real.golo"));
  docs.Attach(doc);
  ASSERT_TRUE(docs.WriteText(dir.Join("alias.golo"), "new"));
  EXPECT_EQ(doc->Buffer().Text(), "new");
  EXPECT_TRUE(doc->Modified());
  EXPECT_EQ(dir.Read("real.golo"), "old");  // the user's to save
  // A single Undo bringing back the old text shows that WriteText made one change.
  ASSERT_TRUE(doc->Buffer().Undo());
  EXPECT_EQ(doc->Buffer().Text(), "old");

  ASSERT_TRUE(docs.WriteText(dir.Join("closed.golo"), "new"));
  EXPECT_EQ(dir.Read("closed.golo"), "new");
  struct stat st {};
  ::stat(dir.Join("closed.golo").c_str(), &st);
  // The mode was set to 0600 before the write, so the atomic write must carry it over.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  doc->Buffer().SetText("unsaved");
  EXPECT_EQ(*docs.ReadText(dir.Join("alias.golo")), "unsaved");
  EXPECT_EQ(*docs.ReadText(dir.Join("closed.golo")), "new");
}

}  // namespace
}  // namespace zg::workspace
