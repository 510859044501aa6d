#pragma once
// The end of a command's output, kept within a byte limit however much the command writes.

#include <cstddef>
#include <string>
#include <string_view>

namespace zg::acp {

class OutputTail {
 public:
  explicit OutputTail(std::size_t limit) : limit_(limit) {}

  void Append(std::string_view bytes);

  struct Text {
    std::string Output;
    bool Truncated = false;  // the start of the output was dropped to keep within the limit
  };
  // The output kept, each carriage return and newline pair as a newline (a terminal ends its
  // lines so), cut from the start to at most the limit, at a character boundary.
  Text Current() const;

 private:
  std::size_t limit_;
  // Line ends already made newlines; up to twice the limit, so that dropping the start costs
  // a copy only once per limit's worth of output.
  std::string kept_;
  bool carriageReturn_ = false;  // the last byte was a carriage return, kept back until the next
  bool dropped_ = false;
};

}  // namespace zg::acp
