/*
 * Runs the snippet functions against real files in a temporary directory. The fixture directs the
 * user lookup to one subdirectory and uses another as the project, so a test writes one or both
 * TOML files, calls Load or Create, and compares the merged list, the groups, the error text or
 * the file produced. Tests that need no user directory override the environment variables for the
 * rest of their scope.
 */
#include "snippets/snippets.hpp"

#include <stdlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "platform/test_support.hpp"

namespace zg::snippets {
namespace {

using ::testing::StartsWith;
using zg::testing::ScopedEnv;

// Declaration order matters here: project_ and snippetDir_ are initialised from tmp_, so tmp_ has
// to stay above them.
class SnippetsTest : public ::testing::Test {
 protected:
  SnippetsTest() {
    profile_.Slug = "zarvo-golo";
    // Two %s placeholders take the default group and the user path in that order. The bare "% 2"
    // checks that filling the template leaves other percent signs alone.
    profile_.Templates.Snippets = "# no group: %s; x % 2 stays\n# yours: %s\n";
  }
  void writeUser(std::string_view text) { tmp_.Write("user/snippets.toml", text); }
  void writeProject(std::string_view text) { tmp_.Write("project/.zarvo-golo/snippets.toml", text); }
  std::string projectPath() const { return tmp_.Join("project/.zarvo-golo/snippets.toml"); }

