#pragma once
// Duration texts such as "500ms", "2s", "1.5s" and "1m30s": reading them from settings and
// writing them in messages and new files.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zg::settings {

// An optional sign, then one or more numbers (digits with an optional fraction) each followed by
// a unit: ns, us (or µs), ms, s, m, h. "0" alone is zero. Anything else, and a value beyond the
// range of a nanosecond count, gives nullopt.
std::optional<std::chrono::nanoseconds> ParseDuration(std::string_view text);

// "0s"; below a second the value in ns, µs or ms, whichever is the largest giving at least 1
// ("1.5ms"); else hours, minutes and seconds ("2s", "1m30s", "1h0m0s", "1.5s"). Fractions have
// their trailing zeros removed.
std::string FormatDuration(std::chrono::nanoseconds d);

}  // namespace zg::settings
