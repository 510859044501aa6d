#pragma once
// Splitting a text into the lines a colourer sees.
//
// A text is decoded as UTF-8 with every invalid byte read as U+FFFD; each line feed ends a
// line, the end of the text ends the last one, and a carriage return at the very end of a line
// is dropped. A text always has at least one line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zg::syntax {

// Decodes the bytes of one line (without its line feed) into `out`, dropping a final carriage
// return; with a limit, only the line's first `limit` code points.
void DecodeLine(std::string_view bytes, std::u32string& out, std::size_t limit = SIZE_MAX);

std::vector<std::u32string> SplitLines(std::string_view src);

// Where each line of a text begins, and how many code points it has.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);

  std::string_view Text() const { return text_; }
  std::int64_t Count() const { return static_cast<std::int64_t>(starts_.size()); }
  // Byte offset of line i's first byte.
  std::int64_t Start(std::int64_t i) const { return starts_[i]; }
  // Code points of line i; a carriage return just before the line's line feed is not counted.
  std::int64_t RuneLen(std::int64_t i) const { return runeLens_[i]; }
  // The bytes of line i without its line feed.
  std::string_view Bytes(std::int64_t i) const;

 private:
  std::string_view text_;
  std::vector<std::int64_t> starts_;
  std::vector<std::int64_t> runeLens_;
};

}  // namespace zg::syntax
