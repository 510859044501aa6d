#pragma once
// File paths and "file" URIs. Paths are compared and used as keys in their canonical form:
// absolute, with symbolic links resolved as far as the path exists.

#include <string>
#include <string_view>

#include "platform/files.hpp"

namespace zg::lsp {

// Absolute with symbolic links resolved; for a file not yet created, the deepest existing
// directory resolved and the rest appended.
using zg::CanonicalPath;

// "file://" and the canonical path, percent-encoded byte by byte except for ASCII letters,
// digits and - _ . ~ $ & + , / : ; = @.
std::string PathToURI(std::string_view path);

// The decoded path of a "file" URI ("/C:/x" losing its leading slash); any other text, or a
// URI that does not parse, is given back unchanged.
std::string URIToPath(std::string_view uri);

}  // namespace zg::lsp
