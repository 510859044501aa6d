#pragma once
// Changing one key of a TOML file's text in place, keeping the rest of the text (comments,
// layout, other tables) as the user wrote it.

#include <string>
#include <string_view>

namespace zg::settings {

// The text with key of [table] set to the quoted value: the key's first line is rewritten
// (keeping its indentation, the spacing before "=" and a trailing comment); a missing key is
// added right after the table's header; a missing table is appended at the end.
std::string RewriteKey(std::string_view text, std::string_view table, std::string_view key,
                       std::string_view value);

}  // namespace zg::settings
