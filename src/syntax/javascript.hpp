/*
 * Declares the JavaScript colourer, which carries open comments and templates across lines.
 */
#pragma once

#include "syntax/line_colourer.hpp"

namespace zg::syntax {

LineColourer JavaScriptColourer();

}  // namespace zg::syntax
