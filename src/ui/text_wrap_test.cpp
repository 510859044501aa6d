/*
 * Pins down wrapping, path shortening and cell measuring by comparing fixed inputs with exact
 * results. The wrapping and shortening tests loop over tables of cases, using EXPECT_EQ so that
 * one failing row does not hide the rows after it. Widths count display cells, not bytes: "…"
 * takes one cell but three bytes in UTF-8.
 */
#include "ui/text_wrap.hpp"

#include <gtest/gtest.h>

namespace zg::ui {
namespace {

using Lines = std::vector<std::string>;

// The labelled paths turn on the cells left beside the label, which must be at least 8. At width
// 20, "Server: " leaves 12, so the path is shortened in place; at width 10, "Root: " leaves 4, so
// the path moves to its own line.
TEST(TextWrap, WrapsAtBlanksAndLosesNothingButLongPaths) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    Lines want;
  } cases[] = {
      {"fits", "no space left", 20, {"no space left"}},
      {"a word that ends exactly at the edge stays",
       "buffer: save f.txt: write .f.txt.nip2wzpu: no space left on device", 42,
       {"buffer: save f.txt: write .f.txt.nip2wzpu:", "no space left on device"}},
      {"blanks at a break are dropped, inner ones kept", "Your own:    x  yy   zzz", 11,
       {"Your own:", "x  yy   zzz"}},
      {"line ends, a carriage return and empty lines", "one\r\n\ntwo three\n", 5,
       {"one", "", "two", "three", ""}},
      {"an indent carries over to the lines it wraps onto", "  stopped: the agent ended it", 12,
       {"  stopped:", "  the agent", "  ended it"}},
      {"an indent of half the width or more is dropped", "      a bb c", 12, {"a bb c"}},
      {"a word no line holds goes on over lines", "id: 0123456789abcdef end", 6,
       {"id:", "012345", "6789ab", "cdef", "end"}},
      {"a path no line holds is shown from the left",
       "open /home/user/projects/deep/dir/file.golo: is a directory", 21,
       {"open", "…/deep/dir/file.golo:", "is a directory"}},
      {"a tilde is a character like any other", "~/a ~/b", 6, {"~/a", "~/b"}},
      {"a blank line stays empty", "   ", 10, {""}},
      {"a label stays with its value", "Server: /usr/local/bin/golo", 30, {"Server: /usr/local/bin/golo"}},
      {"a path too wide keeps its label and shows its end", "Server: /usr/local/bin/golo", 20,
       {"Server: …/bin/golo"}},
      {"any other value wraps after its label", "Problem: undeclared name: helper", 16,
       {"Problem:", "undeclared name:", "helper"}},
      {"no room for the path beside its label", "Root: /home/user/project", 10, {"Root:", "…/project"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapText(c.text, c.width), c.want) << c.name;
}

// One cell goes to "…". At width 20 the 19-cell tail "/deep/dir/file.golo" just fits; at 19 only
// 18 cells remain, so the cut moves on to the next "/".
TEST(TextWrap, ShortensPathsFromTheLeft) {
  struct Case {
    std::string path;
    int width;
    std::string want;
  } cases[] = {
      {"/p/deep/dir/file.golo", 21, "/p/deep/dir/file.golo"},
      {"/home/user/projects/deep/dir/file.golo", 20, "…/deep/dir/file.golo"},
      {"/home/user/projects/deep/dir/file.golo", 19, "…/dir/file.golo"},
      // A name longer than the room keeps its end.
      {"/a/averyveryverylongname.golo", 10, "…name.golo"},
      {"/home/user/dir/", 8, "…/dir/"},
      // A trailing "/" alone would say nothing.
      {"/home/user/dir/", 3, "…r/"},
      {"/home/user/dir/", 1, "…"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortenPath(c.path, c.width), c.want) << c.path << " in " << c.width;
  }
}

TEST(TextWrap, MeasuresWordsAndLines) {
  TextExtent e = MeasureText("a bb\n  cccc d\n~~~");
  EXPECT_EQ(e.widestWord, 4);
  EXPECT_EQ(e.widestLine, 8);
  // Blanks inside the unit count too: 5 for "Root:", 3 blanks and 4 for "/a/b" make 12.
  EXPECT_EQ(MeasureText("Root:   /a/b c\nx: y").widestWord, 12) << "a label and its value are one word";
}

TEST(TextWrap, TextCellsStopAtTheLimit) {
  EXPECT_EQ(TextCells("abc", 10), 3);
  // Each of these characters is two cells wide.
  EXPECT_EQ(TextCells("日本", 10), 4);
  // Decoding stops after 50 characters, so the megabyte is never scanned.
  EXPECT_EQ(TextCells(std::string(1 << 20, 'x'), 50), 50);
}

}  // namespace
}  // namespace zg::ui
