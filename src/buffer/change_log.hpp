#pragma once
// Which lines recent revisions of a buffer touched, so that caches keyed by line (colouring,
// layout) can redo only the lines that changed.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace zg::buffer {

// The lines touched since some revision, in the current line numbering:
// lines [0, first) are unchanged, and every current line from endNew on is the line that was
// at endNew - delta at that revision, unchanged. first == endNew means nothing changed.
struct LineChange {
  int first = 0;
  int endNew = 0;
  int delta = 0;
  bool operator==(const LineChange&) const = default;
};

class ChangeLog {
 public:
  // How many of the latest changes are remembered.
  static constexpr std::size_t kDepth = 1024;

  // One change that took the text from revision - 1 to revision: lines [first, oldEnd) of the
  // text before were replaced by lines [first, newEnd) of the text after.
  void Note(std::uint64_t revision, int first, int oldEnd, int newEnd);
  // The changes after `since`, merged; empty when `since` is older than what is remembered or
  // newer than the latest revision noted.
  std::optional<LineChange> Since(std::uint64_t since, std::uint64_t current) const;

 private:
  struct Entry {
    std::uint64_t revision;
    int first;
    int oldEnd;
    int newEnd;
  };
  std::deque<Entry> entries_;
  std::uint64_t base_ = 0;  // the oldest revision the entries lead away from
};

}  // namespace zg::buffer
