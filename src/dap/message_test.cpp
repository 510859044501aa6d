/*
 * Feeds literal texts to DecodeMessage and checks the result. A failed response, an event and a
 * request must each decode into their own fields, and FailureText is tried on the response. A
 * table of malformed texts must then be refused, each with an error that names its problem.
 */
#include "dap/message.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zg::dap {
namespace {

TEST(Message, DecodesTheThreeKindsAndRefusesTheRest) {
  auto r = DecodeMessage(R"({"seq": 3, "type": "response", "request_seq": 2, "command": "evaluate", "success": false,
                           "message": "nope", "body": {"error": {"format": "{name} is {what}", "variables": {"name": "x"}}}})");
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(r->RequestSeq, 2);
  EXPECT_FALSE(r->Success);
  // The body's format wins over the short "nope". Only name has a variable, so {name} becomes x
  // and {what} stays as written.
  EXPECT_EQ(FailureText(*r), "x is {what}");
  auto e = DecodeMessage(R"({"seq": 4, "type": "event", "event": "stopped", "body": {"reason": "step"}})");
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->IsEvent("stopped"));
  auto q = DecodeMessage(R"({"seq": 5, "type": "request", "command": "runInTerminal", "arguments": {"args": ["a"]}})");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->Arguments["args"][0], "a");

  // The last row's body is an array too, so the text expected there shows that depth is refused
  // before the body's type is looked at.
  struct Case {
    std::string text, why;
  } bad[] = {
      {"hello", "dap: unreadable message: "},
      {"[1]", "not a JSON object"},
      {R"({"seq": 1})", "no \"type\""},
      {R"({"type": "notice"})", "type \"notice\" is none of request, response and event"},
      {R"({"type": "response", "command": "x", "success": true})", "no \"request_seq\""},
      {R"({"type": "response", "request_seq": "1", "success": true})", "\"request_seq\" is not an integer"},
      {R"({"type": "response", "request_seq": 1})", "\"success\" is not a boolean"},
      {R"({"type": "event"})", "no \"event\""},
      {R"({"type": "event", "event": "x", "body": 3})", "the body is not an object"},
      {R"({"type": "event", "event": "x", "body": )" + std::string(600, '[') + std::string(600, ']') + "}",
       "nested deeper than 512 levels"},
  };
  for (const Case& c : bad) {
    auto m = DecodeMessage(c.text);
    ASSERT_FALSE(m) << c.text;
    EXPECT_THAT(m.error().Message(), ::testing::HasSubstr(c.why));
  }
  // Brackets inside strings are text, not nesting.
  EXPECT_TRUE(DecodeMessage(R"({"type": "event", "event": ")" + std::string(600, '[') + "\"}"));
}

}  // namespace
}  // namespace zg::dap
