#pragma once
// The colouring of one editor view's text, brought up to date line by line.
//
// The cache keeps the state each line starts in, so it can colour any line without starting
// from the top, and the spans only of lines it was recently asked for. After an edit it
// re-colours from the first changed line and stops as soon as a line ends in the same state as
// before the edit: from there on the old states, shifted by the lines the edit added or
// removed, still hold. It never colours past the lines it is asked for.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/language.hpp"
#include "syntax/line_colourer.hpp"
#include "syntax/line_source.hpp"
#include "syntax/span.hpp"
#include "syntax/state_table.hpp"

namespace zg::syntax {

class Cache {
 public:
  explicit Cache(Language language = {});

  // Sets the language and drops everything coloured.
  void SetLanguage(Language language);
  const Language& CurrentLanguage() const { return language_; }
  // Whether there is a language to colour with.
  bool Enabled() const { return !language_.empty(); }
  // The number of lines of the text last brought up to date.
  std::int64_t LineCount() const { return count_ < 0 ? 0 : count_; }
  // The spans of line i in emission order; empty when the line is out of range or was not
  // coloured by the last Update that covered it.
  std::span<const Span> Line(std::int64_t i) const;

  // After an edit: lines [0, first) are unchanged, and the lines from endNew on are the lines
  // that were at endNew - delta before. A range wider than the edit is allowed.
  void Invalidate(std::int64_t first, std::int64_t endNew, std::int64_t delta);
  // After any change that cannot be described as one edit.
  void InvalidateAll();
  // Makes the spans of lines [from, to) of the source available to Line.
  void Update(const LineSource& source, std::int64_t from, std::int64_t to);

  // Colours the whole text for a buffer revision, unless that revision is already coloured.
  // This is the simple form for small texts; views use the line form above.
  void Update(std::string_view src, std::int64_t revision);

 private:
  struct Entry {
    std::int64_t line;
    SpanList spans;
  };
  using Interval = std::pair<std::int64_t, std::int64_t>;  // lines [first, second)

  void reset(std::int64_t count);
  // Colours line known_ - 1 and moves known_ on.
  void step(const LineSource& source, std::int64_t from, std::int64_t to);
  void scan(const LineSource& source, std::int64_t i);
  void setState(std::int64_t i, LineState state);
  void markDirty(std::int64_t i);
  void clearDirty(std::int64_t i);
  Entry* find(std::int64_t line);
  const Entry* find(std::int64_t line) const;
  void store(std::int64_t line);
  void dropEntry(std::int64_t line);
  void trimEntries(std::int64_t from, std::int64_t to);

  Language language_;
  LineColourer colourer_;
  std::int64_t count_ = -1;       // lines the states describe; -1 when nothing is known
  StateTable starts_;             // the state each line starts in
  std::int64_t known_ = 0;        // starts_[i] is exact for every i < known_
  // Lines whose successor's stored start state may not follow from them, because the line or
  // its own start state changed since; in descending order, so the lowest is at the back.
  std::vector<Interval> dirty_;
  std::vector<Entry> entries_;    // sorted by line
  bool scanned_ = false;          // whole-text form: `revision_` is coloured
  std::int64_t revision_ = 0;
  std::u32string line_;
  SpanList scratch_;
  LineState out_;
};

}  // namespace zg::syntax
