#pragma once
// Colour values of theme entries: the 16 palette names, the extended named colours as 24-bit
// values, "#rrggbb", and the values that set no colour at all.

#include <optional>
#include <string_view>

#include "platform/error.hpp"
#include "platform/style.hpp"

namespace zg::theme {

// The colour a theme entry's value names; nullopt for "", "default" and "-" (in any case, not
// trimmed), which leave the colour the entry builds on. Names are matched exactly after leading
// and trailing white space is removed; anything else fails with "unknown colour %q".
Result<std::optional<Color>> ParseColor(std::string_view value);

}  // namespace zg::theme
