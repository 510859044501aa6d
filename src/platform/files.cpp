#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <random>
#include <utility>

namespace zg {

// Follows links, and gives a default stamp when the file cannot be examined. Times are joined into
// nanoseconds: 2 seconds and 5 nanoseconds become 2000000005.
FileStamp StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  return {true, static_cast<std::int64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim),
          static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_dev)};
}

Result<std::string> ReadFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(SystemError("open " + path, errno));
  std::string data;
  struct stat st {};
  // Opening a directory for reading succeeds, so it is turned away here, before the first read.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Fail(SystemError("read " + path, EISDIR));
  }
  // The size is only a hint for the buffer. The loop reads until end of file, so a file that
  // reports size 0 or grows meanwhile is still read on.
  if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return Fail(SystemError("read " + path, e));
    }
    if (n == 0) break;
    data.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

// Follows links at the last component of the path only. A path that is no link, or that cannot be
// examined, is returned as it stands, so a dangling link resolves to the missing file it names.
// After 40 hops the chain is taken for a loop.
Result<std::string> ResolveLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0) return Fail(SystemError("readlink " + current, errno));
    target.resize(static_cast<std::size_t>(n));
    // A relative target counts from the directory of the link: /a/link pointing to ../b gives /b.
    current = (!target.empty() && target[0] == '/') ? target : JoinPath(DirName(current), target);
  }
  return Fail(SystemError("resolve " + path, ELOOP));
}

namespace {

// One write may take only part of the data, so the rest is offered again until nothing is left. On
// false, errno still holds the reason for the caller.
bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Ten characters out of 36. Each thread has its own generator, so no lock is needed; a clash is
// still possible, and the callers handle it by asking for another name.
std::string uniquePart() {
  static thread_local std::mt19937_64 rng{std::random_device{}() ^
                                          static_cast<std::uint64_t>(::getpid())};
  static constexpr char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  for (int i = 0; i < 10; ++i) out += digits[rng() % 36];
  return out;
}

// An extended attribute of a file; an ACL is one too (system.posix_acl_access).
struct attribute {
  std::string name;
  std::string value;
};

// The file's extended attributes, none where its file system keeps none; false when they
// cannot be read.
bool readAttributes(const std::string& path, std::vector<attribute>& out) {
  // Both the list and each value are fetched in two calls, one for the size and one for the
  // content. If something grew in between, the second call fails and the result is false.
  ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
  if (size < 0) return errno == ENOTSUP;
  std::string names(static_cast<std::size_t>(size), '\0');
  size = ::listxattr(path.c_str(), names.data(), names.size());
  if (size < 0) return false;
  names.resize(static_cast<std::size_t>(size));
  for (std::size_t i = 0; i < names.size();) {
    attribute a{names.c_str() + i, {}};
    // The names lie one after another, each ended by a zero byte, which the 1 steps over.
    i += a.name.size() + 1;
    ssize_t n = ::getxattr(path.c_str(), a.name.c_str(), nullptr, 0);
    if (n < 0) return false;
    a.value.resize(static_cast<std::size_t>(n));
    n = ::getxattr(path.c_str(), a.name.c_str(), a.value.data(), a.value.size());
    if (n < 0) return false;
    a.value.resize(static_cast<std::size_t>(n));
    out.push_back(std::move(a));
  }
  return true;
}

bool setAttributes(int fd, const std::vector<attribute>& attributes) {
  for (const auto& a : attributes) {
    if (::fsetxattr(fd, a.name.c_str(), a.value.data(), a.value.size(), 0) != 0) return false;
  }
  return true;
}

// Writes data at offset `at` of the file, all of it.
bool writeAllAt(int fd, std::string_view data, off_t at) {
  while (!data.empty()) {
    ssize_t n = ::pwrite(fd, data.data(), data.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    at += n;
  }
  return true;
}

// The whole file from its start; false when it cannot be read.
bool readAllAt(int fd, std::string& out) {
  char chunk[1 << 16];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(chunk, static_cast<std::size_t>(n));
    at += n;
  }
}

// Writes data over the file itself, so that it keeps its inode and with it its owner, mode,
// attributes and other names. This is not atomic: the caller holds the whole new text until
// the write succeeded, and when a write fails the old text, read first, is written back as far
// as the file still takes it.
Result<void> writeInPlace(const std::string& target, std::string_view data) {
  int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
  std::string old;
  bool oldKnown = fd >= 0 && readAllAt(fd, old);
  if (fd < 0 && errno == EACCES) fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);  // a file one may only write
  if (fd < 0) return Fail(SystemError("open " + target, errno));
  bool touched = false;
  auto failWith = [&](const std::string& step) -> Result<void> {
    Error err = SystemError(step + " " + target, errno);
    if (touched && !(oldKnown && writeAllAt(fd, old, 0) && ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 &&
                     (::fsync(fd) == 0 || errno == EINVAL))) {
      err = Error(err.Message() + "; the old text could not be put back", err);
    }
    ::close(fd);
    return Fail(err);
  };
  // Room for the new text first, so that a full disk fails before the old text is touched.
  auto size = static_cast<off_t>(data.size());
  if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && (errno == ENOSPC || errno == EDQUOT)) {
    return failWith("allocate");
  }
  touched = true;
  if (!writeAllAt(fd, data, 0)) return failWith("write");
  if (::ftruncate(fd, size) != 0) return failWith("truncate");
  if (::fsync(fd) != 0 && errno != EINVAL) return failWith("sync");
  if (::close(fd) != 0) return Fail(SystemError("close " + target, errno));
  return {};
}

