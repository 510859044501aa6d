/*
 * Hands out the Markdown line colourer, which carries an open fence between lines.
 */
#pragma once

#include "syntax/line_colourer.hpp"

namespace zg::syntax {

LineColourer MarkdownColourer();

}  // namespace zg::syntax
