#pragma once
// A conversation as styled, wrapped text lines for the agent view: headings, prose wrapped at
// spaces, code fences coloured by the syntax layer, tool calls with their state, the plan.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "acp/transcript.hpp"
#include "syntax/language.hpp"
#include "syntax/span.hpp"

namespace zg::acp {

// How far prose and code are indented under their heading.
inline constexpr int indent = 2;
// A diff of more lines than this shows as its counts until it is expanded.
inline constexpr int diffInlineLines = 12;

struct Line {
  std::string Text;   // as shown, indentation included
  std::string Style;  // a theme key for the whole line; empty for the window's body style
  syntax::SpanList Spans = {};  // colours of a code line, in columns of Text
  int Region = 0;  // lines of one region are copied together
  // On the lines of a tool call's diff: the entry's number in the conversation and the
  // diff's index in the entry.
  std::int64_t Entry = -1;
  int Diff = -1;
  friend bool operator==(const Line&, const Line&) = default;
};

// Whether the diff of an entry (by its number in the conversation) is shown whole.
using ExpandedDiffs = std::function<bool(std::uint64_t entry, int diff)>;

// A piece of an agent message: prose, or the inside of a code fence.
struct Block {
  syntax::Language Language;  // a registered language, or empty
  bool Code = false;
  std::string Text;
  friend bool operator==(const Block&, const Block&) = default;
};

// The entries as lines for a view of the given width (in cells) with an empty line
// between entries; long diffs collapsed unless expanded says otherwise.
std::vector<Line> Lines(const std::vector<Entry>& entries, std::string_view agentName, int width,
                        const ExpandedDiffs& expanded = {});

// The lines of a conversation kept per entry: as the conversation grows or its last entry
// streams, only the entries that changed are rendered again, so a frame costs what changed
// and what is shown rather than the whole conversation. The lines equal what Lines gives for
// the copy's entries, region numbers apart (SameRegion compares those).
class RenderedLines {
 public:
  void Update(const TranscriptCopy& copy, int width, const ExpandedDiffs& expanded = {});
  // The entry of that number is rendered again at the next Update (its diff was expanded).
  void Invalidate(std::uint64_t entry) { invalid_.insert(entry); }
  std::size_t Size() const { return starts_.empty() ? 0 : starts_.back(); }
  const Line& operator[](std::size_t i) const;
  bool SameRegion(std::size_t i, std::size_t j) const;
  // All lines, numbered as Lines numbers them.
  std::vector<Line> All() const;

 private:
  std::size_t entryOf(std::size_t line) const;
  std::vector<std::vector<Line>> entries_;  // each with its own regions; -1 for the separator
  std::vector<std::size_t> starts_;         // where each entry's lines begin; the total last
  std::uint64_t dropped_ = 0;
  int width_ = -1;
  std::set<std::uint64_t> invalid_;
};

// The text's lines wrapped at spaces to at most width cells; a word wider than that is split
// between characters. No lines for a width below 1.
std::vector<std::string> Wrap(std::string_view text, int width);

// A message cut into prose and fenced code ("```lang" ... "```"); an unterminated fence runs to
// the end.
std::vector<Block> SplitBlocks(std::string_view text);

}  // namespace zg::acp
