#include "search/file_search.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/thread.hpp"
#include "platform/unicode.hpp"
#include "search/buffer_matches.hpp"
#include "workspace/file_walker.hpp"
#include "workspace/gitignore.hpp"

namespace zg::search {

namespace {

// Bytes read at a time.
constexpr std::size_t blockSize = 1 << 20;
// A line longer than this is searched in parts of this size: matches across a cut are lost,
// but a file without line breaks cannot take all the memory.
constexpr std::size_t maxLine = 64 << 20;
// Lines up to this long are shown whole; longer ones around their match.
constexpr std::size_t shortLine = 320;
constexpr std::size_t contextBefore = 80;
constexpr std::size_t contextAfter = 160;
// The most files a worker takes at once, and how many files waiting are enough.
constexpr std::size_t takeAtOnce = 16;
constexpr std::size_t backlog = 512;
// How much nicer than the loop the workers are.
constexpr int workerNice = 1;

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

FileStamp stampOf(const struct stat& st) {
  return {true,
          static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
          static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_dev)};
}

// The matches of one file's text, taken a block of whole lines at a time.
class Collector {
 public:
  Collector(const Matcher& matcher, const std::optional<std::string>& replace, std::atomic<std::uint64_t>& listed,
            FileHits& hits)
      : matcher_(matcher), replace_(replace), listed_(listed), hits_(hits) {}

  std::uint64_t Count() const { return count_; }

  // text holds whole lines, the first of them line_; the last one may lack its line end. The
  // last block of a file needs no count of its lines.
  void Block(std::string_view text, bool last) {
    if (!matcher_.MayMatch(text, lowered_)) {
      if (!last) line_ += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
      return;
    }
    std::size_t counted = 0;  // line_ + the line breaks before this offset is the line there
    int line = line_;
    std::size_t lineStart = std::string_view::npos;
    RuneColumns cols{std::string_view()};
    Groups groups;
    for (std::size_t from = 0; from <= text.size();) {
      auto m = matcher_.Find(text, from, replace_ ? &groups : nullptr);
      // After the last line break there is no line: "^" or "$" there is the next block's, or
      // nothing at the end of the file.
      if (!m || (m->Start == text.size() && (text.empty() || text.back() == '\n'))) break;
      from = Matcher::After(text, *m);
      ++count_;
      if (listed_.load(std::memory_order_relaxed) >= maxListed ||
          listed_.fetch_add(1, std::memory_order_relaxed) >= maxListed) {
        continue;
      }
      line += static_cast<int>(std::count(text.begin() + counted, text.begin() + m->Start, '\n'));
      counted = m->Start;
      const void* nl = m->Start ? ::memrchr(text.data(), '\n', m->Start) : nullptr;
      std::size_t start = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) + 1 : 0;
      const void* next = ::memchr(text.data() + m->End, '\n', text.size() - m->End);
      std::size_t end = next ? static_cast<std::size_t>(static_cast<const char*>(next) - text.data()) : text.size();
      std::string_view lineText = text.substr(start, end - start);
      if (start != lineStart) {
        lineStart = start;
        cols = RuneColumns(lineText);
        lastPreview_ = -1;
      }
      Hit hit;
      hit.Line = line;
      hit.Col = cols.At(m->Start - start);
      hit.EndCol = cols.At(m->End - start);
      preview(lineText, m->Start - start, m->End - start, hit);
      if (replace_) hit.Replacement = matcher_.Expand(*replace_, groups);
      hits_.Hits.push_back(std::move(hit));
    }
    if (!last) line_ = line + static_cast<int>(std::count(text.begin() + counted, text.end(), '\n'));
  }

