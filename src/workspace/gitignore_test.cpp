/*
 * Checks GlobMatch and the rules GitIgnore parses against tables of inputs and expected answers.
 */
#include "workspace/gitignore.hpp"

#include <gtest/gtest.h>

namespace zg::workspace {
namespace {

TEST(Glob, Patterns) {
  // No b anywhere: a matcher that tried every split between the stars would take far too long to
  // fail.
  const std::string manyA(200, 'a');
  struct Case {
    const char* pattern;
    const char* text;
    bool want;
  } cases[] = {
      {"*.o", "a.o", true},         {"*.o", "dir/a.o", false},      {"a?c", "abc", true},
      {"a?c", "a/c", false},        {"[a-c]x", "bx", true},         {"[!a-c]x", "bx", false},
      {"**/x", "x", true},          {"**/x", "a/b/x", true},        {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},  {"a/**", "a/x/y", true},        {"a/**", "a", false},
      {"\\*", "*", true},           {"\\*", "a", false},            {"[x", "[x", true},
      {"*a*a*a*a*a*b", manyA.c_str(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(GlobMatch(c.pattern, c.text), c.want) << c.pattern << " " << c.text;
}

TEST(GitIgnore, RulesAsGitReadsThem) {
  // The last matching rule decides, so "!keep.log" has to follow "*.log". "build/" loses its slash
  // before anchoring is judged, so it matches x/build too. In the last rule the backslash keeps
  // the trailing space from being trimmed.
  GitIgnore rules("# comment\n\n*.log\n!keep.log\nbuild/\n/top.txt\ndocs/*.tmp\nspace\\ \n");
  struct Case {
    const char* path;
    bool isDir;
    GitIgnore::Verdict want;
  } cases[] = {
      {"a.log", false, GitIgnore::Verdict::Ignored},   {"x/a.log", false, GitIgnore::Verdict::Ignored},
      {"keep.log", false, GitIgnore::Verdict::Included}, {"build", true, GitIgnore::Verdict::Ignored},
      {"build", false, GitIgnore::Verdict::None},      {"x/build", true, GitIgnore::Verdict::Ignored},
      {"top.txt", false, GitIgnore::Verdict::Ignored}, {"x/top.txt", false, GitIgnore::Verdict::None},
      {"docs/a.tmp", false, GitIgnore::Verdict::Ignored}, {"x/docs/a.tmp", false, GitIgnore::Verdict::None},
      {"space ", false, GitIgnore::Verdict::Ignored},  {"main.golo", false, GitIgnore::Verdict::None},
  };
  for (const auto& c : cases) EXPECT_EQ(rules.Match(c.path, c.isDir), c.want) << c.path;
}

}  // namespace
}  // namespace zg::workspace
