#pragma once
// Where a colouring cache reads the lines of a text from.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "syntax/lines.hpp"

namespace zg::syntax {

class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual std::int64_t LineCount() const = 0;
  // Replaces `out` with the first `limit` code points of line i (0 <= i < LineCount()), or all
  // of them when it is shorter, without its line break.
  virtual void CopyLine(std::int64_t i, std::u32string& out, std::size_t limit) const = 0;
};

// The lines of a UTF-8 text, decoded on demand; the text must outlive it.
class TextLines final : public LineSource {
 public:
  explicit TextLines(std::string_view text) : index_(text) {}
  std::int64_t LineCount() const override { return index_.Count(); }
  void CopyLine(std::int64_t i, std::u32string& out, std::size_t limit) const override {
    DecodeLine(index_.Bytes(i), out, limit);
  }

 private:
  LineIndex index_;
};

}  // namespace zg::syntax
