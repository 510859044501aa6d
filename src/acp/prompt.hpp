#pragma once
// What a prompt is made of: the user's text with project files named after "@" and long pasted
// texts standing in it as tokens, and the content blocks the agent is sent for it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "acp/protocol.hpp"
#include "platform/error.hpp"

namespace zg::acp {

// A project file named in a prompt: "@" and Name in the text stand for the file at Path.
struct Mention {
  std::string Name;  // relative to the project directory, as typed after "@"
  std::string Path;  // the full path
  friend bool operator==(const Mention&, const Mention&) = default;
};

// A long pasted text that the prompt holds as Token until it is sent.
struct Paste {
  std::string Token;
  std::string Text;
  friend bool operator==(const Paste&, const Paste&) = default;
};

using ReadFunc = std::function<Result<std::string>(const std::string& path)>;

// The prompt's content blocks: text blocks, with a block for each mention that stands in the
// text as "@" and its name followed by white space or the end (the longest name wins, then
// the first listed). A mention is embedded as a "resource" with the file's text when embed is
// true and read gives the text, and linked as a "resource_link" otherwise. Paste tokens in the
// text blocks are replaced by their texts.
std::vector<ContentBlock> PromptBlocks(std::string_view text, const std::vector<Paste>& pastes,
                                       const std::vector<Mention>& mentions, bool embed, const ReadFunc& read);

// The part of a file an agent asked for: from line (counted from 1; nullopt or below 1 for the
// first) at most limit lines (nullopt or negative: all), each ended by a newline, with "\r\n"
// read as a line end. With neither given, the text as it is.
std::string CutLines(std::string_view text, std::optional<std::int64_t> line, std::optional<std::int64_t> limit);

}  // namespace zg::acp
