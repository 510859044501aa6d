/*
 * Exercises loading, merging, refusing and creating acp.toml with real files in a temporary
 * directory, and then the two functions that only build strings. The fixture points ZARVO_GOLO_DIR
 * at a user directory below the temporary one, so that a test writes the user's file, the
 * project's file or neither, and then calls Load, Create or Exists. Failures are compared by their
 * message, since the wording and the path in it are part of what is promised.
 */
#include "acp/agent.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "platform/test_support.hpp"

namespace zg::acp {
namespace {

using zg::testing::ScopedEnv;

// The slug decides the project path that the tests spell out, .zarvo-golo/acp.toml. The numbered
// placeholders in the template show which value Create puts where.
profile::Profile testProfile() {
  profile::Profile p;
  p.Name = "Zarvo Golo";
  p.Slug = "zarvo-golo";
  p.Templates.Agents = "# in %[1]s, also %[2]s\n[[agent]]\nname = \"x\"\ncommand = \"x\"\n";
  return p;
}

class AgentsFile : public ::testing::Test {
 protected:
  // Has to stay the first member: members are built in declaration order, and the paths and the
  // environment entry below are derived from it.
  testing::TempDir tmp_{"acp-agents"};
  std::string project_ = tmp_.Join("project");
  std::string user_ = tmp_.Join("user");
  ScopedEnv userDir_{"ZARVO_GOLO_DIR", user_.c_str()};
  profile::Profile profile_ = testProfile();

