/*
 * Checks loading and creating the debug file against real files in a temporary project folder. The
 * fixture supplies the profile and a load() helper that writes a text where Load will look for it.
 * One test reads a full file, one goes through mistakes and their exact messages, and the last
 * covers a missing file and the refusal to overwrite.
 */
#include "dap/config.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/test_support.hpp"

namespace zg::dap {
namespace {

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The slug decides the folder Load looks in and must match the one load() writes to; otherwise
    // the file would count as missing and yield an empty list.
    profile_.Slug = "zarvo-golo";
    profile_.Adapter.Command = "golo";
    profile_.Adapter.Args = {"dap"};
    // The placeholder takes the adapter line, here "golo dap".
    profile_.Templates.Debug = "# default adapter: %[1]s\n[[configuration]]\nname = \"x\"\n";
  }
  Result<std::vector<Configuration>> load(std::string_view text) {
    tmp_.Write(".zarvo-golo/debug.toml", text);
    return Load(tmp_.Path(), profile_);
  }
  zg::testing::TempDir tmp_{"dapconfig"};
  profile::Profile profile_;
};

// The first configuration leaves out the request and the second the adapter, so each shows one
// default beside an explicit value.
TEST_F(ConfigTest, ConfigurationsWithTheirAdapterRequestAndFreeArguments) {
  auto cs = load(R"(
[[configuration]]
name = "Python"
adapter = ["python3", "-m", "debugpy.adapter"]
[configuration.arguments]
program = "main.py"
args = ["-v"]
env = { DEBUG = "1" }
stopOnEntry = true

[[configuration]]
name = "Golo"
request = "attach"
arguments = { processId = 42 }
)");
  ASSERT_TRUE(cs) << cs.error().Message();
  ASSERT_EQ(cs->size(), 2u);
  const Configuration& py = (*cs)[0];
  EXPECT_EQ(py.Adapter, (std::vector<std::string>{"python3", "-m", "debugpy.adapter"}));
  EXPECT_FALSE(py.DefaultAdapter);
  EXPECT_EQ(py.Request, "launch");
  // Strings, arrays, nested tables and booleans keep their types on the way from TOML to JSON, and
  // the keys under arguments are free.
  EXPECT_EQ(py.Arguments, Json::parse(R"({"program": "main.py", "args": ["-v"], "env": {"DEBUG": "1"}, "stopOnEntry": true})"));
  const Configuration& golo = (*cs)[1];
  EXPECT_EQ(golo.Adapter, (std::vector<std::string>{"golo", "dap"}));
  EXPECT_TRUE(golo.DefaultAdapter);
  EXPECT_EQ(golo.Request, "attach");
  EXPECT_EQ(golo.Arguments, Json::parse(R"({"processId": 42})"));
}

// The texts fail at different stages: syntax, value types, unknown keys, then the checks on
// values. A type error names the table by index from 0, while a missing name is reported by
// position from 1.
TEST_F(ConfigTest, MistakesAreNamed) {
  std::string path = tmp_.Join(".zarvo-golo/debug.toml");
  struct Case {
    std::string text, want;
  } cases[] = {
      {"[[configuration]]\nname = \"a\"\nadaptr = [\"x\"]\n", "configuration.adaptr is not a key this file has"},
      {"configurations = 1\n", "configurations is not a key this file has"},
      {"[[configuration]]\nadapter = [\"x\"]\n", "configuration 1 has no name"},
      {"[[configuration]]\nname = \"a\"\nadapter = []\n", "configuration \"a\" has no adapter"},
      {"[[configuration]]\nname = \"a\"\nrequest = \"run\"\n",
       "configuration \"a\" has request \"run\"; want \"launch\" or \"attach\""},
      {"[[configuration]]\nname = \"a\"\n[[configuration]]\nname = \"a\"\n", "two configurations are called \"a\""},
      {"[[configuration]]\nname = \"a\"\narguments = \"main.py\"\n",
       "configuration[0].arguments: expected table, not string"},
      {"[[configuration]]\nname = 1\n", "configuration[0].name: expected string, not integer"},
      {"[[configuration]\n", "line 1, column"},
  };
  for (const Case& c : cases) {
    auto cs = load(c.text);
    // Stops the test if a text loads after all, because there would be no error to read below.
    ASSERT_FALSE(cs) << c.text;
    // Only the start is compared, which leaves the column and the parser's own wording open in the
    // syntax case.
    EXPECT_THAT(cs.error().Message(), ::testing::StartsWith("reading " + path + ": " + c.want)) << c.text;
  }
}

TEST_F(ConfigTest, NoFileNoConfigurationsAndCreateNeverOverwrites) {
  auto none = Load(tmp_.Path(), profile_);
  // A missing file is a success with an empty list, not an error.
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  auto created = Create(tmp_.Path(), profile_);
  EXPECT_FALSE(created.error);
  EXPECT_EQ(created.path, tmp_.Join(".zarvo-golo/debug.toml"));
  EXPECT_EQ(tmp_.Read(".zarvo-golo/debug.toml"), "# default adapter: golo dap\n[[configuration]]\nname = \"x\"\n");
  // Different content makes any overwriting visible; Create looks only at whether the file exists,
  // so it need not be valid TOML.
  tmp_.Write(".zarvo-golo/debug.toml", "mine");
  auto again = Create(tmp_.Path(), profile_);
  // Must hold before the next line dereferences the optional error.
  ASSERT_TRUE(again.error);
  EXPECT_TRUE(Is(*again.error, ErrExists));
  EXPECT_EQ(tmp_.Read(".zarvo-golo/debug.toml"), "mine");
}

}  // namespace
}  // namespace zg::dap
