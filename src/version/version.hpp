#pragma once
// The program's version: number, short commit and build time, from the stamps written into the
// executable when it is built, or else from the build's record of its source revision.

#include <optional>
#include <string>

namespace zg::version {

inline constexpr std::size_t shortCommitLength = 7;
inline constexpr std::size_t pseudoTailLength = 28;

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

// What the build knows of its module version and source control state.
struct BuildRecord {
  std::string moduleVersion;
  std::optional<std::string> revision;
  std::optional<std::string> modified;
};

Info Resolve(const Stamps& stamps, const std::optional<BuildRecord>& record);
Info Current();

bool IsPseudoVersion(const std::string& version);

}  // namespace zg::version
