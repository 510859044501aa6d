// The server's edits as the workspace's: versions checked before anything is taken, file
// operations kept in order, and the preview's lines.
#include "app/server_edits.hpp"

#include <gtest/gtest.h>

#include "lsp/uri.hpp"
#include "platform/test_support.hpp"

namespace zg::app {
namespace {

// Both ends lie on one line and the end is exclusive: edit(0, 0, 1, "x") replaces the first
// character.
lsp::TextEdit edit(int line, int from, int to, std::string text) { return {{{line, from}, {line, to}}, std::move(text)}; }

// The versioned edit stands last on purpose: two changes are already converted when its check
// fails, and the caller must still get nothing but the error.
TEST(ServerEdits, AVersionThatFailsTheCheckRefusesTheWholeEdit) {
  lsp::WorkspaceEdit e;
  e.Changes.push_back(lsp::DocumentEdit{"file:///p/a.golo", std::nullopt, {edit(0, 0, 1, "x")}});
  e.Changes.push_back(lsp::RenameFile{"file:///p/a.golo", "file:///p/b.golo", false, true});
  e.Changes.push_back(lsp::DocumentEdit{"file:///p/c.golo", 7, {edit(1, 2, 3, "y")}});
  std::vector<std::string> checked;
  auto stale = FromServer(e, [&](const std::string& path, int version) -> Result<void> {
    checked.push_back(path + "@" + std::to_string(version));
    return Fail(Error("c.golo has changed"));
  });
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().Message(), "c.golo has changed");
  EXPECT_EQ(checked, std::vector<std::string>{"/p/c.golo@7"});  // only versioned edits are checked

  // The same edit with a check that passes: all three changes come through, the rename still
  // between the text edits.
  auto fine = FromServer(e, [](const std::string&, int) -> Result<void> { return {}; });
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->Units, workspace::Columns::UTF16);
  ASSERT_EQ(fine->Changes.size(), 3u);
  const auto& rename = std::get<workspace::RenameFile>(fine->Changes[1]);
  EXPECT_EQ(rename.From, "/p/a.golo");
  EXPECT_EQ(rename.To, "/p/b.golo");
  EXPECT_TRUE(rename.IgnoreIfExists);
  const auto& c = std::get<workspace::FileEdit>(fine->Changes[2]);
  EXPECT_EQ(c.Path, "/p/c.golo");
  EXPECT_EQ(c.Edits[0].Range, (buffer::Range{{1, 2}, {1, 3}}));
  // One edit in each document; the rename adds nothing to the count.
  EXPECT_EQ(EditCount(*fine), 2);
}

TEST(ServerEdits, PreviewShowsEachChangedLineAsItIsAndWillBe) {
  zg::testing::TempDir tmp("preview");
  // On the third line the emoji takes two UTF-16 units but one rune, so "y" is unit 4 and rune 3.
  // Taking the column for a rune index would replace the space after it.
  tmp.Write("a.golo", "func area(width)\n  return width * width\n\tx😀y = 1\nlast\n");
  std::string a = tmp.Join("a.golo");
  // Nothing is opened here, so the old text has to come from the file just written.
  workspace::Documents docs;
  workspace::WorkspaceEdit e{{}, workspace::Columns::UTF16};
  // "breadth" is two characters longer than "width". Were the edit at column 9 applied first, the
  // second word would move from 17 to 19 and the edit at 17 would miss it. The last edit's text
  // has two lines, of which the preview shows "first" and an ellipsis.
  e.Changes.push_back(workspace::FileEdit{a,
                                          {
                                              {{{0, 10}, {0, 15}}, "breadth"},
                                              // two edits of one line make one preview line
                                              {{{1, 9}, {1, 14}}, "breadth"},
                                              {{{1, 17}, {1, 22}}, "breadth"},
                                              // UTF-16 columns past an emoji
                                              {{{2, 4}, {2, 5}}, "z"},
                                              // an edit that runs onto the next line
                                              {{{3, 0}, {4, 0}}, "first\nsecond"},
                                          }});
  // Neither new.golo nor old.golo is in the directory: file operations are previewed from their
  // paths alone, in their place in the list.
  e.Changes.push_back(workspace::CreateFile{tmp.Join("new.golo")});
  e.Changes.push_back(workspace::RenameFile{a, tmp.Join("b.golo")});
  e.Changes.push_back(workspace::DeleteFile{tmp.Join("old.golo")});
  EXPECT_EQ(PreviewLines(e, docs), (std::vector<std::string>{
                                       "a.golo:1  func area(width) → func area(breadth)",
                                       "a.golo:2  return width * width → return breadth * breadth",
                                       "a.golo:3  x😀y = 1 → x😀z = 1",
                                       "a.golo:4  last → first …",
                                       "Create new.golo",
                                       "Rename a.golo → b.golo",
                                       "Delete old.golo",
                                   }));
}

}  // namespace
}  // namespace zg::app
