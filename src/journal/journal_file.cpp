/*
 * Puts journal files on disk and decides who holds them. CreateLocked fills, syncs and locks a
 * file before giving it its name, and returns the handle that AppendAt can go on writing to.
 * Claim::Take tries for the same exclusive flock, so it fails while the writer's handle is open.
 * Offsets are passed in by the caller or counted locally, and no function here relies on the
 * descriptor's file position.
 */
#include "journal/journal_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include <fmt/format.h>

#include "platform/files.hpp"

namespace zg::journal {

namespace {

bool writeAllAt(int fd, std::string_view data, off_t offset) {
  while (!data.empty()) {
    ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // pwrite may write less than asked, so the loop goes on with the rest at the advanced offset.
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

std::string uniquePart() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return fmt::format("{:016x}", rng());
}

// Makes the new name last: the folder's entry is synced too.
void syncDir(const std::string& dir) {
  // Failures are ignored here: the file already has its name, and only its lasting through a power
  // cut is at stake.
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string PathKey(const std::string& path) {
  // FNV-1a: short, stable across runs and machines.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : path) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return fmt::format("{:016x}", h);
}

Result<void> WriteAt(int fd, std::string_view data, std::int64_t offset) {
  if (writeAllAt(fd, data, static_cast<off_t>(offset))) return {};
  return Fail(SystemError("write", errno));
}

Result<UniqueFd> CreateLocked(const std::string& dir, const std::string& name,
                                const std::function<Result<void>(int fd)>& fill) {
  std::string target = JoinPath(dir, name);
  std::string temp = JoinPath(dir, "." + name + "." + uniquePart());
  // Unnamed until complete where the file system allows it, so a kill leaves nothing half
  // made; elsewhere a hidden name that no one reads as a journal.
  bool unnamed = true;
  UniqueFd f(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!f) {
    unnamed = false;
    f = UniqueFd(::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!f) return Fail(SystemError("create " + temp, errno));
  }
  auto fail = [&](const std::string& step) {
    // errno is saved first, because unlink may overwrite it.
    int e = errno;
    if (!unnamed) ::unlink(temp.c_str());
    return Fail(SystemError(step, e));
  };
  if (auto filled = fill(f.Get()); !filled) {
    if (!unnamed) ::unlink(temp.c_str());
    return Fail(filled.error());
  }
  // The data reaches the disk before the file gets its name, so a crash cannot leave the name on a
  // file whose content was never written.
  if (::fdatasync(f.Get()) != 0) return fail("sync " + target);
  // A new file: the lock is free.
  if (::flock(f.Get(), LOCK_EX | LOCK_NB) != 0) return fail("lock " + target);
  if (unnamed) {
    std::string self = "/proc/self/fd/" + std::to_string(f.Get());
    // linkat cannot replace an existing name, so the unnamed file first gets the temporary one.
    // The /proc entry is a symbolic link to the open file, hence the follow flag.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      return fail("link " + target);
    }
  }
  // rename swaps the name in one step: anyone opening target finds either the old file or the
  // complete new one.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int e = errno;
    ::unlink(temp.c_str());
    return Fail(SystemError("rename " + target, e));
  }
  syncDir(dir);
  return f;
}

Result<void> AppendAt(const UniqueFd& file, std::int64_t offset, std::string_view bytes) {
  if (writeAllAt(file.Get(), bytes, offset)) return {};
  int e = errno;
  (void)::ftruncate(file.Get(), offset);
  return Fail(SystemError("append", e));
}

Result<std::string> ReadAll(const UniqueFd& file) {
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0) return Fail(SystemError("stat", errno));
  std::string out(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::pread(file.Get(), out.data() + got, out.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(SystemError("read", errno));
    // The file became shorter after fstat; the resize below drops the part that was not read.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

std::optional<Claim> Claim::Take(const std::string& path) {
  UniqueFd f(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!f) return std::nullopt;
  // LOCK_NB makes this return at once when the file is held, instead of waiting for the holder to
  // finish.
  if (::flock(f.Get(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  // Taken, but perhaps of a file its writer replaced meanwhile: only the one under the name counts.
  struct stat opened {}, named {};
  // The lock belongs to the open file, not to its name. If a rename put a new file there after the
  // open, the inode numbers differ and the claim is given up. lstat matches O_NOFOLLOW above: a
  // symbolic link under the name does not count.
  if (::fstat(f.Get(), &opened) != 0 || ::lstat(path.c_str(), &named) != 0) return std::nullopt;
  if (opened.st_ino != named.st_ino || opened.st_dev != named.st_dev || !S_ISREG(opened.st_mode)) return std::nullopt;
  return Claim(path, std::move(f));
}

}  // namespace zg::journal