  void writeUser(std::string_view text) const { tmp_.Write("user/acp.toml", text); }
  void writeProject(std::string_view text) const { tmp_.Write("project/.zarvo-golo/acp.toml", text); }
};

TEST_F(AgentsFile, ProjectAgentsReplaceUserAgentsOfTheSameNameInPlace) {
  writeUser(R"([[agent]]
name = "a"
command = "user-a"
[[agent]]
name = "b"
command = "user-b"
args = ["--x"]
)");
  writeProject(R"([[agent]]
name = "c"
command = "project-c"
cwd = "sub"
env = { B = "2", A = "1" }
[[agent]]
name = "a"
command = "project-a"
args = ["one", "two"]
)");
  auto agents = Load(project_, profile_);
  ASSERT_TRUE(agents) << agents.error().Message();
  // "a" keeps the first place it had in the user's file although the project lists it second, and
  // the new "c" goes last. The env table is written B, A and is expected back as A, B.
  std::vector<Agent> want = {
      {"a", "project-a", {"one", "two"}, {}, ""},
      {"b", "user-b", {"--x"}, {}, ""},
      {"c", "project-c", {}, {{"A", "1"}, {"B", "2"}}, "sub"},
  };
  EXPECT_EQ(*agents, want);
}

TEST_F(AgentsFile, NoFilesAndNoUserDirectoryGiveNoAgents) {
  EXPECT_EQ(Load(project_, profile_).value(), std::vector<Agent>{});
  // With all three variables empty there is no user path at all, unlike the load above, where the
  // path is known but no file stands there.
  ScopedEnv noDir("ZARVO_GOLO_DIR", ""), noXdg("XDG_CONFIG_HOME", ""), noHome("HOME", "");
  EXPECT_EQ(UserPath(profile_), "");
  EXPECT_EQ(Load(project_, profile_).value(), std::vector<Agent>{});
}

TEST_F(AgentsFile, RefusesWhatTheFileMayNotHold) {
  std::string path = project_ + "/.zarvo-golo/acp.toml";
  struct Case {
    const char* text;
    std::string want;
  };
  // Each text is matched against the whole message, which fixes the order of the checks. Unknown
  // keys are reported in file order, so zz comes before aa. Missing names count agents from 1
  // ("agent 3"), while type errors use indexes from 0 ("agent[0].name"). The tab in "a\tb" is
  // shown escaped.
  const Case cases[] = {
      // The misspelt key is named before the missing command is noticed.
      {"[[agent]]\nname = \"a\"\ncomand = \"x\"\n", "reading " + path + ": agent.comand is not a key this file has"},
      {"[[agent]]\nname = \"a\"\ncommand = \"x\"\n[[agent]]\nname = \"b\"\ncommand = \"y\"\nzz = 1\naa = 2\n",
       "reading " + path + ": agent.zz is not a key this file has"},
      {"agents = []\n", "reading " + path + ": agents is not a key this file has"},
      {"[[agent]]\nname = \"a\"\ncommand = \"x\"\n[[agent]]\nname = \"b\"\ncommand = \"y\"\n[[agent]]\ncommand = \"z\"\n",
       "reading " + path + ": agent 3 has no name"},
      {"[[agent]]\nname = \"a\\tb\"\n", "reading " + path + ": agent \"a\\tb\" has no command"},
      {"[[agent]]\nname = \"a\"\ncommand = \"x\"\n[[agent]]\nname = \"a\"\ncommand = \"y\"\n",
       "reading " + path + ": two agents are called \"a\""},
      {"[[agent]]\nname = 3\n", "reading " + path + ": agent[0].name: expected string, not integer"},
      {"[[agent]]\nname = \"a\"\ncommand = \"x\"\nenv = { A = 1 }\n",
       "reading " + path + ": agent[0].env.A: expected string, not integer"},
      {"agent = 1\n", "reading " + path + ": agent: expected array of tables, not integer"},
  };
  for (const Case& c : cases) {
    writeProject(c.text);
    auto agents = Load(project_, profile_);
    ASSERT_FALSE(agents) << c.text;
    EXPECT_EQ(agents.error().Message(), c.want) << c.text;
  }
  // The header lacks its second closing bracket. Only the position at the start of the message is
  // compared, not the parser's own wording after it.
  writeProject("[[agent]\n");
  auto broken = Load(project_, profile_);
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().Message().starts_with("reading " + path + ": line 1, column")) << broken.error().Message();
}

TEST_F(AgentsFile, AFileThatCannotBeReadEndsLoading) {
  // A directory in the file's place exists but cannot be read as a file, so it must be an error
  // and not count as a missing file.
  ASSERT_TRUE(MakeDirs(user_ + "/acp.toml"));
  auto agents = Load(project_, profile_);
  ASSERT_FALSE(agents);
  EXPECT_TRUE(agents.error().Message().starts_with("reading " + user_ + "/acp.toml: ")) << agents.error().Message();
}

TEST_F(AgentsFile, CreateFillsTheTemplateAndNeverOverwrites) {
  EXPECT_FALSE(Exists(project_, profile_));
  auto created = Create(project_, profile_);
  std::string path = project_ + "/.zarvo-golo/acp.toml";
  EXPECT_EQ(created.path, path);
  ASSERT_FALSE(created.error) << created.error->Message();
  EXPECT_TRUE(Exists(project_, profile_));
  // The first placeholder becomes the project's directory name and the second the full path of the
  // user's file.
  EXPECT_EQ(tmp_.Read("project/.zarvo-golo/acp.toml"),
            "# in .zarvo-golo, also " + user_ + "/acp.toml\n[[agent]]\nname = \"x\"\ncommand = \"x\"\n");

  // Different text goes in first, so that an overwrite by the second Create would show in the last
  // check.
  writeProject("# mine\n");
  auto again = Create(project_, profile_);
  EXPECT_EQ(again.path, path);
  ASSERT_TRUE(again.error);
  // The identity must survive the path being added to the message.
  EXPECT_TRUE(Is(*again.error, ErrExists));
  EXPECT_EQ(again.error->Message(), "acp: project agents already exist: " + path);
  EXPECT_EQ(tmp_.Read("project/.zarvo-golo/acp.toml"), "# mine\n");
}

TEST_F(AgentsFile, CreateWithoutAUserDirectorySaysSo) {
  ScopedEnv noDir("ZARVO_GOLO_DIR", ""), noXdg("XDG_CONFIG_HOME", ""), noHome("HOME", "");
  auto created = Create(project_, profile_);
  ASSERT_FALSE(created.error);
  // 66 is the length of the expected comment line without its newline; the rest of the template is
  // covered by the test above.
  EXPECT_EQ(tmp_.Read("project/.zarvo-golo/acp.toml").substr(0, 66),
            "# in .zarvo-golo, also (no configuration directory on this system)");
}

TEST_F(AgentsFile, ExistsWantsARegularFile) {
  ASSERT_TRUE(MakeDirs(project_ + "/.zarvo-golo/acp.toml"));
  EXPECT_FALSE(Exists(project_, profile_));
}

TEST(Agent, CommandLineAndWorkingDirectory) {
  EXPECT_EQ((Agent{"a", "agent", {"serve", "--acp"}, {}, ""}).CommandLine(), "agent serve --acp");
  EXPECT_EQ((Agent{"a", "agent", {}, {}, ""}).CommandLine(), "agent");
  // Joining gives " agent x "; only the outer spaces are trimmed.
  EXPECT_EQ((Agent{"a", " agent", {"x "}, {}, ""}).CommandLine(), "agent x");

  EXPECT_EQ(WorkingDir("/p", Agent{.Cwd = ""}), "/p");
  EXPECT_EQ(WorkingDir("/p", Agent{.Cwd = "sub"}), "/p/sub");
  // Dot segments are resolved in the result: "sub/.." cancels out and the final "." disappears.
  EXPECT_EQ(WorkingDir("/p", Agent{.Cwd = "sub/../other/."}), "/p/other");
  EXPECT_EQ(WorkingDir("/p", Agent{.Cwd = "/elsewhere"}), "/elsewhere");
}

}  // namespace
}  // namespace zg::acp
