#pragma once
// Journal files on disk: made whole before they get their name, held by the editor that
// writes them (an exclusive lock on the open file, which the kernel drops when that editor
// ends, however it ends), and claimed by another editor only once no one holds them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/process.hpp"

namespace zg::journal {

// The file name part that every journal of the file at path begins with ("" for untitled).
std::string PathKey(const std::string& path);

// A new file, mode 0600, filled by fill (which writes through the descriptor with pwrite), then
// synced, locked and only then named dir/name, replacing what had that name. The locked handle
// comes back for appending; a failure of fill is returned as it is.
Result<UniqueFd> CreateLocked(const std::string& dir, const std::string& name,
                                const std::function<Result<void>(int fd)>& fill);

// All of data at offset.
Result<void> WriteAt(int fd, std::string_view data, std::int64_t offset);

// Appends bytes at offset; a failure cuts the file back to offset so the next append starts
// clean.
Result<void> AppendAt(const UniqueFd& file, std::int64_t offset, std::string_view bytes);

// The whole content of an open file.
Result<std::string> ReadAll(const UniqueFd& file);

// A journal no running editor holds, locked for the one who took it, so that no other editor
// offers it meanwhile. Letting it go (the object going) lets others take it again.
class Claim {
 public:
  // Nothing when the file is held by a running editor, or is gone or was replaced.
  static std::optional<Claim> Take(const std::string& path);

  const std::string& Path() const { return path_; }
  const UniqueFd& File() const { return file_; }

 private:
  Claim(std::string path, UniqueFd file) : path_(std::move(path)), file_(std::move(file)) {}
  std::string path_;
  UniqueFd file_;
};

}  // namespace zg::journal
