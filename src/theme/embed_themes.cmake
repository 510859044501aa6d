# Writes OUTPUT, a C++ source defining zg::theme::BuiltinFiles() over the bytes of every
# THEMES_DIR/*.toml. Run as a build step so that editing a theme file rebuilds the program.
file(GLOB files "${THEMES_DIR}/*.toml")
list(SORT files)

set(arrays "")
set(entries "")
set(index 0)
# CMake's regular expressions have no counted repetition.
string(REPEAT "0x..," 16 sixteen)
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME_WLE)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # Sixteen bytes to a line; the trailing 0 keeps the array non-empty.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(${sixteen})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "const unsigned char file${index}[] = {\n    ${bytes}0};\n")
  string(APPEND entries "    {\"${name}\", {reinterpret_cast<const char*>(file${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(source "// Generated from the theme files by embed_themes.cmake; do not edit.
#include \"theme/builtin.hpp\"

namespace zg::theme {
namespace {

${arrays}
const BuiltinFile files[] = {
${entries}};

}  // namespace

std::span<const BuiltinFile> BuiltinFiles() { return files; }

}  // namespace zg::theme
")
file(WRITE "${OUTPUT}" "${source}")