 private:
  void preview(std::string_view line, std::size_t from, std::size_t to, Hit& hit) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    to = std::min(to, line.size());
    from = std::min(from, to);
    if (line.size() <= shortLine) {
      // Matches on one short line share its text.
      if (lastPreview_ < 0) {
        lastPreview_ = static_cast<int>(hits_.Previews.size());
        hits_.Previews.emplace_back(line);
      }
      hit.Preview = static_cast<std::uint32_t>(lastPreview_);
      hit.From = static_cast<std::uint32_t>(from);
      hit.To = static_cast<std::uint32_t>(to);
      return;
    }
    std::size_t start = from > contextBefore ? from - contextBefore : 0;
    while (start < from && continuation(line[start])) ++start;
    std::size_t end = std::min(line.size(), std::min(to, from + shortLine) + contextAfter);
    while (end > from && end < line.size() && continuation(line[end])) --end;
    hit.Preview = static_cast<std::uint32_t>(hits_.Previews.size());
    hit.From = static_cast<std::uint32_t>(from - start);
    hit.To = static_cast<std::uint32_t>(std::min(to, end) - start);
    hits_.Previews.emplace_back(line.substr(start, end - start));
  }

  const Matcher& matcher_;
  const std::optional<std::string>& replace_;
  std::atomic<std::uint64_t>& listed_;
  FileHits& hits_;
  std::uint64_t count_ = 0;
  int line_ = 0;
  int lastPreview_ = -1;
  std::string lowered_;
};

}  // namespace

FileFilter::FileFilter(std::string_view globs) {
  std::size_t start = 0;
  while (start <= globs.size()) {
    std::size_t end = globs.find_first_of(";,", start);
    if (end == std::string_view::npos) end = globs.size();
    std::string_view glob = unicode::TrimSpace(globs.substr(start, end - start));
    if (!glob.empty()) globs_.emplace_back(glob);
    start = end + 1;
  }
}

bool FileFilter::Matches(std::string_view relative) const {
  if (globs_.empty()) return true;
  std::string_view name = relative.substr(relative.rfind('/') + 1);
  return std::any_of(globs_.begin(), globs_.end(), [&](const std::string& glob) {
    return workspace::GlobMatch(glob, glob.find('/') == std::string::npos ? name : relative);
  });
}

std::string WalkKey(std::string_view relative) {
  std::string key(relative);
  std::replace(key.begin(), key.end(), '/', '\0');
  return key;
}

bool WalkOrder(const FileHits& a, const FileHits& b) { return WalkKey(a.Relative) < WalkKey(b.Relative); }

FileSearch::FileSearch(std::string root, FileQuery query, std::unordered_map<std::string, Unsaved> unsaved,
                       std::function<void()> ready)
    : root_(CanonicalPath(root)),
      query_(std::move(query)),
      filter_(query_.Files),
      unsaved_(std::move(unsaved)),
      ready_(std::move(ready)) {
  // Two thirds of the cores: past that the workers mostly wait for one another in the kernel,
  // and the loop keeps cores for the screen.
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
  workers_ = std::clamp(cores - cores / 3, 2u, 12u);
  running_ = static_cast<int>(workers_);
  folders_.push_back(root_);
  for (unsigned i = 0; i < workers_; ++i) threads_.emplace_back([this] { work(); });
}

FileSearch::~FileSearch() {
  Cancel();
  threads_.clear();  // joins
}

void FileSearch::Cancel() {
  cancelled_ = true;
  std::lock_guard lock(jobsMu_);
  jobsCv_.notify_all();
}

void FileSearch::list(const std::string& folder) {
  auto entries = workspace::ListFolder(root_, folder, {.Cache = &ignores_});
  std::vector<std::string> folders;
  std::vector<job> files;
  if (entries) {
    for (auto& e : *entries) {
      // Links, FIFOs and devices are left alone.
      if (e.IsLink) continue;
      if (e.IsDir) {
        folders.push_back(std::move(e.Path));
      } else if (e.IsFile && filter_.Matches(e.Relative)) {
        files.push_back({std::move(e.Path), std::move(e.Relative)});
      }
    }
  }
  std::lock_guard lock(jobsMu_);
  for (auto& f : folders) folders_.push_back(std::move(f));
  for (auto& j : files) jobs_.push_back(std::move(j));
  --listing_;
  jobsCv_.notify_all();
}

