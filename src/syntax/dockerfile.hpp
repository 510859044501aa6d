/*
 * Declares the colourer for container build files, whose lines are coloured independently.
 */
#pragma once

#include "syntax/line_colourer.hpp"

namespace zg::syntax {

LineColourer DockerfileColourer();

}  // namespace zg::syntax
