#pragma once
// File system helpers: stamps, whole-file reads, atomic writes, paths and directory listing.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace zg {

// Existence, size and modification time of a path; all zero for a path that is missing or
// cannot be examined.
// What tells one state of a file from another: a rewrite of the same size within the file
// system's timestamp resolution still changes the change time or, replaced by rename, the
// inode.
struct FileStamp {
  bool exists = false;
  std::int64_t size = 0;
  std::int64_t modTimeNs = 0;     // nanoseconds since the epoch
  std::int64_t changeTimeNs = 0;  // the inode's change time, likewise
  std::uint64_t inode = 0;
  std::uint64_t device = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);

// The whole file. Errors read "open <path>: <cause>" or "read <path>: <cause>".
Result<std::string> ReadFile(const std::string& path);

struct AtomicWriteOptions {
  mode_t newFileMode = 0644;    // for a file that does not exist yet
  bool keepExistingMode = true;  // an existing file keeps its permission bits
  bool followLinks = true;       // write through symbolic links to their final target
  // The temporary file is <dir>/<prefix><name>-<unique><suffix>, or <dir>/<prefix><unique><suffix>
  // when tempNamedAfterTarget is false.
  std::string tempPrefix = ".";
  std::string tempSuffix = ".tmp";
  bool tempNamedAfterTarget = true;
};
// Writes data to a temporary file in the target's directory, flushes it, gives it the old
// file's owner, group, mode and extended attributes (ACLs among them), and renames it over the
// target. The temporary file has no name until it is complete where the file system allows
// it, so even a process killed while writing leaves none behind. A failure leaves the target
// as it was and no temporary file; errors name the failing step ("create temporary file in
// <dir>: ...", "write <tmp>: ...", "rename <tmp>: ...").
//
// A file with other names (hard links), whose owner or attributes the replacement could not
// keep (another user's file), or in a directory where no temporary file may be created, is
// written in place instead: the same inode truncated and written, which keeps everything about
// it but is not atomic. When that write fails the old text is written back as far as the file
// takes it. Its errors name the target ("open <path>: ...", "write <path>: ..."), and say when
// the old text could not be put back.
Result<void> WriteFileAtomic(const std::string& path, std::string_view data,
                             const AtomicWriteOptions& options = {});

// The final target of a path through any chain of symbolic links (relative links resolved
// against their directory); the path itself when it is not a link. At most 40 links.
Result<std::string> ResolveLinks(const std::string& path);

std::string CurrentDir();                        // empty when it cannot be determined
std::string AbsolutePath(const std::string& path);  // lexically cleaned; unchanged on failure
// Absolute, with symbolic links resolved; for a path that does not exist yet, the deepest
// existing ancestor resolved and the rest appended.
std::string CanonicalPath(const std::string& path);
std::string CleanPath(std::string_view path);  // lexical: removes ".", "..", doubled slashes
std::string JoinPath(std::string_view dir, std::string_view name);
std::string BaseName(std::string_view path);
std::string DirName(std::string_view path);
// The path relative to base, possibly beginning with ".."; nullopt-like empty when impossible.
std::string RelativePath(const std::string& base, const std::string& path);

bool Exists(const std::string& path);  // any kind, without following a final link
bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);

struct DirEntry {
  std::string name;
  bool isDir = false;   // following links
  bool isLink = false;
};
// Entries of a directory in ascending byte order of name, without "." and "..".
Result<std::vector<DirEntry>> ListDir(const std::string& path);

Result<void> MakeDirs(const std::string& path, mode_t mode = 0755);
Result<void> RemoveFile(const std::string& path);

// $XDG_CONFIG_HOME when set and absolute, else $HOME/.config, else empty.
std::string UserConfigDir();
std::string GetEnv(const char* name);  // empty when unset

}  // namespace zg
