#include "journal/writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

#include <fmt/format.h>

namespace zg::journal {

namespace {

FileStamp stampOf(const struct stat& st) {
  auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  return {true, static_cast<std::int64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim),
          static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_dev)};
}

// Said when the file a journal begins from is not as stamped: its text must come from the loop.
const Error errChanged = Error::Identity("journal: the file changed");

// The journal's base is copied from the file a piece at a time, so the writer holds no more of
// a large file than a piece; the file must be as stamped before and after.
constexpr std::size_t copyPiece = 1 << 20;

Result<std::int64_t> copyBase(const FileBase& base, Start& start, int to) {
  UniqueFd from(::open(base.Path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!from || ::fstat(from.Get(), &st) != 0 || stampOf(st) != base.Stamp) return Fail(errChanged);
  std::string piece(copyPiece, '\0');
  std::int64_t done = 0;
  auto offset = static_cast<std::int64_t>(start.Head().size());
  while (done < base.Stamp.size) {
    ssize_t n = ::pread(from.Get(), piece.data(), piece.size(), static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(errChanged);
    std::string_view got(piece.data(), static_cast<std::size_t>(n));
    start.Add(got);
    if (auto w = WriteAt(to, got, offset + done); !w) return Fail(w.error());
    done += n;
  }
  if (::fstat(from.Get(), &st) != 0 || stampOf(st) != base.Stamp) return Fail(errChanged);
  return done;
}

std::string newInstance() {
  std::random_device rd;
  return fmt::format("{:08x}{:08x}", rd(), rd());
}

}  // namespace

Writer::Writer(std::string dir, Callbacks callbacks)
    : dir_(std::move(dir)), instance_(newInstance()), callbacks_(std::move(callbacks)) {
  if (Enabled()) thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

Writer::~Writer() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  cv_.notify_all();
  thread_.join();
}

void Writer::submit(op o) {
  if (!Enabled()) return;
  bool wake;
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(o));
    ++submitted_;
    wake = !gathering_;
  }
  if (wake) cv_.notify_all();
}

JournalId Writer::Begin(const Header& header, Base base) {
  JournalId id;
  std::string name;
  {
    std::lock_guard lock(mu_);
    id = nextId_++;
    // Named after the file, so that the journals of one file are found without reading the others.
    name = fmt::format("{}-{}-{}.journal", PathKey(header.Path), instance_, id);
    names_[id] = name;
  }
  submit(beginOp{id, std::move(name), header, std::move(base)});
  return id;
}

void Writer::Append(JournalId id, Frame frame) { submit(appendOp{id, std::move(frame)}); }
void Writer::Restart(JournalId id, std::string text) { submit(restartOp{id, std::move(text)}); }
void Writer::End(JournalId id) { submit(endOp{id}); }
void Writer::Remove(std::string path, std::optional<Claim> claim) {
  submit(removeOp{std::move(path), std::move(claim)});
}
void Writer::Write(std::string path, std::string bytes) { submit(writeOp{std::move(path), std::move(bytes)}); }

std::string Writer::FileOf(JournalId id) const {
  std::lock_guard lock(mu_);
  auto it = names_.find(id);
  return it == names_.end() ? std::string() : JoinPath(dir_, it->second);
}

void Writer::Flush() {
  if (!Enabled()) return;
  std::unique_lock lock(mu_);
  std::uint64_t ticket = submitted_;
  ++flushing_;
  cv_.notify_all();
  cv_.wait(lock, [&] { return completed_ >= ticket; });
  --flushing_;
}

void Writer::run(std::stop_token stop) {
  std::unique_lock lock(mu_);
  while (true) {
    bool dirty = false;
    for (const auto& [id, j] : journals_) dirty = dirty || j.dirty;
    auto syncDue = lastSync_ + syncInterval;
    auto hurried = [&] { return stop.stop_requested() || flushing_ > 0; };
    auto ready = [&] { return !queue_.empty() || stop.stop_requested() || (dirty && flushing_ > 0); };
    if (dirty) {
      cv_.wait_until(lock, stop, syncDue, ready);
    } else {
      cv_.wait(lock, stop, ready);
    }
    // Changes come a key at a time: those of the next batchInterval go into one batch, handed
    // over without waking the thread and written away from the frames that show them.
    if (!queue_.empty() && !hurried()) {
      gathering_ = true;
      cv_.wait_for(lock, stop, batchInterval, hurried);
      gathering_ = false;
    }
    std::deque<op> batch;
    batch.swap(queue_);
    std::uint64_t upTo = submitted_;
    bool hurry = hurried();
    lock.unlock();
    for (auto& o : batch) process(o);
    if (hurry || std::chrono::steady_clock::now() >= lastSync_ + syncInterval) syncDirty();
    lock.lock();
    // Flush waits for writes to be synced: done only once nothing is left dirty.
    bool clean = true;
    for (const auto& [id, j] : journals_) clean = clean && !j.dirty;
    if (clean) completed_ = upTo;
    cv_.notify_all();
    if (stop.stop_requested() && queue_.empty() && clean) return;
  }
}

