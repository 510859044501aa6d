/*
 * Runs workspace edits against real files in a temporary folder and a Documents registry, then
 * compares what the buffers hold with what the disk holds. The tests build a list of changes and
 * hand it to Apply, which checks the whole list before it touches anything. An edit of an open
 * document shows up in its buffer, and an edit of a closed file shows up on disk. The order of the
 * list matters, since later changes name files that earlier ones created, edited or renamed.
 */
#include "workspace/workspace_edit.hpp"

#include <gtest/gtest.h>

#include "platform/test_support.hpp"
#include "workspace/documents.hpp"

namespace zg::workspace {
namespace {

using zg::testing::TempDir;

// An edit within one line: lines and columns count from 0 and the end column is exclusive, so from
// equal to to inserts without removing anything.
TextEdit at(int line, int from, int to, std::string text) { return {{{line, from}, {line, to}}, std::move(text)}; }

TEST(WorkspaceEdit, OpenDocumentsTakeTheirEditsAsOneUndoStepAndOtherFilesChangeOnDisk) {
  TempDir dir;
  dir.Write("open.golo", "let a = a + a\n");
  dir.Write("closed.golo", "use a\r\nuse a\r\n");
  Documents docs;
  auto doc = *docs.Open(dir.Join("open.golo"));
  docs.Attach(doc);
  WorkspaceEdit edit;
  // The columns come as 4, 12, 8 on purpose: the edits are sorted from the end (12, 8, 4), so a
  // replacement never shifts one still to be made.
  edit.Changes.push_back(FileEdit{dir.Join("open.golo"), {at(0, 4, 5, "b"), at(0, 12, 13, "b"), at(0, 8, 9, "b")}});
  edit.Changes.push_back(FileEdit{dir.Join("closed.golo"), {at(0, 4, 5, "b"), at(1, 4, 5, "b")}});
  auto applied = Apply(docs, edit);
  ASSERT_TRUE(applied) << applied.error().Message();
  EXPECT_EQ(applied->Files, 2);
  EXPECT_EQ(applied->Edits, 5);
  EXPECT_EQ(doc->Buffer().Line(0), "let b = b + b");
  // The open document is left unsaved, so the disk keeps the old text.
  EXPECT_EQ(dir.Read("open.golo"), "let a = a + a\n");
  EXPECT_EQ(dir.Read("closed.golo"), "use b\r\nuse b\r\n");  // line ends kept
  ASSERT_TRUE(doc->Buffer().Undo());
  EXPECT_EQ(doc->Buffer().Line(0), "let a = a + a");
  // One undo took back all three replacements, so nothing is left to undo.
  EXPECT_FALSE(doc->Buffer().Undo());
}

// Files changed on disk are written several at once; a file operation after their edits still
// finds them written.
TEST(WorkspaceEdit, ManyFilesOnDiskAreAllWrittenBeforeTheOperationsAfterThem) {
  TempDir dir;
  WorkspaceEdit edit;
  for (int i = 0; i < 30; ++i) {
    std::string name = "f" + std::to_string(i) + ".golo";
    dir.Write(name, "call old(" + std::to_string(i) + ")\n");
    edit.Changes.push_back(FileEdit{dir.Join(name), {at(0, 5, 8, "new")}});
  }
  // With 30 files and at most 8 writers, a writer takes every eighth file; the rename has to wait
  // for all of them, or the old text would move.
  edit.Changes.push_back(RenameFile{dir.Join("f0.golo"), dir.Join("moved.golo")});
  Documents docs;
  auto applied = Apply(docs, edit);
  ASSERT_TRUE(applied) << applied.error().Message();
  EXPECT_EQ(applied->Files, 30);
  EXPECT_EQ(dir.Read("moved.golo"), "call new(0)\n");
  EXPECT_FALSE(Exists(dir.Join("f0.golo")));
  for (int i = 1; i < 30; ++i) EXPECT_EQ(dir.Read("f" + std::to_string(i) + ".golo"), "call new(" + std::to_string(i) + ")\n");
}

TEST(WorkspaceEdit, ARefusedEditChangesNothing) {
  TempDir dir;
  dir.Write("one.golo", "abcdef");
  dir.Write("two.golo", "abcdef");
  Documents docs;
  // In the first three cases a valid edit of one.golo comes before the bad change, so an unchanged
  // one.golo proves that checking ends before writing starts. The overlap is columns 1-3 against
  // 2-4: the first ends at 3, past the other's start at 2.
  struct Case {
    const char* name;
    std::vector<Change> changes;
  } cases[] = {
      {"overlapping edits", {FileEdit{dir.Join("one.golo"), {at(0, 0, 1, "x")}},
                             FileEdit{dir.Join("two.golo"), {at(0, 1, 3, "x"), at(0, 2, 4, "y")}}}},
      {"a missing file", {FileEdit{dir.Join("one.golo"), {at(0, 0, 1, "x")}},
                          FileEdit{dir.Join("gone.golo"), {at(0, 0, 0, "x")}}}},
      {"creating over a file", {FileEdit{dir.Join("one.golo"), {at(0, 0, 1, "x")}}, CreateFile{dir.Join("two.golo")}}},
      {"renaming a missing file", {RenameFile{dir.Join("gone.golo"), dir.Join("new.golo")}}},
  };
  for (const auto& c : cases) {
    auto applied = Apply(docs, {c.changes});
    EXPECT_FALSE(applied) << c.name;
    EXPECT_EQ(dir.Read("one.golo"), "abcdef") << c.name;
    EXPECT_EQ(dir.Read("two.golo"), "abcdef") << c.name;
  }
}

TEST(WorkspaceEdit, FileOperationsAndUTF16Columns) {
  TempDir dir;
  dir.Write("old.golo", "😀 a\n");
  dir.Write("gone.golo", "x");
  Documents docs;
  auto doc = *docs.Open(dir.Join("old.golo"));
  docs.Attach(doc);
  WorkspaceEdit edit;
  edit.Units = Columns::UTF16;
  // The emoji is one rune but two UTF-16 units, so units 3-4 become runes 2-3, the letter a. Both
  // text edits name paths that do not exist yet when checking starts.
  edit.Changes = {CreateFile{dir.Join("new.golo")}, FileEdit{dir.Join("new.golo"), {at(0, 0, 0, "made")}},
                  RenameFile{dir.Join("old.golo"), dir.Join("renamed.golo")},
                  FileEdit{dir.Join("renamed.golo"), {at(0, 3, 4, "b")}},  // after the emoji's two units
                  DeleteFile{dir.Join("gone.golo")}};
  auto applied = Apply(docs, edit);
  ASSERT_TRUE(applied) << applied.error().Message();
  EXPECT_EQ(dir.Read("new.golo"), "made");
  EXPECT_FALSE(Exists(dir.Join("old.golo")));
  EXPECT_FALSE(Exists(dir.Join("gone.golo")));
  // The rename keeps the same Document object and gives its buffer the new path.
  EXPECT_EQ(docs.Find(dir.Join("renamed.golo")), doc);
  EXPECT_EQ(doc->Buffer().Line(0), "😀 b");
}

}  // namespace
}  // namespace zg::workspace
