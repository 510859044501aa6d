#pragma once
// A Matcher over a buffer's lines: positions in rune columns, finding forwards and backwards
// with wrap-around the way the find commands step, the matches of one line (for marking the
// lines on screen), and replacing every match as one undo step.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/buffer.hpp"
#include "search/matcher.hpp"

namespace zg::search {

// Byte offsets of one UTF-8 line as the buffer's rune columns: each valid sequence and each
// byte that is not one counts one rune, as the buffer reads the line.
class RuneColumns {
 public:
  explicit RuneColumns(std::string_view text) : text_(text) {}
  // The column of byte offset at; offsets must not decrease between calls, unless Reset.
  int At(std::size_t at);
  void Reset() { byte_ = 0, col_ = 0; }

 private:
  std::string_view text_;
  std::size_t byte_ = 0;
  int col_ = 0;
};

// The matches of line `line`, in order (empty matches included).
std::vector<buffer::Range> MatchesOnLine(const buffer::Buffer& buf, int line, const Matcher& matcher);

// The first match starting at or after from, then from the start of the buffer through from's
// line: as Buffer::Find, with any Matcher.
std::optional<buffer::Range> FindForwards(const buffer::Buffer& buf, const Matcher& matcher, buffer::Position from);
// The last match ending at or before from on its line (the whole line still its context),
// then each line before it, then, wrapping, from the end back to from's line.
std::optional<buffer::Range> FindBackwards(const buffer::Buffer& buf, const Matcher& matcher, buffer::Position from);

// The text that replaces the match at range (a match FindForwards gave) with replacement
// expanded; nullopt when no match starts there any more.
std::optional<std::string> ReplacementAt(const buffer::Buffer& buf, const Matcher& matcher, buffer::Range range,
                                         std::string_view replacement);

// Replaces every match in the buffer, as one undo step, and answers how many it replaced. The
// cursor stays where it was, as far as the new text allows.
int ReplaceAll(buffer::Buffer& buf, const Matcher& matcher, std::string_view replacement);

}  // namespace zg::search
