#pragma once
// The colouring of a whole text: one span list per line, held in one flat array so that
// colouring a large text does not allocate per line.

#include <cstddef>
#include <span>
#include <vector>

#include "syntax/span.hpp"

namespace zg::syntax {

class Colouring {
 public:
  Colouring() = default;
  // `lines` lines without spans.
  explicit Colouring(std::size_t lines) : ends_(lines, 0) {}

  // The number of lines.
  std::size_t size() const { return ends_.size(); }
  std::span<const Span> operator[](std::size_t line) const {
    std::size_t begin = line == 0 ? 0 : ends_[line - 1];
    return std::span<const Span>(spans_).subspan(begin, ends_[line] - begin);
  }

  // The list the next line's spans are appended to; EndLine closes that line.
  SpanList& Spans() { return spans_; }
  void EndLine() { ends_.push_back(spans_.size()); }

  friend bool operator==(const Colouring&, const Colouring&) = default;

 private:
  SpanList spans_;
  std::vector<std::size_t> ends_;  // per line, one past the index of its last span
};

}  // namespace zg::syntax
