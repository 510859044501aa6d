/*
 * Writes a project file by making its directory and then handing the bytes to WriteFileAtomic with
 * fixed options; either failure comes back wrapped with the target path.
 */
#include "projectfile/projectfile.hpp"

#include "platform/files.hpp"

namespace zg::projectfile {

Result<void> Write(const std::string& path, std::string_view bytes) {
  if (auto made = MakeDirs(DirName(path), dirMode); !made) {
    return Fail(Wrapf(made.error(), "writing {}", path));
  }
  AtomicWriteOptions options;
  options.newFileMode = fileMode;
  // A replaced file gets fileMode again, whatever permissions it had before.
  options.keepExistingMode = false;
  // The rename replaces whatever the path names, a symbolic link included.
  options.followLinks = false;
  options.tempPrefix = ".projectfile-";
  options.tempSuffix = ".toml";
  options.tempNamedAfterTarget = false;
  if (auto written = WriteFileAtomic(path, bytes, options); !written) {
    return Fail(Wrapf(written.error(), "writing {}", path));
  }
  return {};
}

}  // namespace zg::projectfile
