#pragma once
// A conversation as styled, wrapped text lines for the agent view: headings, prose wrapped at
// spaces, code fences coloured by the syntax layer, tool calls with their state, the plan.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "acp/transcript.hpp"
#include "syntax/language.hpp"
#include "syntax/span.hpp"

namespace zg::acp {

// How far prose and code are indented under their heading.
inline constexpr int indent = 2;

struct Line {
  std::string Text;   // as shown, indentation included
  std::string Style;  // a theme key for the whole line; empty for the window's body style
  syntax::SpanList Spans;  // colours of a code line, in columns of Text
  int Region = 0;  // lines of one region are copied together
  friend bool operator==(const Line&, const Line&) = default;
};

// A piece of an agent message: prose, or the inside of a code fence.
struct Block {
  syntax::Language Language;  // a registered language, or empty
  bool Code = false;
  std::string Text;
  friend bool operator==(const Block&, const Block&) = default;
};

// The entries as lines for a view of the given width (in cells) with an empty line
// between entries.
std::vector<Line> Lines(const std::vector<Entry>& entries, std::string_view agentName, int width);

// The lines of a conversation kept per entry: as the conversation grows or its last entry
// streams, only the entries that changed are rendered again. Update gives what Lines gives.
class RenderedLines {
 public:
  const std::vector<Line>& Update(const std::vector<Entry>& entries, std::string_view agentName, int width);
  // What the last Update gave.
  const std::vector<Line>& Current() const { return all_; }

 private:
  struct entryLines {
    Entry entry;
    std::size_t start;  // where its lines begin in all_, after the separating empty line
  };
  std::vector<entryLines> entries_;
  std::string agentName_;
  int width_ = -1;
  std::vector<Line> all_;
};

// The text's lines wrapped at spaces to at most width cells; a word wider than that is split
// between characters. No lines for a width below 1.
std::vector<std::string> Wrap(std::string_view text, int width);

// A message cut into prose and fenced code ("```lang" ... "```"); an unterminated fence runs to
// the end.
std::vector<Block> SplitBlocks(std::string_view text);

}  // namespace zg::acp
