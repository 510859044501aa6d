#pragma once
// Short one-line texts made from what agents send.

#include <string>
#include <string_view>

#include "platform/json.hpp"

namespace zg::acp {

// The text on one line: newlines become spaces, every run of white space one space, and none
// is left at either end.
std::string OneLine(std::string_view text);

// What a tool is about, from its raw input: the first non-empty of the members "cmd",
// "command", "path", "file_path", "pattern", "query" and "url" that is a string, a number, a
// boolean or a list of words (a command's, joined as a shell would read them back), on one
// line; "" when the input is no object or has none of them.
std::string Summary(const Json& rawInput);

}  // namespace zg::acp
