// Opening, reloading and saving the buffer's file.
#include <sys/stat.h>

#include <climits>

#include "buffer/buffer.hpp"
#include "buffer/file_lines.hpp"
#include "platform/files.hpp"

namespace zg::buffer {

namespace {

// The file's bytes, refusing files too large for int line and column numbers. Only regular
// files (and directories, for ReadFile's own error) are read: opening a FIFO would wait for a
// writer, and a device such as /dev/zero never ends.
Result<std::string> readText(const std::string& path) {
  if (struct stat st {}; ::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return Fail(Error("not a regular file"));
    if (st.st_size >= INT_MAX) return Fail(Error("file too large"));
  }
  auto data = ReadFile(path);
  if (data && data->size() >= static_cast<std::size_t>(INT_MAX)) return Fail(Error("file too large"));
  return data;
}

}  // namespace

void Buffer::load(std::string bytes) {
  auto text = std::make_unique<const std::string>(std::move(bytes));
  crlf_ = text->find("\r\n") != std::string::npos;
  finalNewline_ = !text->empty() && text->back() == '\n';
  LineStore lines;
  ForEachFileLine(*text, crlf_, [&](std::string_view line) { lines.PushBack(PackedLine::Borrow(line)); });
  announceWhole();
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
}

Result<Buffer> Buffer::Open(const std::string& path) {
  Buffer buf;
  buf.path_ = path;
  auto data = readText(path);
  if (!data) {
    if (Is(data.error(), ErrNotExist)) return buf;
    return Fail(Wrapf(data.error(), "buffer: open {}", path));
  }
  buf.load(std::move(*data));
  return buf;
}

Result<bool> Buffer::Reload() {
  if (path_.empty()) return Fail(ErrNoPath);
  if (Modified()) return Fail(ErrModified);
  auto data = readText(path_);
  if (!data) return Fail(Wrapf(data.error(), "buffer: reload {}", path_));
  if (*data == Text()) return false;
  Position keep = cursor_;
  load(std::move(*data));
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
  return {};
}

}  // namespace zg::buffer
