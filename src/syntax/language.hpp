#pragma once
// The syntax layer's name of a language ("golo", "toml"); empty means no language.

#include <string>
#include <string_view>

namespace zg::syntax {

using Language = std::string;

// "none" for the empty name, the name itself otherwise.
inline std::string_view String(const Language& language) {
  return language.empty() ? std::string_view("none") : std::string_view(language);
}

}  // namespace zg::syntax
