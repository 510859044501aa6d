#pragma once
// A coloured run of one line.

#include <cstdint>
#include <vector>

#include "syntax/class.hpp"

namespace zg::syntax {

// Columns are code-point indexes into the line without its line break; the run is half-open.
struct Span {
  std::int64_t Start = 0;
  std::int64_t End = 0;
  syntax::Class Class = ClassIdentifier;

  friend bool operator==(const Span&, const Span&) = default;
};

// The spans of one line in the order they were emitted (left to right, without overlap).
using SpanList = std::vector<Span>;

}  // namespace zg::syntax
