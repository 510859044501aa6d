/*
 * Declares the HTML colourer, which carries open comments from line to line.
 */
#pragma once

#include "syntax/line_colourer.hpp"

namespace zg::syntax {

LineColourer HtmlColourer();

}  // namespace zg::syntax
