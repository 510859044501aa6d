/*
 * Checks Summary against a table of raw inputs and OneLine against mixed white space.
 */
#include "acp/summary.hpp"

#include <gtest/gtest.h>

namespace zg::acp {
namespace {

TEST(Summary, TheFirstUsefulMemberOnOneLine) {
  struct Case {
    const char* json;
    std::string want;
  };
  // The rows cover falling through to a later member past an empty string or a list with a number
  // in it, shell quoting, exponents in both directions, and inputs that are no object.
  const Case cases[] = {
      {R"({"command": "  go  test\n\t./...  ", "path": "/x"})", "go test ./..."},
      {R"({"cmd": "", "path": "/p/a.golo"})", "/p/a.golo"},
      {R"({"cmd": ["ls"], "file_path": "f"})", "ls"},
      {R"({"command": ["git", "commit", "-m", "it's done"]})", "git commit -m 'it'\\''s done'"},
      {R"({"command": ["ls", 3], "path": "p"})", "p"},
      {R"({"pattern": 42})", "42"},
      {R"({"query": 1.5e-7})", "0.00000015"},
      {R"({"url": 1e21})", "1000000000000000000000"},
      {R"({"query": -2.5})", "-2.5"},
      {R"({"path": true})", "true"},
      {R"({"other": "x"})", ""},
      {R"(["command"])", ""},
      {R"("command")", ""},
      {R"(null)", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Summary(Json::parse(c.json)), c.want) << c.json;
}

TEST(OneLine, CollapsesWhiteSpace) {
  // The two no-break spaces count as white space too, so b and c end up one space apart.
  EXPECT_EQ(OneLine("  a \n b\u00a0\u00a0c\t\r\n"), "a b c");
  EXPECT_EQ(OneLine(""), "");
}

}  // namespace
}  // namespace zg::acp
