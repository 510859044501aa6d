#pragma once
// Colouring a whole text with a line colourer.

#include <string_view>

#include "syntax/colouring.hpp"
#include "syntax/line_colourer.hpp"

namespace zg::syntax {

// Splits `src` into lines and runs the colourer over them in order, starting from its initial
// state: one span list per line, each line coloured as far as MaxColouredColumns.
Colouring ScanLines(std::string_view src, const LineColourer& colourer);

}  // namespace zg::syntax
