#pragma once
// The one safe way every project file (settings, tools, snippets, agents) is written: a
// temporary file beside it, renamed over it, so a reader sees the old file or the new one and a
// failure leaves the old one as it was.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace zg::projectfile {

inline constexpr mode_t fileMode = 0644;
inline constexpr mode_t dirMode = 0755;

// Writes bytes to path, creating its directory (and missing parents) first. Errors read
// "writing <path>: <cause>".
Result<void> Write(const std::string& path, std::string_view bytes);

// What creating a project file gives back: the file's path in every case, also when the file
// already existed or could not be written, and the failure if there was one.
struct Created {
  std::string path;
  std::optional<Error> error;
};

}  // namespace zg::projectfile
