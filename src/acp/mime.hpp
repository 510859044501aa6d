#pragma once
// The MIME type an agent is told for a mentioned file, and the file URI it is named by.

#include <map>
#include <string>
#include <string_view>

namespace zg::acp {

// By the lower-cased extension of the path's last element: a fixed table for the languages
// agents see most, then the system's table (/etc/mime.types), else "text/plain".
std::string MimeType(std::string_view path);

// Extension (with its point, lower case) to type, from text in the mime.types format: a type
// and its extensions on a line, "#" starting a comment. The first line naming an extension wins.
std::map<std::string, std::string, std::less<>> ParseMimeTypes(std::string_view text);

// "file://" and the absolute path, with the bytes that would end or change a URI's path
// (spaces, "%", "#", "?", controls, non-ASCII) percent-encoded.
std::string FileURI(std::string_view path);

}  // namespace zg::acp
