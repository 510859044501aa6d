/*
 * Writes a project's list as one JSON object on a line of its own, and reads it back only if the
 * project's name matches.
 */
#include "app/state_file.hpp"

namespace zg::app {

std::string FormatStateFile(const std::string& project, const char* key, Json list) {
  return DumpJson(Json{{"project", project}, {key, std::move(list)}}) + "\n";
}

std::optional<Json> ParseStateFile(const std::string& project, std::string_view text, const char* key) {
  auto j = ParseJson(text);
  if (!j || !j->is_object()) return std::nullopt;
  auto p = j->find("project");
  auto list = j->find(key);
  // The type is tested first because get would throw on a value that is not a string.
  if (p == j->end() || !p->is_string() || p->get<std::string>() != project) return std::nullopt;
  if (list == j->end() || !list->is_array()) return std::nullopt;
  return std::move(*list);
}

}  // namespace zg::app