// The temporary file. Where the file system allows, it has no name until it is complete
// (O_TMPFILE), so that a process killed while writing leaves nothing behind; elsewhere it is
// created under its name.
struct tempFile {
  int fd = -1;
  std::string name;     // the name it has, or will be given
  bool named = false;   // whether the name exists on disk
};

Result<tempFile> createTemp(const std::string& dir, const std::function<std::string()>& nextName) {
  tempFile t{-1, nextName(), false};
  // Naming an unnamed file goes through /proc.
  static const bool unnamed = ::access("/proc/self/fd", X_OK) == 0;
  if (unnamed) {
    // Any failure here leads to the named variant below. Mode 0600 keeps the content private to
    // the owner until the final mode is set.
    t.fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (t.fd >= 0) return t;
  }
  for (int attempt = 0; attempt < 100; ++attempt, t.name = nextName()) {
    t.fd = ::open(t.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (t.fd >= 0) {
      t.named = true;
      return t;
    }
    // Only a name already taken is worth another try; other errors would meet the next name as
    // well.
    if (errno != EEXIST) break;
  }
  return Fail(SystemError("create temporary file in " + dir, errno));
}

// Gives the finished file a name by linking its descriptor's entry under /proc, with the flag that
// follows the entry to the open file. A link never replaces an existing file, so a taken name
// leads to a new one, and the step onto the target itself is left to rename.
bool nameTemp(tempFile& t, const std::function<std::string()>& nextName) {
  if (t.named) return true;
  std::string self = "/proc/self/fd/" + std::to_string(t.fd);
  for (int attempt = 0; attempt < 100; ++attempt, t.name = nextName()) {
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, t.name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      t.named = true;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

Result<void> WriteFileAtomic(const std::string& path, std::string_view data,
                             const AtomicWriteOptions& options) {
  std::string target = path;
  if (options.followLinks) {
    auto resolved = ResolveLinks(path);
    if (!resolved) return Fail(resolved.error());
    target = *resolved;
  }
  struct stat old {};
  bool replacing = ::stat(target.c_str(), &old) == 0;
  mode_t mode = replacing && options.keepExistingMode ? old.st_mode & 07777 : options.newFileMode;
  // The identity of a regular file is kept. A replacement would leave its other names with the
  // old text, and lose attributes that cannot be read: such files are written where they are.
  bool keepIdentity = replacing && S_ISREG(old.st_mode);
  std::vector<attribute> attributes;
  if (keepIdentity && (old.st_nlink > 1 || !readAttributes(target, attributes))) return writeInPlace(target, data);

  std::string dir = DirName(target);
  auto nextName = [&] {
    std::string named = options.tempNamedAfterTarget ? BaseName(target) + "-" : "";
    return JoinPath(dir, options.tempPrefix + named + uniquePart() + options.tempSuffix);
  };
  auto temp = createTemp(dir, nextName);
  // A directory the user may not write can hold a file the user may: it is written in place.
  if (!temp && keepIdentity && Is(temp.error(), ErrPermission)) return writeInPlace(target, data);
  if (!temp) return Fail(temp.error());
  auto discard = [&] {
    if (temp->fd >= 0) ::close(temp->fd);
    if (temp->named) ::unlink(temp->name.c_str());
  };
  auto failWith = [&](const std::string& step) -> Result<void> {
    int e = errno;
    discard();
    return Fail(SystemError(step + " " + temp->name, e));
  };
  // The replacement belongs to the old file's owner and group; where that cannot be (another
  // user's file), the file is written in place instead.
  if (keepIdentity && ::fchown(temp->fd, old.st_uid, old.st_gid) != 0) {
    discard();
    return writeInPlace(target, data);
  }
  if (!writeAll(temp->fd, data)) return failWith("write");
  if (::fsync(temp->fd) != 0 && errno != EINVAL) return failWith("sync");
  if (::fchmod(temp->fd, mode) != 0) return failWith("chmod");
  // After the data, since writing drops some attributes (file capabilities).
  if (!setAttributes(temp->fd, attributes)) {
    discard();
    return writeInPlace(target, data);
  }
  if (!nameTemp(*temp, nextName)) return failWith("link");
  int closed = ::close(std::exchange(temp->fd, -1));
  if (closed != 0) return failWith("close");
  if (::rename(temp->name.c_str(), target.c_str()) != 0) return failWith("rename");
  return {};
}

// An empty result means the directory could not be determined; AbsolutePath checks for that.
std::string CurrentDir() {
  std::string buf(static_cast<std::size_t>(PATH_MAX), '\0');
  if (::getcwd(buf.data(), buf.size()) == nullptr) return {};
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

// Works on the text alone and never looks at the disk, so a ".." removes the part before it even
// where that part is a link. "/a/./b//../c" becomes "/a/c", and "a/.." becomes ".".
std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  bool rooted = path[0] == '/';
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part.empty() || part == ".") {
      // skip
    } else if (part == "..") {
      // A ".." cancels a preceding real name. With none left it is kept in a relative path, so
      // "../../x" stays, and dropped at the root, so "/../x" becomes "/x".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

// An absolute name is still placed below dir: "/a" and "/b" give "/a/b".
std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return CleanPath(name);
  if (name.empty()) return CleanPath(dir);
  return CleanPath(std::string(dir) + "/" + std::string(name));
}

// Trailing slashes do not count: "/a/b/" gives "b", while "/" stays "/" and an empty path gives
// ".".
std::string BaseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return ".";
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string(path);
  if (path.size() == 1) return "/";
  return std::string(path.substr(slash + 1));
}

std::string DirName(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // The slash is kept in the cut so that "/a" gives "/" and not ".". A trailing slash does count
  // here: "a/b/" gives "a/b".
  return CleanPath(path.substr(0, slash + 1));
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return CleanPath(path);
  std::string cwd = CurrentDir();
  if (cwd.empty()) return path;
  return JoinPath(cwd, path);
}

// Resolves the longest part of the path that exists and appends the rest, so it also works for
// files yet to be created. If /a links to /r and has no "new", then /a/new/x moves "x" and "new"
// into the tail and ends as /r/new/x.
std::string CanonicalPath(const std::string& path) {
  std::string abs = AbsolutePath(path);
  if (abs.empty() || abs[0] != '/') return abs;
  std::string tail;
  std::string head = abs;
  while (head != "/") {
    if (char* real = ::realpath(head.c_str(), nullptr)) {
      std::string resolved(real);
      std::free(real);
      return tail.empty() ? resolved : JoinPath(resolved, tail);
    }
    std::string base = BaseName(head);
    tail = tail.empty() ? base : base + "/" + tail;
    head = DirName(head);
  }
  return abs;
}

// From /a/b to /a/c/d one part is shared, so one ".." is followed by the rest: "../c/d". Equal
// paths give ".", and an absolute path paired with a relative one gives an empty string.
std::string RelativePath(const std::string& base, const std::string& path) {
  std::string b = CleanPath(base), p = CleanPath(path);
  if ((b[0] == '/') != (p[0] == '/')) return {};
  auto split = [](const std::string& s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
      std::size_t j = s.find('/', i);
      if (j == std::string::npos) j = s.size();
      // Skipping "." leaves a base of "." with no parts, so nothing has to be climbed.
      if (j > i && s.compare(i, j - i, ".") != 0) out.push_back(s.substr(i, j - i));
      i = j + 1;
    }
    return out;
  };
  auto bs = split(b), ps = split(p);
  std::size_t common = 0;
  while (common < bs.size() && common < ps.size() && bs[common] == ps[common]) ++common;
  for (std::size_t k = common; k < bs.size(); ++k) {
    if (bs[k] == "..") return {};  // cannot climb out of an unknown directory
  }
  std::string out;
  for (std::size_t k = common; k < bs.size(); ++k) out += out.empty() ? ".." : "/..";
  for (std::size_t k = common; k < ps.size(); ++k) {
    if (!out.empty()) out += '/';
    out += ps[k];
  }
  return out.empty() ? "." : out;
}

// Looks at the entry itself, so a dangling link exists here, while the two checks below follow
// links and answer false for it.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<std::vector<DirEntry>> ListDir(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return Fail(SystemError("open " + path, errno));
  std::vector<DirEntry> entries;
  for (;;) {
    // Only readdir may leave errno set here: the stat of a dangling link below fails too, and
    // that must not pass for a failed read at the end.
    errno = 0;
    struct dirent* d = ::readdir(dir);
    if (d == nullptr) break;
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    DirEntry e{name, false, false};
    std::string full = JoinPath(path, name);
    // An entry that cannot be examined is listed as a file.
    struct stat st {};
    if (::lstat(full.c_str(), &st) == 0) {
      e.isLink = S_ISLNK(st.st_mode);
      // A link to a directory is marked both as link and as directory.
      e.isDir = S_ISDIR(st.st_mode) || (e.isLink && IsDirectory(full));
    }
    entries.push_back(std::move(e));
  }
  // Saved before closedir can change it; 0 means that the listing reached its end.
  int e = errno;
  ::closedir(dir);
  if (e != 0) return Fail(SystemError("read " + path, e));
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

// Creates missing parents first, from the top down. The recursion ends at a directory that exists,
// or at "/" or ".", whose parent is the path itself.
Result<void> MakeDirs(const std::string& path, mode_t mode) {
  std::string clean = CleanPath(path);
  if (IsDirectory(clean)) return {};
  std::string parent = DirName(clean);
  if (parent != clean) {
    if (auto r = MakeDirs(parent, mode); !r) return r;
  }
  // EEXIST is let through because another process may have made the directory meanwhile; the check
  // below then catches anything there that is not a directory.
  if (::mkdir(clean.c_str(), mode) != 0 && errno != EEXIST) {
    return Fail(SystemError("mkdir " + clean, errno));
  }
  if (!IsDirectory(clean)) return Fail(SystemError("mkdir " + clean, ENOTDIR));
  return {};
}

// Removes the name itself, so for a link the link goes and its target stays.
Result<void> RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return Fail(SystemError("remove " + path, errno));
  return {};
}

// Unset and empty variables look the same to the caller.
std::string GetEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string UserConfigDir() {
  std::string xdg = GetEnv("XDG_CONFIG_HOME");
  // A relative value yields an empty result and does not fall back to HOME, which is consulted
  // only when the variable is unset or empty.
  if (!xdg.empty()) return xdg[0] == '/' ? xdg : std::string();
  std::string home = GetEnv("HOME");
  if (home.empty()) return {};
  return JoinPath(home, ".config");
}

}  // namespace zg