void Writer::process(op& o) {
  std::visit(
      [this](auto& op) {
        using T = std::decay_t<decltype(op)>;
        if constexpr (std::is_same_v<T, beginOp>) {
          begin(op);
        } else if constexpr (std::is_same_v<T, appendOp>) {
          append(op);
        } else if constexpr (std::is_same_v<T, restartOp>) {
          auto it = journals_.find(op.id);
          if (it == journals_.end()) return;
          it->second.waiting = false;
          start(it->second, op.text);
          removeDeferred();
        } else if constexpr (std::is_same_v<T, endOp>) {
          auto it = journals_.find(op.id);
          if (it == journals_.end()) return;
          if (it->second.file) ::unlink(JoinPath(dir_, it->second.name).c_str());
          journals_.erase(it);
          removeDeferred();
        } else if constexpr (std::is_same_v<T, removeOp>) {
          // The text the file held may live on in a journal begun before: not while one is
          // still without its text.
          deferred_.push_back(std::move(op));
          removeDeferred();
        } else if constexpr (std::is_same_v<T, writeOp>) {
          if (!ensureDir()) return;
          AtomicWriteOptions options;
          options.newFileMode = 0600;
          options.keepExistingMode = false;
          options.followLinks = false;
          if (auto r = MakeDirs(DirName(op.path), 0700); !r) return failed(op.path, r.error());
          if (auto r = WriteFileAtomic(op.path, op.bytes, options); !r) return failed(op.path, r.error());
          succeeded();
        }
      },
      o);
}

void Writer::removeDeferred() {
  for (const auto& [id, j] : journals_) {
    if (j.waiting) return;
  }
  // After what came before has reached the disk.
  syncDirty();
  for (auto& r : deferred_) ::unlink(r.path.c_str());
  deferred_.clear();
}

void Writer::begin(beginOp& o) {
  open& j = journals_[o.id];
  j.name = std::move(o.name);
  j.header = std::move(o.header);
  if (auto* text = std::get_if<std::string>(&o.base)) {
    start(j, *text);
    return;
  }
  const FileBase& base = std::get<FileBase>(o.base);
  // A file that was not there when the text was read is an empty text while it still is not.
  if (!base.Stamp.exists && !Exists(base.Path)) {
    start(j, "");
    return;
  }
  Start s(j.header, static_cast<std::size_t>(std::max<std::int64_t>(base.Stamp.size, 0)));
  bool changed = false;
  start(j, s, [&](int fd) -> Result<std::int64_t> {
    auto copied = copyBase(base, s, fd);
    changed = !copied && Is(copied.error(), errChanged);
    return copied;
  });
  if (!changed) return;
  j.waiting = true;
  if (callbacks_.OnTextWanted) callbacks_.OnTextWanted(o.id);
}

bool Writer::start(open& j, std::string_view base) {
  Start s(j.header, base.size());
  s.Add(base);
  return start(j, s, [&](int fd) -> Result<std::int64_t> {
    if (auto w = WriteAt(fd, base, static_cast<std::int64_t>(s.Head().size())); !w) return Fail(w.error());
    return static_cast<std::int64_t>(base.size());
  });
}

// Writes the journal anew, its start's head and the base that writeBase writes after it,
// replacing the file it had; a failure leaves that file as it was, to be appended to still.
bool Writer::start(open& j, Start& s, const std::function<Result<std::int64_t>(int fd)>& writeBase) {
  if (!ensureDir()) return false;
  std::int64_t size = 0;
  auto made = CreateLocked(dir_, j.name, [&](int fd) -> Result<void> {
    auto base = writeBase(fd);
    if (!base) return Fail(base.error());
    // The head goes last: its checksum covers the base.
    s.Finish();
    size = static_cast<std::int64_t>(s.Head().size()) + *base;
    return WriteAt(fd, s.Head(), 0);
  });
  if (!made) {
    if (!Is(made.error(), errChanged)) failed(JoinPath(dir_, j.name), made.error());
    return false;
  }
  j.file = std::move(*made);
  j.size = j.baseSize = size;
  j.dirty = false;
  succeeded();
  return true;
}

void Writer::append(appendOp& o) {
  auto it = journals_.find(o.id);
  if (it == journals_.end() || it->second.waiting) return;
  open& j = it->second;
  if (!j.file) return;  // its start failed: what it would add to is not there
  std::string bytes = EncodeFrame(o.frame);
  if (auto r = AppendAt(j.file, j.size, bytes); !r) return failed(JoinPath(dir_, j.name), r.error());
  j.size += static_cast<std::int64_t>(bytes.size());
  j.dirty = true;
  succeeded();
  auto grown = static_cast<std::size_t>(j.size - j.baseSize);
  if (grown > compactAfter && grown > static_cast<std::size_t>(j.baseSize)) compact(j);
}

// The changes folded into the base: a journal read back no slower than its text.
void Writer::compact(open& j) {
  auto bytes = ReadAll(j.file);
  auto contents = bytes ? Decode(*bytes) : Result<Contents>(Fail(bytes.error()));
  if (contents && start(j, Replay(*contents))) return;
  if (!contents) failed(JoinPath(dir_, j.name), contents.error());
  // Not tried again until the changes have grown as much once more.
  j.baseSize = j.size;
}

void Writer::syncDirty() {
  for (auto& [id, j] : journals_) {
    if (!j.dirty || !j.file) continue;
    if (::fdatasync(j.file.Get()) != 0) failed(JoinPath(dir_, j.name), SystemError("sync", errno));
    j.dirty = false;
  }
  lastSync_ = std::chrono::steady_clock::now();
}

bool Writer::ensureDir() {
  if (dirMade_) return true;
  if (auto r = MakeDirs(dir_, 0700); !r) {
    failed(dir_, r.error());
    return false;
  }
  // Another user may have no business reading what is kept here.
  ::chmod(dir_.c_str(), 0700);
  dirMade_ = true;
  return true;
}

void Writer::failed(const std::string& what, const Error& err) {
  if (std::exchange(failing_, true)) return;
  if (callbacks_.OnError) callbacks_.OnError(fmt::format("Cannot keep unsaved changes in {}: {}", what, err.Message()));
}

}  // namespace zg::journal
