#pragma once

#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace zg::app {

// "1 file", "3 files".
inline std::string plural(int count, const std::string& noun) {
  return count == 1 ? "1 " + noun : fmt::format("{} {}s", count, noun);
}
// "1 match", "3 matches": nouns whose plural is not the noun and "s".
inline std::string plural(std::uint64_t count, const std::string& noun, const std::string& nouns) {
  return fmt::format("{} {}", count, count == 1 ? noun : nouns);
}

}  // namespace zg::app
