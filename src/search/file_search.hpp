#pragma once
// Searching the project's files: worker threads walk the project's folders with the project's
// walker (no .git, nothing .gitignore ignores, no links), a folder each at a time, and search
// the files whose names pass the filter, each file whole — the unsaved text of an open document
// instead of its file — and put what they found where the loop takes it, a batch at a time. Files that look binary (a NUL byte) are skipped,
// and so is anything that is not a regular file, so a FIFO or a device never blocks a worker.
//
// A file is read a block at a time, searched a block of whole lines at a time, so a huge file
// costs memory for its longest line only, and a sparse file of zeros ends at its first block.
//
// Only the first maxListed matches are kept with their lines; the rest are counted.

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/files.hpp"
#include "search/matcher.hpp"
#include "workspace/file_walker.hpp"

namespace zg::search {

inline constexpr std::size_t maxListed = 200000;

// The text of a file open with unsaved changes, and the document's version of it.
struct Unsaved {
  std::string Text;
  std::uint64_t Version = 0;
};

// File names to search: globs separated by ";" or "," ("*.golo;*.md"). A glob without "/"
// matches a file's name, one with "/" its path from the project's root. Empty: every file.
class FileFilter {
 public:
  explicit FileFilter(std::string_view globs);
  bool Matches(std::string_view relative) const;

 private:
  std::vector<std::string> globs_;
};

struct FileQuery {
  Query Find;
  std::string Files;  // the filter, as FileFilter reads it
  // Replacing: each match carries the text that replaces it.
  std::optional<std::string> Replace;
};

// One match: on line Line (from 0), rune columns [Col, EndCol), shown as bytes [From, To) of
// the file's preview Preview.
struct Hit {
  int Line = 0;
  int Col = 0;
  int EndCol = 0;
  std::uint32_t Preview = 0;
  std::uint32_t From = 0;
  std::uint32_t To = 0;
  std::string Replacement;
};

struct FileHits {
  std::string Path;       // the project's root (made canonical) joined with Relative
  std::string Relative;
  // The lines shown: a short line whole, a long one cut around its match; no line end.
  std::vector<std::string> Previews;
  std::vector<Hit> Hits;
  // What was searched: the file as it was (size, times, inode), or an open document's
  // version of its unsaved text.
  FileStamp Stamp;
  std::optional<std::uint64_t> Version;
};

// Whether a comes before b in the walk's order (folder by folder, names in byte order), for
// sorting what the workers found in any order.
bool WalkOrder(const FileHits& a, const FileHits& b);
// A key whose plain byte order is that order: the path with each "/" as the lowest byte, so
// that a folder's entries come right after it. Sorting many files by keys made once is cheap.
std::string WalkKey(std::string_view relative);

struct Progress {
  std::vector<FileHits> Files;  // files with matches found since the last Take
  std::uint64_t Matches = 0;    // every match so far, listed or not
  std::uint64_t Listed = 0;     // those kept with their lines
  std::uint64_t FilesMatched = 0;  // files with matches so far, listed or not
  std::uint64_t Searched = 0;   // files searched so far
  bool Done = false;
};

class FileSearch {
 public:
  // Starts searching root. The matcher must have compiled (Matcher::Compile) from query.Find.
  // ready is called on a worker when something new waits to be taken and nothing taken was
  // waiting: a wake-up of the loop, which then takes it all with Take.
  FileSearch(std::string root, FileQuery query, std::unordered_map<std::string, Unsaved> unsaved,
             std::function<void()> ready);
  ~FileSearch();
  FileSearch(const FileSearch&) = delete;
  FileSearch& operator=(const FileSearch&) = delete;

  const FileQuery& Query() const { return query_; }
  // What was found since the last call, with the counts so far.
  Progress Take();
  // Stops the walk and the workers; what they found stays to be taken. Done once they stopped.
  void Cancel();

 private:
  struct job {
    std::string path;
    std::string relative;
  };
  void work();
  // Lists a folder: its files to search, its folders to list.
  void list(const std::string& folder);
  // Searches one file or unsaved text and hands on what it found.
  void searchFile(const job& j, const Matcher& matcher, std::string& block);
  void publish(FileHits hits, std::uint64_t matches);
  void notify();

  std::string root_;
  workspace::IgnoreCache ignores_;  // the .gitignore files of the folders listed so far
  FileQuery query_;
  FileFilter filter_;
  const std::unordered_map<std::string, Unsaved> unsaved_;
  std::function<void()> ready_;
  std::atomic<bool> cancelled_{false};

  std::mutex jobsMu_;
  std::condition_variable jobsCv_;
  std::deque<std::string> folders_;  // to list, from the root
  std::deque<job> jobs_;             // files to search
  int listing_ = 0;                  // folders being listed

  std::mutex outMu_;
  std::vector<FileHits> out_;
  std::uint64_t matches_ = 0;
  std::uint64_t filesMatched_ = 0;
  std::uint64_t searched_ = 0;
  int running_ = 0;  // workers still at work
  std::atomic<std::uint64_t> listed_{0};
  std::atomic<bool> notified_{false};

  unsigned workers_ = 1;
  std::vector<std::jthread> threads_;
};

}  // namespace zg::search
