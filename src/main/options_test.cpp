/*
 * Checks the command line from raw arguments to exit status. The first half feeds argument lists
 * to Parse and compares the outcome, then checks the order of the usage text. The second half
 * calls Main with temporary files in place of the standard streams, using arguments that return
 * before a terminal is opened, and asks ProjectRoot for its starting directory.
 */
#include "main/options.hpp"

#include <gtest/gtest.h>

#include "main/startup.hpp"

namespace zg::cli {
namespace {

TEST(Options, OneOrTwoDashesValuesAndFiles) {
  // The flag -no-lsp takes no value from the next argument, so a.golo is left to start the file
  // list.
  auto p = Parse({"--theme=cobalt", "-no-lsp", "a.golo", "-theme", "x"});
  ASSERT_EQ(p.kind, ParseOutcome::Run);
  EXPECT_EQ(p.opts.theme, "cobalt");
  EXPECT_TRUE(p.opts.noLSP);
  // Parsing stops at the first file name: what follows is files too.
  EXPECT_EQ(p.opts.files, (std::vector<std::string>{"a.golo", "-theme", "x"}));

  // The "--" is dropped, and the -version behind it becomes a file name instead of setting the
  // flag.
  p = Parse({"-theme", "darcula", "--", "-version"});
  EXPECT_EQ(p.opts.theme, "darcula");
  EXPECT_FALSE(p.opts.version);
  EXPECT_EQ(p.opts.files, (std::vector<std::string>{"-version"}));

  p = Parse({"-version", "-list-themes"});
  EXPECT_TRUE(p.opts.version && p.opts.listThemes);
  EXPECT_EQ(Parse({"-"}).opts.files, (std::vector<std::string>{"-"}));
}

TEST(Options, HelpAndBadOptions) {
  EXPECT_EQ(Parse({"-h"}).kind, ParseOutcome::Help);
  EXPECT_EQ(Parse({"--help"}).kind, ParseOutcome::Help);
  EXPECT_EQ(Parse({"-nope"}).kind, ParseOutcome::Bad);
  EXPECT_EQ(Parse({"-theme"}).kind, ParseOutcome::Bad);  // missing value
  std::string usage = Usage("zarvo-golo");
  std::vector<std::size_t> at;
  for (const char* name : {"-list-themes", "-load-config", "-no-lsp", "-theme", "-version"}) {
    // The two leading spaces tie the match to the start of an option's entry.
    at.push_back(usage.find(std::string("  ") + name));
    EXPECT_NE(at.back(), std::string::npos) << name;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << "options are listed alphabetically";
}

}  // namespace
}  // namespace zg::cli

namespace zg::startup {
namespace {

TEST(Startup, VersionWinsAndBadOptionsExitTwo) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(Main({"-version", "-list-themes"}, out, err), 0);
  // The stream was just written, so it must be repositioned before it can be read.
  std::rewind(out);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  EXPECT_EQ(std::string(line).rfind("Zarvo Golo ", 0), 0u);
  EXPECT_EQ(std::fgets(line, sizeof line, out), nullptr) << "only the version line";
  EXPECT_EQ(Main({"-bogus"}, out, err), 2);
  std::fclose(out);
  std::fclose(err);
}

TEST(Startup, ProjectRootIsTheFirstFilesDirectory) {
  profile::Profile p;
  // The second file has no say in the result.
  EXPECT_EQ(ProjectRoot(p, {"/tmp/x/a.golo", "/y/b.golo"}), "/tmp/x");
  EXPECT_FALSE(ProjectRoot(p, {}).empty());
}

}  // namespace
}  // namespace zg::startup
