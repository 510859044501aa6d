#pragma once
// Reading the members of what an adapter sent, any of which may be missing or of another type
// than the protocol says: a wrong one reads as missing.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json.hpp"

namespace zg::dap {

// The member's text; empty unless it is a string.
inline std::string StringIn(const Json& j, const char* key) {
  if (!j.is_object()) return {};
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The member's number, unless it is not an integer that fits.
inline std::optional<std::int64_t> IntIn(const Json& j, const char* key) {
  if (!j.is_object()) return std::nullopt;
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > INT64_MAX) return std::nullopt;
  return it->get<std::int64_t>();
}

}  // namespace zg::dap
