/*
 * Checks loading and creating the tools file in a temporary project directory. The fixture
 * supplies a small profile and writes the file's text; the tests then go through Load, Exists and
 * Create and compare results, exact messages and what is on disk. Errors are expected to start
 * with the path, so that a user can tell which file to mend.
 */
#include "tools/tools_file.hpp"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "platform/test_support.hpp"

namespace zg::tools {
namespace {

using ::testing::StartsWith;

// Each test gets a fresh directory and profile. The file does not exist until a test calls write
// or Create.
class ToolsFileTest : public ::testing::Test {
 protected:
  ToolsFileTest() {
    profile_.Slug = "zarvo-golo";
    profile_.ToolsMenu = "~G~olo";
    // The percent sign and the braces would show up any formatting or filling of the template on
    // its way to disk.
    profile_.Templates.Tools = "# tools, 100% {{yours}}\n[[tool]]\nname = \"x\"\ncommand = \"y\"\n";
  }
  void write(std::string_view text) { tmp_.Write(".zarvo-golo/tools.toml", text); }
  std::string path() const { return tmp_.Join(".zarvo-golo/tools.toml"); }

  // Must stay above project_, which is initialised from its path.
  zg::testing::TempDir tmp_{"tools"};
  std::string project_ = tmp_.Path();
  profile::Profile profile_;
};

TEST_F(ToolsFileTest, MissingAndEmptyFilesGiveNoTools) {
  EXPECT_EQ(Path(project_, profile_), path());
  EXPECT_FALSE(Exists(project_, profile_));
  auto missing = Load(project_, profile_);
  ASSERT_TRUE(missing) << missing.error().Message();
  EXPECT_TRUE(missing->tools.empty());
  EXPECT_EQ(missing->defaultMenu, "Golo");
  // The default menu is listed even without a single tool.
  EXPECT_EQ(missing->MenuNames(), std::vector<std::string>{"Golo"});

  // A file holding only a comment exists and parses, but has no tool key.
  write("# nothing here yet\n");
  EXPECT_TRUE(Exists(project_, profile_));
  auto empty = Load(project_, profile_);
  ASSERT_TRUE(empty) << empty.error().Message();
  EXPECT_TRUE(empty->tools.empty());
  EXPECT_EQ(empty->defaultMenu, "Golo");
}

TEST_F(ToolsFileTest, LoadsToolsInOrderIntoTheirMenus) {
  // Mixes key spellings, an unknown key, a missing menu and an explicitly empty output. "Tools"
  // appears twice with another menu between, which tests both the order and the removal of
  // repeats.
  write(R"(
[[tool]]
NAME = "~R~un"
Command = "golo golo --files {{script}}"
color = "ignored"

[[tool]]
name = "~E~cho"
command = "echo {{text}}"
output = "terminal"
menu = "Tools"

[[tool]]
name = "~B~uild"
command = "make"
menu = "Golo"
output = ""

[[tool]]
name = "~L~int"
command = "lint"
menu = "Checks"
output = "editor"

[[tool]]
name = "Again"
command = "echo again"
menu = "Tools"
)");
  auto list = Load(project_, profile_);
  ASSERT_TRUE(list) << list.error().Message();
  ASSERT_EQ(list->tools.size(), 5u);
  const Tool& run = list->tools[0];
  EXPECT_EQ(run.Name, "~R~un");
  EXPECT_EQ(run.Command, "golo golo --files {{script}}");
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.Menu, "Golo");
  // "Golo" comes first as the default, then "Tools" and "Checks" as they first appear; the second
  // "Tools" adds nothing.
  EXPECT_EQ(list->MenuNames(), (std::vector<std::string>{"Golo", "Tools", "Checks"}));
  auto names = [](const std::vector<Tool>& tools) {
    std::vector<std::string> out;
    for (const Tool& t : tools) out.push_back(t.Name);
    return out;
  };
  // A tool without a menu and one that names the default menu end up together, in file order.
  EXPECT_EQ(names(list->In("Golo")), (std::vector<std::string>{"~R~un", "~B~uild"}));
  EXPECT_EQ(names(list->In("Tools")), (std::vector<std::string>{"~E~cho", "Again"}));
  // Menu names are compared with regard to case, unlike keys.
  EXPECT_TRUE(list->In("tools").empty());
}

TEST_F(ToolsFileTest, TheFirstProblemFailsTheLoad) {
  // Problems found by the tools code count from 1 ("tool 2"), while type errors carry the TOML
  // path, which counts from 0 ("tool[0].name"). In the case of the earlier problem, the first tool
  // also has an unclosed placeholder, but its empty name is checked first.
  struct Case {
    const char* what;
    std::string text, want;
  } cases[] = {
      {"no name, counted from 1", "[[tool]]\nname = \"a\"\ncommand = \"x\"\n[[tool]]\ncommand = \"y\"\n",
       "tool 2 has no name"},
      {"a misspelt key is ignored, so the command is missing",
       "[[tool]]\nname = \"Say \\\"hi\\\"\"\ncomand = \"echo hi\"\n", "tool \"Say \\\"hi\\\"\" has no command"},
      {"output names are compared exactly", "[[tool]]\nname = \"t\"\ncommand = \"x\"\noutput = \"Terminal\"\n",
       "tool \"t\" has output \"Terminal\"; want one of popup, terminal, editor"},
      {"a placeholder never closed",
       "[[tool]]\nname = \"t\"\ncommand = \"echo {{x and y\"\n",
       "tool \"t\": \"{{x and y\" is never closed"},
      {"a placeholder without a label", "[[tool]]\nname = \"t\"\ncommand = \"echo {{ ... }}\"\n",
       "tool \"t\": {{ ... }} asks for a value but does not say what it is"},
      {"an earlier problem wins", "[[tool]]\nname = \"\"\ncommand = \"{{\"\n[[tool]]\n",
       "tool 1 has no name"},
      {"a value of the wrong type", "[[tool]]\nname = 5\ncommand = \"x\"\n",
       "tool[0].name: expected string, not integer"},
      {"tool that is no array of tables", "tool = \"x\"\n", "tool: expected array of tables, not string"},
  };
  for (const auto& c : cases) {
    write(c.text);
    auto list = Load(project_, profile_);
    ASSERT_FALSE(list) << c.what;
    EXPECT_EQ(list.error().Message(), "reading " + path() + ": " + c.want) << c.what;
  }

  // Only the start of the message is compared, as the rest is the parser's own wording.
  write("[[tool]\n");
  auto syntax = Load(project_, profile_);
  ASSERT_FALSE(syntax);
  EXPECT_THAT(syntax.error().Message(), StartsWith("reading " + path() + ": line 1, column "));

  // The file from the last write has to go before a directory can take its name.
  ASSERT_TRUE(RemoveFile(path()));
  ASSERT_TRUE(MakeDirs(path()));  // a directory where the file should be
  auto unreadable = Load(project_, profile_);
  ASSERT_FALSE(unreadable);
  EXPECT_THAT(unreadable.error().Message(), StartsWith("reading " + path() + ": read " + path() + ": "));
  // Something is at the path, but it is not a regular file.
  EXPECT_FALSE(Exists(project_, profile_));
}

TEST_F(ToolsFileTest, CreateWritesTheTemplateOnce) {
  auto created = Create(project_, profile_);
  EXPECT_EQ(created.path, path());
  ASSERT_FALSE(created.error) << created.error->Message();
  // Written as it is: no slots are filled in a tools template.
  EXPECT_EQ(tmp_.Read(".zarvo-golo/tools.toml"), profile_.Templates.Tools);
  // The template must itself load as a valid tools file.
  auto list = Load(project_, profile_);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->tools.size(), 1u);

  // Different text, so that an overwrite by the second Create would be noticed.
  write("mine\n");
  auto again = Create(project_, profile_);
  EXPECT_EQ(again.path, path());
  ASSERT_TRUE(again.error);
  EXPECT_TRUE(Is(*again.error, ErrExists));
  EXPECT_EQ(again.error->Message(), "tools: project tools already exist: " + path());
  EXPECT_EQ(tmp_.Read(".zarvo-golo/tools.toml"), "mine\n");
}

TEST_F(ToolsFileTest, CreateFailuresComeWithThePath) {
  // A regular file takes the directory's name, so the tools file cannot be written beneath it.
  tmp_.Write(".zarvo-golo", "a file where the directory should be");
  auto created = Create(project_, profile_);
  EXPECT_EQ(created.path, path());
  ASSERT_TRUE(created.error);
  EXPECT_THAT(created.error->Message(), StartsWith("writing " + path() + ": "));
}

}  // namespace
}  // namespace zg::tools
