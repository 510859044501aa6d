/*
 * Declares the function that yields the line colourer for YAML text.
 */
#pragma once

#include "syntax/line_colourer.hpp"

namespace zg::syntax {

LineColourer YamlColourer();

}  // namespace zg::syntax
