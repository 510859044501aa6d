/*
 * Declares the factory for the colourer of shell command lines.
 */
#pragma once

#include "syntax/line_colourer.hpp"

namespace zg::syntax {

LineColourer ShellColourer();

}  // namespace zg::syntax
