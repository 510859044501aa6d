/*
 * Exercises the label lookups, the choice of inserted text and the decoding of server JSON down to
 * the exact error text. Decoding goes through the JSON library's get, which finds the from_json
 * overload for the requested type.
 */
#include "lsp/protocol.hpp"

#include <gtest/gtest.h>

namespace zg::lsp {
namespace {

TEST(Protocol, KindLabelsAndTheirGaps) {
  EXPECT_EQ(String(KindFunction), "func");
  EXPECT_EQ(String(KindTypeParameter), "typar");
  // The enums have int as their fixed underlying type, so casting a number that no constant has is
  // well defined.
  EXPECT_EQ(String(CompletionItemKind(0)), "?");
  EXPECT_EQ(String(CompletionItemKind(99)), "?");
  EXPECT_EQ(String(SymbolTypeParameter), "type param");
  EXPECT_EQ(String(SymbolEnumMember), "case");
  EXPECT_EQ(String(SymbolFile), "");
  EXPECT_EQ(String(SymbolKind(99)), "");
}

TEST(Protocol, InsertionPrefersTheInsertText) {
  CompletionItem item;
  item.Label = "print";
  EXPECT_EQ(item.Insertion(), "print");
  item.InsertText = "print(${1:x})";
  EXPECT_EQ(item.Insertion(), "print(${1:x})");
}

TEST(Protocol, DecodingKeepsZeroesForMissingMembersAndRefusesWrongTypes) {
  // One record covers a missing member (character), a null one (end) and one Diagnostic has no
  // field for (code).
  Diagnostic d = Json::parse(R"({"range":{"start":{"line":2},"end":null},"message":"m","code":"E1"})")
                     .get<Diagnostic>();
  EXPECT_EQ(d.Range.Start.Line, 2);
  EXPECT_EQ(d.Range.End, Position{});
  EXPECT_EQ(d.Severity, Severity{});
  EXPECT_EQ(d.Message, "m");
  // 4294967296 is 2 to the 32nd power: a whole number, so it passes the integer check and fails on
  // range instead.
  struct Case {
    std::string json, error;
  } cases[] = {
      {R"({"message":3})", "\"message\" is not a string"},
      {R"({"severity":1.5})", "\"severity\" is not an integer"},
      {R"({"severity":4294967296})", "\"severity\" is out of range"},
      {R"({"range":[]})", "the range is not an object"},
      {R"("text")", "the diagnostic is not an object"},
  };
  for (const auto& c : cases) {
    try {
      (void)Json::parse(c.json).get<Diagnostic>();
      ADD_FAILURE() << c.json << " decoded";
    } catch (const DecodeError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

}  // namespace
}  // namespace zg::lsp