void FileSearch::work() {
  // Below the loop's priority, so that a busy search never delays the screen.
  LowerPriority(workerNice);
  // Compiled again: each worker has a cache of its own. It compiled once already, so it does.
  auto matcher = Matcher::Compile(query_.Find);
  std::string block;
  std::vector<job> mine;
  while (matcher && !cancelled_) {
    std::string folder;
    {
      std::unique_lock lock(jobsMu_);
      jobsCv_.wait(lock, [&] { return !folders_.empty() || !jobs_.empty() || listing_ == 0 || cancelled_; });
      if (cancelled_ || (folders_.empty() && jobs_.empty())) break;
      if (!folders_.empty() && (jobs_.size() < backlog || folders_.size() > jobs_.size())) {
        // A folder while few files wait, so that there are always files for the others to
        // search; files otherwise, so that the first matches come early.
        folder = std::move(folders_.front());
        folders_.pop_front();
        ++listing_;
      } else {
        // A few files at a time: fewer turns at the lock, and the files still shared out evenly.
        std::size_t take = std::clamp<std::size_t>(jobs_.size() / workers_, 1, takeAtOnce);
        for (std::size_t i = 0; i < take; ++i) {
          mine.push_back(std::move(jobs_.front()));
          jobs_.pop_front();
        }
      }
    }
    if (!folder.empty()) {
      list(folder);
      continue;
    }
    for (const job& j : mine) {
      if (!cancelled_) searchFile(j, *matcher, block);
    }
    mine.clear();
  }
  bool last;
  {
    std::lock_guard lock(jobsMu_);
    jobsCv_.notify_all();
  }
  {
    std::lock_guard lock(outMu_);
    last = --running_ == 0;
  }
  if (last) notify();
}

void FileSearch::searchFile(const job& j, const Matcher& matcher, std::string& block) {
  FileHits hits;
  hits.Path = j.path;
  hits.Relative = j.relative;
  Collector collect(matcher, query_.Replace, listed_, hits);
  if (auto u = unsaved_.find(j.path); u != unsaved_.end()) {
    hits.Version = u->second.Version;
    collect.Block(u->second.Text, true);
    publish(std::move(hits), collect.Count());
    return;
  }
  // Not blocking: what was a file when walked may be a FIFO by now.
  int fd = ::open(j.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  hits.Stamp = stampOf(st);
  if (block.size() < blockSize) block.resize(blockSize);
  std::size_t have = 0;  // bytes of an unfinished line kept at the block's start
  std::uint64_t total = 0;
  bool binary = false;
  for (;;) {
    if (block.size() < have + blockSize) block.resize(have + blockSize);
    ssize_t n = ::read(fd, block.data() + have, blockSize);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      collect.Block(std::string_view(block.data(), have), true);
      break;
    }
    if (::memchr(block.data() + have, 0, static_cast<std::size_t>(n))) {
      binary = true;
      break;
    }
    total += static_cast<std::uint64_t>(n);
    std::size_t filled = have + static_cast<std::size_t>(n);
    // Its size read: the file is done without asking the kernel once more.
    if (total >= static_cast<std::uint64_t>(st.st_size)) {
      collect.Block(std::string_view(block.data(), filled), true);
      break;
    }
    const void* nl = ::memrchr(block.data() + have, '\n', static_cast<std::size_t>(n));
    std::size_t cut = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - block.data()) + 1
                         : (filled >= maxLine ? filled : 0);
    if (cut > 0) collect.Block(std::string_view(block.data(), cut), false);
    std::memmove(block.data(), block.data() + cut, filled - cut);
    have = filled - cut;
    if (cancelled_) break;
  }
  ::close(fd);
  if (binary) {
    // What was listed of it gives its places back.
    listed_.fetch_sub(std::min<std::uint64_t>(hits.Hits.size(), listed_.load()), std::memory_order_relaxed);
    publish(FileHits{}, 0);
    return;
  }
  publish(std::move(hits), collect.Count());
}

void FileSearch::publish(FileHits hits, std::uint64_t matches) {
  {
    std::lock_guard lock(outMu_);
    ++searched_;
    if (matches == 0) return;
    matches_ += matches;
    ++filesMatched_;
    if (!hits.Hits.empty()) out_.push_back(std::move(hits));
  }
  notify();
}

void FileSearch::notify() {
  if (!notified_.exchange(true) && ready_) ready_();
}

Progress FileSearch::Take() {
  notified_ = false;
  Progress p;
  std::lock_guard lock(outMu_);
  p.Files.swap(out_);
  p.Matches = matches_;
  p.Listed = std::min<std::uint64_t>(listed_.load(), maxListed);
  p.Searched = searched_;
  p.FilesMatched = filesMatched_;
  p.Done = running_ == 0;
  return p;
}

}  // namespace zg::search
