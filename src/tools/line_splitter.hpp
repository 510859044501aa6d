#pragma once
// Cuts a byte stream into lines: a line ends at a line feed, a carriage return just before it
// is dropped, and a last line without a line feed is still a line. A line longer than the
// limit is cut there (at the start of a UTF-8 sequence) and marked as cut with the mark
// appended; the rest of it, up to its line feed, is skipped, so memory stays bounded and the
// stream is still read to its end.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zg::tools {

class LineSplitter {
 public:
  using Emit = std::function<void(std::string)>;

  LineSplitter(std::size_t maxLine, std::string cutMark) : maxLine_(maxLine), cutMark_(std::move(cutMark)) {}

  // Emits every line the bytes complete.
  void Feed(std::string_view bytes, const Emit& emit);
  // Emits what is left as the last line, if anything is.
  void Finish(const Emit& emit);

 private:
  void emitPartial(const Emit& emit);

  std::size_t maxLine_;
  std::string cutMark_;
  std::string partial_;
  bool skipping_ = false;  // inside a line that was already cut
};

}  // namespace zg::tools
