/*
 * Compares PromptBlocks with whole expected block lists and CutLines with a table of ranges. The
 * helpers text, link and embedded build the expected blocks, while files and reader imitate a
 * project in which one file can be read and the others cannot. The comparisons thus cover block
 * order, the choice between embedding and linking, and the exact text left between mentions.
 */
#include "acp/prompt.hpp"

#include <gtest/gtest.h>

namespace zg::acp {
namespace {

ContentBlock text(const std::string& t) {
  ContentBlock b;
  b.Type = "text";
  b.Text = t;
  return b;
}

ContentBlock link(const std::string& name, const std::string& path, const std::string& mime) {
  ContentBlock b;
  b.Type = "resource_link";
  // Nothing is escaped here, so callers pass the path as it should appear in the URI, with a space
  // as %20.
  b.URI = "file://" + path;
  b.Name = name;
  b.MimeType = mime;
  return b;
}

ContentBlock embedded(const std::string& path, const std::string& mime, const std::string& contents) {
  ContentBlock b;
  b.Type = "resource";
  b.Resource = EmbeddedResource{"file://" + path, mime, contents};
  return b;
}

// "notes" is a prefix of "notes more.md", so that the choice of the longer name can be tested.
const std::vector<Mention> files = {
    {"main.golo", "/p/main.golo"},
    {"notes", "/p/notes"},
    {"notes more.md", "/p/notes more.md"},
};

// Records the paths it is asked for when given a vector, which is held by pointer and must outlive
// the returned function.
ReadFunc reader(std::vector<std::string>* asked = nullptr) {
  return [asked](const std::string& path) -> Result<std::string> {
    if (asked) asked->push_back(path);
    if (path == "/p/main.golo") return std::string("unsaved text");
    return Fail(Error("open " + path + ": no such file"));
  };
}

TEST(PromptBlocks, MentionsBecomeResourcesBetweenTexts) {
  std::vector<std::string> asked;
  EXPECT_EQ(PromptBlocks("look at @main.golo please", {}, files, true, reader(&asked)),
            (std::vector<ContentBlock>{text("look at "), embedded("/p/main.golo", "text/x-golo", "unsaved text"),
                                       text(" please")}));
  // One mention causes one read, by full path and not by name.
  EXPECT_EQ(asked, std::vector<std::string>{"/p/main.golo"});
  // Without embedding, without a reader, or when reading fails, the file is linked.
  EXPECT_EQ(PromptBlocks("@main.golo", {}, files, false, reader()),
            (std::vector<ContentBlock>{link("main.golo", "/p/main.golo", "text/x-golo")}));
  EXPECT_EQ(PromptBlocks("@main.golo", {}, files, true, nullptr),
            (std::vector<ContentBlock>{link("main.golo", "/p/main.golo", "text/x-golo")}));
  // Reading /p/notes fails, so it is linked although embedding is on; the tab ends the mention and
  // stays in the next text.
  EXPECT_EQ(PromptBlocks("see @notes\tnow", {}, files, true, reader()),
            (std::vector<ContentBlock>{text("see "), link("notes", "/p/notes", "text/plain"), text("\tnow")}));
}

TEST(PromptBlocks, TheLongestMentionWinsAndAMentionMustEndTheWord) {
  // Both names are followed by a space here, so length decides.
  EXPECT_EQ(PromptBlocks("@notes more.md x", {}, files, false, nullptr),
            (std::vector<ContentBlock>{link("notes more.md", "/p/notes%20more.md", "text/markdown"), text(" x")}));
  // Followed by a letter or a point, it is plain text.
  EXPECT_EQ(PromptBlocks("@main.golos and @main.golo.", {}, files, false, nullptr),
            (std::vector<ContentBlock>{text("@main.golos and @main.golo.")}));
  // The first '@' is followed by another '@', matches no name and stays in the text before the
  // mention.
  EXPECT_EQ(PromptBlocks("a@@notes\n", {}, files, false, nullptr),
            (std::vector<ContentBlock>{text("a@"), link("notes", "/p/notes", "text/plain"), text("\n")}));
  EXPECT_EQ(PromptBlocks("@notes", {}, {{"notes", "/a"}, {"notes", "/b"}}, false, nullptr),
            (std::vector<ContentBlock>{link("notes", "/a", "text/plain")}));
  EXPECT_EQ(PromptBlocks("plain", {}, {}, false, nullptr), (std::vector<ContentBlock>{text("plain")}));
}

TEST(PromptBlocks, PasteTokensAreExpandedInTextsOnly) {
  std::vector<Paste> pastes = {{"[Pasted #1]", "first\nline"}, {"[Pasted #2]", "second"}};
  // The first token stands in two text blocks, one on each side of the mention, and both are
  // expanded.
  EXPECT_EQ(PromptBlocks("[Pasted #1] and [Pasted #2] @main.golo [Pasted #1]", pastes, files, true, reader()),
            (std::vector<ContentBlock>{text("first\nline and second "),
                                       embedded("/p/main.golo", "text/x-golo", "unsaved text"), text(" first\nline")}));
}

TEST(CutLines, LineAndLimit) {
  // The "\r\n" survives when neither line nor limit is given, and becomes "\n" otherwise.
  const std::string four = "one\r\ntwo\nthree\nfour\n";
  struct Case {
    std::optional<std::int64_t> line, limit;
    std::string want;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, four},
      {2, 2, "two\nthree\n"},
      {10, std::nullopt, ""},
      {0, 1, "one\n"},
      {-3, std::nullopt, "one\ntwo\nthree\nfour\n"},
      {3, -1, "three\nfour\n"},
      {std::nullopt, 0, ""},
      {4, 100, "four\n"},
  };
  for (const Case& c : cases) {
    // In a failure message -99 stands for nullopt.
    EXPECT_EQ(CutLines(four, c.line, c.limit), c.want) << c.line.value_or(-99) << " " << c.limit.value_or(-99);
  }
  // The last line gains a newline that the text did not have.
  EXPECT_EQ(CutLines("a\nb", 2, std::nullopt), "b\n");
  // An empty text has no lines, so not even a newline comes out.
  EXPECT_EQ(CutLines("", 1, 5), "");
}

}  // namespace
}  // namespace zg::acp
