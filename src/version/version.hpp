#pragma once
// The program's version: number, short commit and build time, from the stamps written into the
// executable when it is built, or else from the build's record of its source revision.

#include <optional>
#include <string>

namespace zg::version {

inline constexpr std::size_t shortCommitLength = 7;

struct Info {
  std::string Number;
  std::string Commit;
  std::string Built;

  std::string String() const;
  // "2026-09-20 07:18 UTC" for an RFC 3339 build time, the text unchanged otherwise.
  std::string BuiltAt() const;
};

// The three texts stamped in at build time; any may be empty.
struct Stamps {
  std::string version;
  std::string commit;
  std::string built;
};

// What the build knows of its source control state: the revision, and whether the tree had
// changes ("true").
struct BuildRecord {
  std::optional<std::string> revision;
  std::optional<std::string> modified;
};

// The stamped version when there is one; else "devel" ("devel-dirty" with changes) and the
// revision from the record, or "unknown" without one.
Info Resolve(const Stamps& stamps, const std::optional<BuildRecord>& record);
Info Current();

}  // namespace zg::version
