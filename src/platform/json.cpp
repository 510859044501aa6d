/*
 * Catches the library's exceptions at the parse boundary, and dumps compactly on one line without
 * indentation.
 */
#include "platform/json.hpp"

namespace zg {

Result<Json> ParseJson(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    return Fail(Error(e.what()));
  }
}

std::string DumpJson(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace zg
