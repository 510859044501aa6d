#pragma once
// The theme files compiled into the program (generated from themes/*.toml at build time).

#include <span>
#include <string_view>

namespace zg::theme {

struct BuiltinFile {
  std::string_view name;  // the file name without ".toml"
  std::string_view text;
};

// Every built-in theme file, in ascending byte order of name.
std::span<const BuiltinFile> BuiltinFiles();

}  // namespace zg::theme
