#pragma once
// Texts written into the executable at build time (generated stamps.cpp).

#include <string_view>

namespace zg::version::stamp {
extern const std::string_view version;   // an exact release tag such as v1.0.3, or empty
extern const std::string_view commit;    // the source revision
extern const std::string_view built;     // RFC 3339 build time in UTC
extern const std::string_view revision;  // the full revision for the build record, or empty
extern const std::string_view modified;  // "true" when the tree had uncommitted changes
}  // namespace zg::version::stamp
