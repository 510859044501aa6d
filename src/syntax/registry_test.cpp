/*
 * Exercises the language table through its public functions: the built-in entries, the choice of a
 * language for a path, replacement of a definition, and colouring with and without a colourer. The
 * table is shared by the whole process and nothing removes entries, so definitions registered by
 * one test remain for those that run after it in the same process. The names added here start with
 * "zz-test" and use extensions of their own, which keeps them out of the way of the built-in ones.
 */
#include "syntax/registry.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "syntax/scan_lines.hpp"

namespace zg::syntax {
namespace {

TEST(RegistryTest, BuiltInLanguages) {
  std::vector<Language> names = Registered();
  EXPECT_TRUE(std::ranges::is_sorted(names));
  for (const char* name : {"bash", "dockerfile", "html", "javascript", "markdown", "toml", "xml", "yaml"}) {
    // Highlight is not given for the built-in languages, so finding it set shows that it was
    // derived from the line colourer.
    const Definition* d = Lookup(name);
    ASSERT_NE(d, nullptr) << name;
    EXPECT_TRUE(d->Highlight) << name;
    EXPECT_TRUE(d->Colourer) << name;
    EXPECT_NE(std::ranges::find(names, name), names.end()) << name;
  }
}

TEST(RegistryTest, LanguageOf) {
  struct Case {
    std::string_view path;
    std::string_view firstLine;
    std::string_view want;
  };
  // The rows also fix the order of the three lookups: "notes.md" stays markdown despite its
  // "#!/bin/sh" line, while "script.txt" reaches that line because neither its extension nor its
  // name is known.
  const Case cases[] = {
      {"notes.MD", "", "markdown"},
      {"/src/archive.tar.toml", "", "toml"},  // only the last extension counts
      {"a.js", "", "javascript"},
      {"page.HTM", "", "html"},
      {"icon.svg", "", "xml"},
      {"ci.yml", "", "yaml"},
      {"run.zsh", "", "bash"},
      {"Dockerfile", "", "dockerfile"},
      {"dockerfile", "", "dockerfile"},
      {"dir/Dockerfile.dev", "", "dockerfile"},
      {"Containerfile.prod", "", "dockerfile"},  // .prod is not registered: the stem decides
      {"x.dockerfile", "", "dockerfile"},
      {"x.Containerfile", "", "dockerfile"},
      {"xDockerfile", "", ""},
      {".Dockerfile", "", "dockerfile"},  // by extension
      {"my.d/script", "#!/bin/sh", "bash"},   // a dot in a folder name is no extension
      {"script", "#!/usr/bin/env bash", "bash"},
      {"script", "#! /bin/zsh -e", "bash"},
      {"script", "#!/usr/bin/ksh\r", "bash"},
      {"script", "#!", ""},
      {"script", "#!/usr/bin/env python3", ""},
      {"script", "# /bin/sh", ""},
      {"script.txt", "#!/bin/sh", "bash"},  // an unknown extension falls through
      {"notes.md", "#!/bin/sh", "markdown"},
      {"README", "", ""},
      {"", "", ""},
      {"dir/", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageOf(c.path, c.firstLine), c.want) << c.path << " " << c.firstLine;
}

// A minimal colourer that marks each non-empty line as one string and passes the carry on
// unchanged, which makes its effect easy to recognise below.
LineState wholeLine(std::u32string_view line, LineState carry, SpanList& spans) {
  if (!line.empty()) spans.push_back({0, static_cast<std::int64_t>(line.size()), ClassString});
  return carry;
}

TEST(RegistryTest, RegisterReplacesAndLaterNamesWinExtensions) {
  Register({"zz-test-b", {".zzt"}, {"ZzFile"}, {"zzsh"}, {}, {}});
  Register({"zz-test-a", {".zzt"}, {"zzfile"}, {}, {}, {}});
  EXPECT_EQ(LanguageOf("x.zzt", ""), "zz-test-b");   // both claim it: the later name in byte order
  EXPECT_EQ(LanguageOf("zzFILE", ""), "zz-test-b");
  EXPECT_EQ(LanguageOf("x", "#!/bin/zzsh"), "zz-test-b");

  // Replacement is total: the new definition lists neither ".zzt" nor "zzsh", so the extension
  // falls to the other language and the interpreter name to none.
  Register({"zz-test-b", {".other"}, {}, {}, {}, {wholeLine, {}}});
  EXPECT_EQ(LanguageOf("x.zzt", ""), "zz-test-a");
  EXPECT_EQ(LanguageOf("x", "#!/bin/zzsh"), "");
  // A definition given only a line colourer is coloured as a whole text through it.
  Colouring colouring = Highlight("zz-test-b", "ab\n");
  // The line feed ends "ab" and leaves an empty second line, for which wholeLine adds no span.
  ASSERT_EQ(colouring.size(), 2U);
  EXPECT_TRUE(std::ranges::equal(colouring[0], std::vector<Span>{{0, 2, ClassString}}));
  EXPECT_TRUE(colouring[1].empty());
}

TEST(RegistryTest, HighlightWithoutColourer) {
  Register({"zz-test-plain", {}, {}, {}, {}, {}});
  // The empty name, an unknown name and a registered language without any colourer must behave
  // alike.
  for (const char* language : {"", "no-such-language", "zz-test-plain"}) {
    EXPECT_EQ(Highlight(language, "").size(), 1U);
    // Three line feeds make four lines; the carriage return adds none.
    auto lines = Highlight(language, "a\r\nb\n\nc");
    ASSERT_EQ(lines.size(), 4U);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i].empty());
  }
}

TEST(RegistryTest, HighlightCountsLinesAsTheLineFeedsPlusOne) {
  // Covers whatever is registered at this point, including definitions left by earlier tests, so
  // every colourer has to keep the line count.
  for (const Language& language : Registered()) {
    EXPECT_EQ(Highlight(language, "").size(), 1U) << language;
    EXPECT_EQ(Highlight(language, "a\n").size(), 2U) << language;
    // Two line feeds give three lines, since a carriage return alone does not end a line.
    EXPECT_EQ(Highlight(language, "\n\r\n\r").size(), 3U) << language;
  }
}

}  // namespace
}  // namespace zg::syntax
