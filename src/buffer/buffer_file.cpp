// Opening, reloading and saving the buffer's file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "buffer/buffer.hpp"
#include "buffer/file_lines.hpp"
#include "platform/files.hpp"
#include "platform/memory.hpp"

namespace zg::buffer {

namespace {

// Read at a time, and built into lines, between looks at the context.
constexpr std::size_t kChunk = 1 << 20;
// Reading counts for this share of the progress of opening, building the lines for the rest.
constexpr double kReadShare = 0.5;

Error tooLarge() { return Error("file too large"); }

// The least memory a buffer of a file of `size` bytes can need: its bytes, kept whole, and a
// word for each line, of which a file of the longest lines held in one piece has the fewest
// (longer lines cost more in pieces than the words they save).
std::size_t leastNeed(std::size_t size) { return size + size / (PackedLine::kMaxPiece + 1) * sizeof(PackedLine); }

void progress(const OpenOptions& options, double done) {
  if (options.OnProgress) options.OnProgress(std::clamp(done, 0.0, 1.0));
}

// The file's bytes, refused before reading when even the least its buffer can need reaches the
// limit. Only regular files (and directories, for the error) are opened: opening a FIFO would
// wait for a writer, and a device such as /dev/zero never ends.
Result<std::string> readText(const std::string& path, const OpenOptions& options, std::size_t limit) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return Fail(Error("not a regular file"));
    if (S_ISREG(st.st_mode) && leastNeed(static_cast<std::size_t>(st.st_size)) >= limit) return Fail(tooLarge());
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(SystemError("open " + path, errno));
  auto fail = [fd](Error err) -> Result<std::string> {
    ::close(fd);
    return Fail(std::move(err));
  };
  if (::fstat(fd, &st) != 0) return fail(SystemError("read " + path, errno));
  if (S_ISDIR(st.st_mode)) return fail(SystemError("read " + path, EISDIR));
  const auto size = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
  std::string data;
  data.reserve(size);
  std::vector<char> chunk(kChunk);
  for (;;) {
    if (options.ctx.Done()) return fail(*options.ctx.Err());
    ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(SystemError("read " + path, errno));
    if (n == 0) break;
    data.append(chunk.data(), static_cast<std::size_t>(n));
    // The file may grow while it is read.
    if (leastNeed(data.size()) >= limit) return fail(tooLarge());
    progress(options, kReadShare * static_cast<double>(data.size()) / static_cast<double>(std::max(size, data.size())));
  }
  ::close(fd);
  return data;
}

}  // namespace

std::size_t AffordableBufferMemory() {
  return static_cast<std::size_t>(std::min<std::uint64_t>(INT_MAX, AvailableMemory() / 2));
}

Result<void> Buffer::load(std::string bytes, const OpenOptions& options, std::size_t memoryLimit, double from) {
  auto text = std::make_unique<const std::string>(std::move(bytes));
  const bool crlf = text->find("\r\n") != std::string::npos;
  const char* const end = text->data() + text->size();
  bool mixed = false;
  std::size_t used = text->size(), sinceLook = 0;
  std::optional<Error> failed;
  LineStore lines;
  ForEachFileLine(*text, crlf, [&](std::string_view line) {
    const char* after = line.data() + line.size();
    mixed = mixed || (crlf && after < end && *after == '\n');
    used += sizeof(PackedLine) + PackedLine::Footprint(line);
    if (used >= memoryLimit) {
      failed = tooLarge();
      return false;
    }
    if ((sinceLook += line.size() + 1) >= kChunk) {
      sinceLook = 0;
      if (options.ctx.Done()) {
        failed = *options.ctx.Err();
        return false;
      }
      progress(options, from + (1 - from) * static_cast<double>(after - text->data()) / static_cast<double>(text->size()));
    }
    lines.PushBack(PackedLine::Borrow(line));
    return true;
  });
  if (failed) return Fail(*failed);
  announceWhole();
  crlf_ = crlf;
  mixedLineEnds_ = mixed;
  finalNewline_ = !text->empty() && text->back() == '\n';
  int oldCount = LineCount();
  // The old lines go before the bytes they may borrow from.
  lines_ = std::move(lines);
  loaded_ = std::move(text);
  ++revision_;
  changes_.Note(revision_, 0, oldCount, LineCount());
  undoStack_.clear();
  redoStack_.clear();
  undoSteps_ = 0;
  markSaved();
  anchor_.reset();
  cursor_ = {0, 0};
  return {};
}

Result<Buffer> Buffer::Open(const std::string& path, const OpenOptions& options) {
  Buffer buf;
  buf.path_ = path;
  const std::size_t limit = options.memoryLimit.value_or(AffordableBufferMemory());
  auto data = readText(path, options, limit);
  if (!data) {
    if (Is(data.error(), ErrNotExist)) return buf;
    return Fail(Wrapf(data.error(), "buffer: open {}", path));
  }
  if (auto loaded = buf.load(std::move(*data), options, limit, kReadShare); !loaded) {
    return Fail(Wrapf(loaded.error(), "buffer: open {}", path));
  }
  progress(options, 1);
  return buf;
}

Result<bool> Buffer::Reload() {
  if (path_.empty()) return Fail(ErrNoPath);
  if (Modified()) return Fail(ErrModified);
  const OpenOptions options;
  const std::size_t limit = AffordableBufferMemory();
  auto data = readText(path_, options, limit);
  if (!data) return Fail(Wrapf(data.error(), "buffer: reload {}", path_));
  if (*data == Text()) return false;
  Position keep = cursor_;
  if (auto loaded = load(std::move(*data), options, limit, kReadShare); !loaded) {
    return Fail(Wrapf(loaded.error(), "buffer: reload {}", path_));
  }
  cursor_ = Clamp(keep);
  // Every window keeps its line and column as far as the new text allows.
  for (auto& [id, caret] : parked_) caret = {Clamp(caret.Cursor), std::nullopt};
  return true;
}

Result<void> Buffer::SaveAs(const std::string& path) {
  if (path.empty()) return Fail(ErrNoPath);
  auto fail = [&](const Error& cause) { return Fail(Wrapf(cause, "buffer: save {}", path)); };
  // Through symbolic links: the file replaced is the link's final target; the link stays.
  auto target = ResolveLinks(path);
  if (!target) return fail(target.error());
  // The temporary file is a hidden sibling of the target, ".<name>.<random>", given the
  // target's permission bits, or the default ones when the target cannot be examined.
  AtomicWriteOptions options;
  options.followLinks = false;
  options.keepExistingMode = false;
  options.newFileMode = defaultFileMode;
  if (struct stat st {}; ::stat(target->c_str(), &st) == 0) options.newFileMode = st.st_mode & 0777;
  options.tempPrefix = fmt::format(".{}.", BaseName(*target));
  options.tempNamedAfterTarget = false;
  options.tempSuffix = "";
  if (auto written = WriteFileAtomic(*target, Text(), options); !written) return fail(written.error());
  path_ = path;
  markSaved();
  mixedLineEnds_ = false;  // written with one kind of line end
  return {};
}

}  // namespace zg::buffer
