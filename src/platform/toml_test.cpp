/*
 * Checks the TOML reader on small documents held in the tests: typed getters, case-blind key
 * lookup, error positions, unused keys and conversion to JSON. Getters return an optional inside a
 * Result, so a double dereference reaches the value and a single one tells whether the key was
 * there. The unused-key checks depend on which getters ran before them.
 */
#include "platform/toml.hpp"

#include <gtest/gtest.h>

namespace zg {
namespace {

TEST(Toml, TypedGettersAndUnusedKeys) {
  auto doc = ParseToml(R"(
top = 1
[editor]
theme = "x"
autosave = true
extra = 3
[[tool]]
name = "a"
comand = "typo"
[other]
k = 1
)");
  ASSERT_TRUE(doc) << doc.error().Message();
  auto editor = doc->Table("editor");
  ASSERT_TRUE(editor && *editor);
  EXPECT_EQ(**(*editor)->String("theme"), "x");
  EXPECT_EQ(**(*editor)->Bool("autosave"), true);
  // The Result holds a value here and the optional inside it is empty: a missing key is no error.
  EXPECT_FALSE(*(*editor)->String("missing"));
  auto wrong = (*editor)->Int("theme");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().Message(), "editor.theme: expected integer, not string");

  auto tools = doc->TableArray("tool");
  ASSERT_TRUE(tools);
  ASSERT_EQ(tools->size(), 1u);
  EXPECT_EQ(**(*tools)[0].String("name"), "a");
  // "other" stands alone because its table was never asked for, while "editor" and "tool" were
  // entered and only their unread keys are listed.
  EXPECT_EQ(doc->Unused(), (std::vector<std::string>{"editor.extra", "other", "tool[0].comand", "top"}));
}

TEST(Toml, KeysMatchedWithoutRegardToCase) {
  auto doc = ParseToml("NAME = 1\nCommand = 2\ncommand = 3\nnamed = 4\n");
  ASSERT_TRUE(doc) << doc.error().Message();
  EXPECT_EQ(doc->KeyIgnoringCase("name"), "NAME");
  EXPECT_EQ(doc->KeyIgnoringCase("COMMAND"), "Command");
  EXPECT_EQ(doc->KeyIgnoringCase("command"), "command");  // the exact spelling wins
  EXPECT_EQ(doc->KeyIgnoringCase("nam"), std::nullopt);
  EXPECT_EQ(doc->KeyIgnoringCase("output"), std::nullopt);
}

TEST(Toml, SyntaxErrorsSayWhere) {
  auto doc = ParseToml("a = 1\nb = \n");
  ASSERT_FALSE(doc);
  // rfind from position 0 tests for a prefix, leaving the column and toml++'s own wording open.
  EXPECT_EQ(doc.error().Message().rfind("line 2, column", 0), 0u) << doc.error().Message();
  EXPECT_FALSE(ParseToml("a = 1\na = 2\n"));  // duplicate key
}

TEST(Toml, UnusedKeysInFileOrder) {
  auto doc = ParseToml("zeta = 1\n[[agent]]\nname = \"a\"\nnmae = \"b\"\n[[agent]]\nbeta = 2\nalpha = 3\n");
  ASSERT_TRUE(doc) << doc.error().Message();
  auto agents = doc->TableArray("agent");
  ASSERT_TRUE(agents);
  // Only the first item's name is read, so its misspelt neighbour and both keys of the second item
  // remain.
  ASSERT_TRUE((*agents)[0].String("name"));
  EXPECT_EQ(doc->UnusedInFileOrder(),
            (std::vector<std::string>{"zeta", "agent[0].nmae", "agent[1].beta", "agent[1].alpha"}));
  // The same four keys in table order, where alpha comes before beta although the text has them
  // the other way round.
  EXPECT_EQ(doc->Unused(), (std::vector<std::string>{"agent[0].nmae", "agent[1].alpha", "agent[1].beta", "zeta"}));
}

TEST(Toml, FreeTablesAsJsonCountAsUsed) {
  auto doc = ParseToml(R"(
other = 1
[run]
program = "main.py"
args = ["-v", 2]
stop = true
ratio = 0.5
when = 1979-05-27
env = { HOME = "/h" }
[[run.steps]]
name = "one"
)");
  ASSERT_TRUE(doc) << doc.error().Message();
  auto run = doc->AsJson("run");
  ASSERT_TRUE(run && *run) << run.error().Message();
  EXPECT_EQ(**run, Json::parse(R"({"program": "main.py", "args": ["-v", 2], "stop": true, "ratio": 0.5,
      "when": "1979-05-27", "env": {"HOME": "/h"}, "steps": [{"name": "one"}]})"));
  // Nothing below "run" is listed, not even the name inside run.steps, since the conversion marked
  // each level.
  EXPECT_TRUE(doc->Unused() == std::vector<std::string>{"other"});
  EXPECT_FALSE(*doc->AsJson("missing"));
}

}  // namespace
}  // namespace zg
