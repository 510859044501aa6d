/*
 * Joins a count and a noun, adding "s" for anything but 1, zero included.
 */
#pragma once

#include <string>

#include <fmt/format.h>

namespace zg::app {

// "1 file", "3 files".
inline std::string plural(int count, const std::string& noun) {
  return count == 1 ? "1 " + noun : fmt::format("{} {}s", count, noun);
}

}  // namespace zg::app
