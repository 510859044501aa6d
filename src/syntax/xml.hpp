/*
 * Declares the factory for the colourer of XML lines.
 */
#pragma once

#include "syntax/line_colourer.hpp"

namespace zg::syntax {

LineColourer XmlColourer();

}  // namespace zg::syntax
