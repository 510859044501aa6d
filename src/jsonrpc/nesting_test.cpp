#include "jsonrpc/nesting.hpp"

#include <gtest/gtest.h>

namespace zg::jsonrpc {
namespace {

TEST(Nesting, CountsArraysAndObjectsButNotBracketsInStrings) {
  struct Case {
    std::string json;
    std::size_t depth;  // the deepest level
  } cases[] = {
      {"1", 0},
      {"[]", 1},
      {R"({"a":[{"b":[]}]})", 4},
      {R"(["[[[[", "{{{"])", 1},
      {R"(["\"[[[", "\\", [[]]])", 3},  // escaped quotes and backslashes end where they should
      {"[[]][[]]", 2},                   // depth, not the count of brackets
      {"]]]][[", 2},                     // stray closers do not lower the count below zero
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(NestedDeeperThan(c.json, c.depth)) << c.json;
    if (c.depth > 0) {
      EXPECT_TRUE(NestedDeeperThan(c.json, c.depth - 1)) << c.json;
    }
  }
}

TEST(Nesting, TheEnvelopeOfADeepMessage) {
  std::string deep = std::string(200000, '[') + std::string(200000, ']');
  struct Case {
    std::string json;
    bool hasId;
    Json id;
    std::string method;
  } cases[] = {
      {R"({"jsonrpc":"2.0","id":7,"method":"m","params":)" + deep + "}", true, 7, "m"},
      {R"({"params":)" + deep + R"(,"method":"late","id":"s"})", true, "s", "late"},
      {R"({"id":)" + deep + R"(,"method":"m"})", true, nullptr, "m"},  // an id that cannot be kept
      {R"({"method":"note","params":{"method":"inner","id":3,"x":)" + deep + "}}", false, nullptr, "note"},
      {R"({"id":null,"result":)" + deep + "}", true, nullptr, ""},
  };
  for (const auto& c : cases) {
    auto e = ReadEnvelope(c.json);
    ASSERT_TRUE(e) << c.json.substr(0, 60);
    EXPECT_EQ(e->hasId, c.hasId) << c.json.substr(0, 60);
    EXPECT_EQ(e->id, c.id) << c.json.substr(0, 60);
    EXPECT_EQ(e->method, c.method) << c.json.substr(0, 60);
  }
  EXPECT_FALSE(ReadEnvelope(deep));                        // not an object
  EXPECT_FALSE(ReadEnvelope("{\"id\":" + deep.substr(1)));  // not JSON
}

}  // namespace
}  // namespace zg::jsonrpc
