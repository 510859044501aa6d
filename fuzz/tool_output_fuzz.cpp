// Lines of a tool's output from arbitrary bytes: finding the place a line names never crashes,
// and a place found is one the line holds: its path is part of the line, its numbers above 0.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "search/locations.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  auto place = zg::search::ParseLocation(line);
  if (!place) return 0;
  if (place->Path.empty() || line.find(place->Path) == std::string_view::npos) std::abort();
  if (place->Line <= 0 || place->Col < 0) std::abort();
  return 0;
}
