#pragma once
// Colouring of Golo source text, and its entry in the syntax registry.

#include <string_view>

#include "syntax/colouring.hpp"
#include "syntax/line_colourer.hpp"

namespace zg::gololang {

syntax::LineColourer Colourer();
// Colours a whole Golo text: one span list per line.
syntax::Colouring Highlight(std::string_view src);
// Registers "golo" (files *.golo and "#!" lines naming golo); called once at start-up.
void Register();

}  // namespace zg::gololang