  zg::testing::TempDir tmp_{"snippets"};
  std::string project_ = tmp_.Join("project");
  ScopedEnv snippetDir_{"ZARVO_GOLO_SNIPPET_DIR", tmp_.Join("user").c_str()};
  profile::Profile profile_;
};

// Flattens each snippet to "group/name=body", so one comparison covers order and content. An empty
// group leaves a leading slash, as in "/sign=project sign".
std::vector<std::string> names(const std::vector<Snippet>& snippets) {
  std::vector<std::string> out;
  for (const Snippet& s : snippets) out.push_back(s.Group + "/" + s.Name + "=" + s.Body);
  return out;
}

TEST_F(SnippetsTest, WhereTheFilesAre) {
  EXPECT_EQ(UserDir(profile_), tmp_.Join("user"));
  EXPECT_EQ(UserPath(profile_), tmp_.Join("user/snippets.toml"));
  EXPECT_EQ(ProjectPath(project_, profile_), projectPath());
  // An empty variable counts as not set, so the lookup moves on to ZARVO_GOLO_DIR.
  ScopedEnv noSnippetDir("ZARVO_GOLO_SNIPPET_DIR", "");
  ScopedEnv userDir("ZARVO_GOLO_DIR", "/home/u/zg");
  EXPECT_EQ(UserPath(profile_), "/home/u/zg/snippets.toml");
  // With the remaining places closed off too, the path must be wholly empty, not "/snippets.toml".
  ScopedEnv noUserDir("ZARVO_GOLO_DIR", nullptr);
  ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
  ScopedEnv noHome("HOME", "");
  EXPECT_EQ(UserPath(profile_), "");
}

TEST_F(SnippetsTest, ProjectSnippetsReplaceTheUsersInTheirPlace) {
  writeUser(R"(
[[snippet]]
name = "hello"
body = "user hello"
group = "Text"

[[snippet]]
name = "sign"
body = "user sign"

[[snippet]]
name = "plain"
body = "user plain"
)");
  // The order differs from the user's file on purpose: sign and hello must land in the places the
  // user's snippets hold, not in the order read here. The last two share only a name with an
  // earlier snippet, so they are appended.
  writeProject(R"(
[[Snippet]]
NAME = "sign"
Body = "project sign"
colour = "ignored"

[[Snippet]]
name = "hello"
body = "project hello"
group = "Text"

[[Snippet]]
name = "hello"
body = "another group"
group = "Other"

[[Snippet]]
name = "plain"
body = "named General"
group = "General"
)");
  auto list = Load(project_, profile_);
  ASSERT_TRUE(list) << list.error().Message();
  // Three user snippets, two of them replaced in place, plus two appended make five.
  EXPECT_EQ(names(list->snippets),
            (std::vector<std::string>{"Text/hello=project hello", "/sign=project sign", "/plain=user plain",
                                      "Other/hello=another group", "General/plain=named General"}));
  // An empty group and "General" differ when merging but share the submenu.
  auto groups = list->Groups("golo");
  // Five snippets give three groups. "/sign" opens General as the second group, and the fifth
  // snippet joins it there, ahead of Other.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].Name, "Text");
  EXPECT_EQ(groups[1].Name, "General");
  EXPECT_EQ(names(groups[1].Snippets),
            (std::vector<std::string>{"/sign=project sign", "/plain=user plain", "General/plain=named General"}));
  EXPECT_EQ(groups[2].Name, "Other");
}

TEST_F(SnippetsTest, LanguagesRestrictWhereSnippetsAreOffered) {
  // The custom delimiter is needed because the image body contains a parenthesis followed by a
  // quote, which would end a plain R"( literal early.
  writeProject(R"TOML(
[[snippet]]
name = "main"
body = "function main = |args| {}"
group = "Golo"
languages = ["golo"]

[[snippet]]
name = "image"
body = "![a](b.png)"
group = "Markdown"
languages = ["markdown", "html"]

[[snippet]]
name = "everywhere"
body = "x"
languages = []
)TOML");
  auto list = Load(project_, profile_);
  ASSERT_TRUE(list) << list.error().Message();
  // Reduces the result to group names, which also shows that a group with no applicable snippet is
  // left out instead of coming back empty.
  auto groupNames = [&](std::string_view language) {
    std::vector<std::string> out;
    for (const Group& g : list->Groups(language)) out.push_back(g.Name);
    return out;
  };
  EXPECT_EQ(groupNames("golo"), (std::vector<std::string>{"Golo", "General"}));
  EXPECT_EQ(groupNames("markdown"), (std::vector<std::string>{"Markdown", "General"}));
  EXPECT_EQ(groupNames("Golo"), std::vector<std::string>{"General"});  // names match exactly
  EXPECT_EQ(groupNames(""), std::vector<std::string>{"General"});      // no window, or no language
}

TEST_F(SnippetsTest, MissingFilesHoldNoSnippets) {
  auto none = Load(project_, profile_);
  ASSERT_TRUE(none) << none.error().Message();
  EXPECT_TRUE(none->snippets.empty());
  EXPECT_FALSE(Exists(project_, profile_));

  // Without a user directory only the project's file is read.
  ScopedEnv noSnippetDir("ZARVO_GOLO_SNIPPET_DIR", "");
  ScopedEnv noUserDir("ZARVO_GOLO_DIR", nullptr);
  ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
  ScopedEnv noHome("HOME", "");
  writeProject("[[snippet]]\nname = \"a\"\nbody = \"b\"\n");
  auto project = Load(project_, profile_);
  ASSERT_TRUE(project) << project.error().Message();
  EXPECT_EQ(names(project->snippets), std::vector<std::string>{"/a=b"});
}

TEST_F(SnippetsTest, AProblemInEitherFileFailsTheLoad) {
  std::string userPath = tmp_.Join("user/snippets.toml");
  // The expected messages count in two ways: a missing name is reported by position from 1
  // ("snippet 3"), a wrong type by its index in the array from 0 ("snippet[0]").
  struct Case {
    const char* what;
    std::string user, project, want;
  } cases[] = {
      {"a snippet without a name, counted from 1", "",
       "[[snippet]]\nname = \"a\"\nbody = \"1\"\n[[snippet]]\nname = \"b\"\nbody = \"2\"\n"
       "[[snippet]]\nbody = \"3\"\n",
       "reading " + projectPath() + ": snippet 3 has no name"},
      {"a snippet without a body", "[[snippet]]\nname = \"it's \\\"x\\\"\"\nbody = \"\"\n", "",
       "reading " + userPath + ": snippet \"it's \\\"x\\\"\" has no body"},
      {"a value of the wrong type", "", "[[snippet]]\nname = \"a\"\nbody = \"b\"\nlanguages = \"golo\"\n",
       "reading " + projectPath() + ": snippet[0].languages: expected array of strings, not string"},
      {"an error in the user's file fails even a good project file", "[[snippet]]\nname = \"\"\n",
       "[[snippet]]\nname = \"a\"\nbody = \"b\"\n", "reading " + userPath + ": snippet 1 has no name"},
  };
  // Both files are written for every case, so nothing carries over from the case before; an empty
  // text is a valid file without snippets.
  for (const auto& c : cases) {
    writeUser(c.user);
    writeProject(c.project);
    auto list = Load(project_, profile_);
    ASSERT_FALSE(list) << c.what;
    EXPECT_EQ(list.error().Message(), c.want) << c.what;
  }

  // The last case left a faulty user file, which would be reported first and hide the syntax error
  // in the project's file.
  writeUser("");
  writeProject("[[snippet]\n");
  auto syntax = Load(project_, profile_);
  ASSERT_FALSE(syntax);
  EXPECT_THAT(syntax.error().Message(), StartsWith("reading " + projectPath() + ": line 1, column "));

  writeProject("");
  // Puts a directory where the user's file was. The path then exists but cannot be read as a file,
  // which must fail, unlike a missing file. The project file was emptied first so that it cannot
  // be the cause.
  ASSERT_TRUE(RemoveFile(userPath));
  ASSERT_TRUE(MakeDirs(userPath));
  auto unreadable = Load(project_, profile_);
  ASSERT_FALSE(unreadable);
  EXPECT_THAT(unreadable.error().Message(), StartsWith("reading " + userPath + ": read " + userPath));
}

TEST_F(SnippetsTest, CreateFillsTheTemplateOnce) {
  auto created = Create(project_, profile_);
  EXPECT_EQ(created.path, projectPath());
  // The error is set on failure, so false means success here, the reverse of testing the result of
  // Load.
  ASSERT_FALSE(created.error) << created.error->Message();
  EXPECT_EQ(tmp_.Read("project/.zarvo-golo/snippets.toml"),
            "# no group: General; x % 2 stays\n# yours: " + tmp_.Join("user/snippets.toml") + "\n");
  EXPECT_TRUE(Exists(project_, profile_));

  auto again = Create(project_, profile_);
  EXPECT_EQ(again.path, projectPath());
  ASSERT_TRUE(again.error);
  // The message also carries the path, so the kind of error is checked with Is and not by
  // comparing texts.
  EXPECT_TRUE(Is(*again.error, ErrExists));
  EXPECT_EQ(again.error->Message(), "snippets: project snippets already exist: " + projectPath());

  // Without the removal the next Create would stop at ErrExists and never fill the template with
  // the text for a missing user directory.
  ASSERT_TRUE(RemoveFile(projectPath()));
  ScopedEnv noSnippetDir("ZARVO_GOLO_SNIPPET_DIR", "");
  ScopedEnv noUserDir("ZARVO_GOLO_DIR", nullptr);
  ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
  ScopedEnv noHome("HOME", "");
  ASSERT_FALSE(Create(project_, profile_).error);
  EXPECT_EQ(tmp_.Read("project/.zarvo-golo/snippets.toml"),
            "# no group: General; x % 2 stays\n# yours: (no configuration directory on this system)\n");
}

}  // namespace
}  // namespace zg::snippets
