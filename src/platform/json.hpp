#pragma once
// JSON values (nlohmann) and a parse that returns an error instead of throwing.

#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/error.hpp"

namespace zg {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Parses text; invalid JSON fails with the parser's description. Invalid UTF-8 inside strings
// is refused by the parser, so callers give it text from outside as it came.
Result<Json> ParseJson(std::string_view text);
// Serialises with invalid UTF-8 replaced, never throwing.
std::string DumpJson(const Json& value);

}  // namespace zg
