/*
 * Runs whole searches over real files in temporary folders and compares what the workers found
 * with exact places. searchAll starts a FileSearch, polls Take until it reports Done, and gathers
 * the batches. Workers finish files in no fixed order, so places and files are sorted before a
 * test looks at them. The cancelling test drives FileSearch directly, since it must act while the
 * search may still be running.
 */
#include "search/file_search.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "platform/test_support.hpp"

namespace zg::search {
namespace {

using zg::testing::TempDir;
using zg::testing::WaitUntil;

// Runs a search to its end and gives "relative:line:col" for every listed hit, sorted.
struct Outcome {
  std::vector<std::string> places;
  std::vector<FileHits> files;
  // The counts in Progress run from the search's start, so the last one taken holds the totals.
  Progress last;
};

Outcome searchAll(const std::string& root, FileQuery q, std::unordered_map<std::string, Unsaved> unsaved = {}) {
  Outcome out;
  // With no ready callback nothing wakes the test, so it has to poll.
  FileSearch s(root, std::move(q), std::move(unsaved), {});
  EXPECT_TRUE(WaitUntil([&] {
    Progress p = s.Take();
    for (auto& f : p.Files) out.files.push_back(std::move(f));
    out.last = p;
    // Workers publish their files before they count themselves out, and Take reads both under one
    // lock, so the batch that says Done is also the last with files.
    return p.Done;
  }));
  for (const auto& f : out.files) {
    // Hits count lines and columns from 0; places show them from 1.
    for (const auto& h : f.Hits) out.places.push_back(f.Relative + ":" + std::to_string(h.Line + 1) + ":" + std::to_string(h.Col + 1));
  }
  std::sort(out.places.begin(), out.places.end());
  std::sort(out.files.begin(), out.files.end(), WalkOrder);
  return out;
}

FileQuery find(std::string text, std::string files = "") { return {{std::move(text), true}, std::move(files), {}}; }

TEST(FileSearch, SearchesTheProjectsTextFilesOnly) {
  TempDir dir("search");
  dir.Write("a.golo", "let x = 1\nlet y = x\n");
  dir.Write("sub/b.md", "no\n  x marks\n");
  dir.Write(".gitignore", "ignored/\n");
  dir.Write("ignored/c.golo", "x\n");
  dir.Write(".git/config", "x\n");
  // The length is given because a string built from the literal alone would end at the NUL that
  // marks the file as binary.
  dir.Write("bin.dat", std::string("x\0x", 3));
  ASSERT_EQ(::symlink((dir.Path() + "/a.golo").c_str(), (dir.Path() + "/link.golo").c_str()), 0);
  // Nothing ever writes to this FIFO, so a worker opening it in blocking mode would hang and the
  // search would never be done.
  ASSERT_EQ(::mkfifo((dir.Path() + "/fifo").c_str(), 0600), 0);
  auto out = searchAll(dir.Path(), find("x"));
  EXPECT_EQ(out.places, (std::vector<std::string>{"a.golo:1:5", "a.golo:2:9", "sub/b.md:2:3"}));
  EXPECT_EQ(out.last.Matches, 3u);
  ASSERT_EQ(out.files.size(), 2u);
  EXPECT_EQ(out.files[0].Previews[out.files[0].Hits[1].Preview], "let y = x");
  EXPECT_TRUE(out.files[0].Stamp.exists);

  // The blank after ";" is trimmed, and a glob without "/" is held against the file name alone, so
  // "*.md" reaches into sub.
  auto md = searchAll(dir.Path(), find("x", "*.md; *.txt"));
  EXPECT_EQ(md.places, (std::vector<std::string>{"sub/b.md:2:3"}));
  auto bySlash = searchAll(dir.Path(), find("x", "sub/*"));
  EXPECT_EQ(bySlash.places, (std::vector<std::string>{"sub/b.md:2:3"}));
}

TEST(FileSearch, SearchesUnsavedTextInsteadOfTheFile) {
  TempDir dir("search");
  dir.Write("a.golo", "old x\n");
  // Unsaved texts are looked up by the path the walk builds from the canonical root, so the key
  // has to be canonical too.
  std::string path = CanonicalPath(dir.Join("a.golo"));
  auto out = searchAll(dir.Path(), find("x"), {{path, {"new\n\nnew x", 7}}});
  EXPECT_EQ(out.places, (std::vector<std::string>{"a.golo:3:5"}));
  ASSERT_EQ(out.files.size(), 1u);
  EXPECT_EQ(out.files[0].Version, 7u);
}

TEST(FileSearch, LinesCountAcrossBlocksAndLongLinesShowAroundTheMatch) {
  TempDir dir("search");
  // Lines of 100 bytes past several blocks, a match on every 10,000th; then a 3 MB line.
  std::string big;
  for (int i = 0; i < 50000; ++i) big += (i % 10000 == 9999 ? std::string("needle") : std::string("hay___")) + std::string(93, '.') + "\n";
  dir.Write("big.txt", big);
  std::string longLine = std::string(3 << 20, 'a') + "needle" + std::string(1000, 'b');
  dir.Write("long.txt", "first\n" + longLine);
  auto out = searchAll(dir.Path(), find("needle"));
  // 3 << 20 is 3145728 bytes of "a", which puts the needle at column 3145729 counted from 1.
  EXPECT_EQ(out.places, (std::vector<std::string>{"big.txt:10000:1", "big.txt:20000:1", "big.txt:30000:1",
                                                  "big.txt:40000:1", "big.txt:50000:1", "long.txt:2:3145729"}));
  const FileHits& l = out.files[1];
  const std::string& preview = l.Previews[l.Hits[0].Preview];
  // The cut keeps 80 bytes before the match and 160 after it: 80 + 6 + 160 = 246.
  EXPECT_LT(preview.size(), 1000u);
  EXPECT_EQ(preview.substr(l.Hits[0].From, l.Hits[0].To - l.Hits[0].From), "needle");
}

TEST(FileSearch, ReplacingGivesEachMatchItsReplacement) {
  TempDir dir("search");
  dir.Write("a.txt", "k1=v1 k2=v2\n");
  FileQuery q{{"(\\w+)=(\\w+)", true, false, true}, "", std::string("\\2=\\1")};
  auto out = searchAll(dir.Path(), q);
  ASSERT_EQ(out.files.size(), 1u);
  ASSERT_EQ(out.files[0].Hits.size(), 2u);
  EXPECT_EQ(out.files[0].Hits[0].Replacement, "v1=k1");
  EXPECT_EQ(out.files[0].Hits[1].Replacement, "v2=k2");
  EXPECT_EQ(out.files[0].Hits[1].EndCol, 11);
}

TEST(FileSearch, AnchorsMatchEveryLineOnceAndNotPastTheLast) {
  TempDir dir("search");
  dir.Write("a.txt", "one\ntwo\n");
  dir.Write("b.txt", "no end");
  dir.Write("empty.txt", "");
  FileQuery q{{"^", true, false, true}, "", {}};
  auto out = searchAll(dir.Path(), q);
  // The position after a.txt's final line break starts no line, and empty.txt has none at all, so
  // neither gives a match.
  EXPECT_EQ(out.places, (std::vector<std::string>{"a.txt:1:1", "a.txt:2:1", "b.txt:1:1"}));
}

TEST(FileSearch, CancelStopsTheWorkersAndSaysDone) {
  TempDir dir("search");
  for (int i = 0; i < 2000; ++i) dir.Write("f" + std::to_string(i) + ".txt", "x\n");
  // Atomic because ready runs on the workers, and declared before the search so that it outlives
  // them: the search's destructor joins its threads.
  std::atomic<int> wakes{0};
  FileSearch s(dir.Path(), find("x"), {}, [&] { ++wakes; });
  s.Cancel();
  Progress p;
  ASSERT_TRUE(WaitUntil([&] {
    Progress next = s.Take();
    p.Matches = next.Matches;
    p.Done = next.Done;
    return p.Done;
  }));
  // How far the workers got before the cancel is open, so only the upper bound of one match a file
  // is certain.
  EXPECT_LE(p.Matches, 2000u);
  EXPECT_GE(wakes.load(), 1);
}

TEST(FileSearch, ListsTheFirstMatchesAndCountsTheRest) {
  TempDir dir("search");
  std::string many;
  // 200000 / 1000 + 5 gives 205 lines of 1000 matches: 205000 are counted and the first 200000
  // listed.
  for (std::size_t i = 0; i < maxListed / 1000 + 5; ++i) many += std::string(1000, 'x') + "\n";
  dir.Write("many.txt", many);
  FileQuery q{{"x", true}, "", {}};
  auto out = searchAll(dir.Path(), q);
  std::size_t listed = 0;
  for (const auto& f : out.files) listed += f.Hits.size();
  EXPECT_EQ(listed, maxListed);
  EXPECT_EQ(out.last.Matches, (maxListed / 1000 + 5) * 1000);
}

}  // namespace
}  // namespace zg::search
