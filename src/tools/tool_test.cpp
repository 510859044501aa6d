/*
 * Checks how placeholders are parsed, reported and filled in a tool's command. The tables go
 * through the Tool methods where the result matters to a caller, and call parsePlaceholders
 * directly for offsets and error messages, which those methods do not expose.
 */
#include "tools/tool.hpp"

#include <gtest/gtest.h>

namespace zg::tools {
namespace {

Tool withCommand(std::string command) {
  Tool tool;
  tool.Name = "t";
  tool.Command = std::move(command);
  return tool;
}

TEST(Placeholders, LabelsRawFlagsAndOffsets) {
  // In "{{{x}}}" the placeholder opens at the first brace and ends at the first "}}", so the label
  // is "{x" and the last brace is literal.
  struct Case {
    const char* what;
    std::string command;
    std::vector<Placeholder> want;
  } cases[] = {
      {"a raw placeholder", "golo run {{arguments...}}", {{"arguments", true}}},
      {"blanks around a quoted label are trimmed", "cat {{ file name }}", {{"file name", false}}},
      {"blanks before the dots are trimmed too", "x {{ opts ... }}", {{"opts", true}}},
      {"one value per label, with its first raw flag", "{{a}} and {{a...}} then {{b}} {{a}}",
       {{"a", false}, {"b", false}}},
      {"single braces are literal", "awk '{print $1}' | find . -exec rm {} +", {}},
      {"the first closing braces end it", "{{{x}}}", {{"{x", false}}},
      {"unparseable commands ask for nothing", "echo {{x", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withCommand(c.command).Placeholders(), c.want) << c.what;
  }

  // Offsets cover the braces and end is one past them: "{{dir}}" is 7 characters from 3, so it
  // ends at 10.
  auto at = parsePlaceholders("ls {{dir}} > {{ out... }}");
  ASSERT_TRUE(at);
  ASSERT_EQ(at->size(), 2u);
  EXPECT_EQ((*at)[0].start, 3u);
  EXPECT_EQ((*at)[0].end, 10u);
  EXPECT_EQ((*at)[1].Label, "out");
  EXPECT_EQ((*at)[1].start, 13u);
  EXPECT_EQ((*at)[1].end, 25u);
}

TEST(Placeholders, ErrorsQuoteWhatTheUserWrote) {
  // An unclosed placeholder is quoted from its opening braces to the end of the command; an
  // earlier well-formed one is not part of the message.
  struct Case {
    std::string command, want;
  } cases[] = {
      {"echo {{x and \"more\"", "\"{{x and \\\"more\\\"\" is never closed"},
      {"echo {{a}} {{b}", "\"{{b}\" is never closed"},
      {"run {{}}", "{{}} asks for a value but does not say what it is"},
      {"run {{ ... }} now", "{{ ... }} asks for a value but does not say what it is"},
      {"run {{...}}", "{{...}} asks for a value but does not say what it is"},
      {"run {{\t}}", "{{\t}} asks for a value but does not say what it is"},
  };
  for (const auto& c : cases) {
    auto parsed = parsePlaceholders(c.command);
    ASSERT_FALSE(parsed) << c.command;
    EXPECT_EQ(parsed.error().Message(), c.want);
  }
}

TEST(Fill, QuotesUnlessRawAndFillsEveryOccurrence) {
  std::map<std::string, std::string> values = {
      {"a", "it's fine"}, {"args", "-v --x 'y'"}, {"dir", "my dir"}};
  // A single quote inside a value closes the quoting, adds an escaped quote and opens it again. A
  // missing value leaves '' when quoted but nothing when raw.
  struct Case {
    const char* what;
    std::string command, want;
  } cases[] = {
      {"a quote inside a value", "echo {{a}}", "echo 'it'\\''s fine'"},
      {"a label filled twice", "{{dir}} and {{ dir }}", "'my dir' and 'my dir'"},
      {"each occurrence keeps its own raw flag", "x {{args...}} {{args}}",
       "x -v --x 'y' '-v --x '\\''y'\\'''"},
      {"a missing value is empty", "rm {{gone}} {{gone...}}.", "rm '' ."},
      {"single braces stay", "awk '{print}' {{dir}}", "awk '{print}' 'my dir'"},
      {"an unparseable command comes back unchanged", "echo {{a}} {{", "echo {{a}} {{"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withCommand(c.command).Fill(values), c.want) << c.what;
  }
  // An empty value must still reach the command as an argument.
  EXPECT_EQ(ShellQuote(""), "''");
}

TEST(Tool, WhereDefaultsToPopup) {
  Tool tool = withCommand("x");
  EXPECT_EQ(tool.Where(), "popup");
  tool.Output = "editor";
  EXPECT_EQ(tool.Where(), "editor");
}

}  // namespace
}  // namespace zg::tools
