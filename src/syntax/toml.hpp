/*
 * Declares the factory for the colourer of TOML lines.
 */
#pragma once

#include "syntax/line_colourer.hpp"

namespace zg::syntax {

LineColourer TomlColourer();

}  // namespace zg::syntax
