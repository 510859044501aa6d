#pragma once
// The state files of a project (its recent files, its last desktop): a JSON object naming the
// project it belongs to, so that a file read from the wrong folder is not taken for this
// project's, and holding one list.

#include <optional>
#include <string>
#include <string_view>

#include "platform/json.hpp"

namespace zg::app {

std::string FormatStateFile(const std::string& project, const char* key, Json list);
// The list under key; nothing when the text is not such a file, or is another project's.
std::optional<Json> ParseStateFile(const std::string& project, std::string_view text, const char* key);

}  // namespace zg::app
