#include "app/goto_file_filter.hpp"

#include <algorithm>

namespace zg::app {

namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = fold(c);
  return out;
}

bool separator(char c) { return c == '/' || c == '_' || c == '-' || c == '.' || c == ' '; }

// Whether a match at pos starts a word: the path's start, after a separator, or a capital
// after a lower-case letter.
bool wordStart(std::string_view path, std::size_t pos) {
  if (pos == 0 || separator(path[pos - 1])) return true;
  return path[pos] >= 'A' && path[pos] <= 'Z' && path[pos - 1] >= 'a' && path[pos - 1] <= 'z';
}

constexpr int inName = 1000;        // the last fragment lies in the file's name
constexpr int atNameStart = 500;    // ... and begins it
constexpr int wholeStem = 500;      // ... and is all of it before the extension
constexpr int startsWord = 100;     // per fragment
constexpr int followsOn = 50;       // per fragment right after the one before
// The path's length counts against it (one point a byte) up to this.
constexpr int maxLengthPenalty = 99;

}  // namespace

void FileFilter::SetFiles(std::vector<std::string> files) {
  files_.clear();
  folded_.clear();
  valid_ = false;
  AddFiles(std::move(files));
}

void FileFilter::AddFiles(std::vector<std::string> files) {
  files_.reserve(files_.size() + files.size());
  folded_.reserve(files_.size() + files.size());
  for (auto& f : files) {
    folded_.push_back(folded(f));
    files_.push_back(std::move(f));
  }
}

int FileFilter::score(std::uint32_t i, const std::vector<fragment>& fragments, std::size_t* at) const {
  const std::string& path = files_[i];
  if (fragments.empty()) return std::max(0, maxLengthPenalty - static_cast<int>(path.size()));
  auto hay = [&](const fragment& f) -> std::string_view { return f.exact ? path : folded_[i]; };
  // Each fragment where it first occurs after the one before; the last one in the file's name
  // when it occurs there too.
  std::size_t from = 0;
  for (std::size_t k = 0; k < fragments.size(); ++k) {
    std::size_t pos = hay(fragments[k]).find(fragments[k].text, from);
    if (pos == std::string_view::npos) return -1;
    at[k] = pos;
    from = pos + fragments[k].text.size();
  }
  std::size_t slash = path.rfind('/');
  std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  const fragment& last = fragments.back();
  std::size_t& lastAt = at[fragments.size() - 1];
  if (lastAt < name) {
    if (std::size_t p = hay(last).find(last.text, name); p != std::string_view::npos) lastAt = p;
  }

  int s = 0;
  if (lastAt >= name) {
    s += inName;
    if (lastAt == name) {
      s += atNameStart;
      std::size_t dot = path.find('.', name + 1);
      std::size_t stem = (dot == std::string::npos ? path.size() : dot) - name;
      if (stem == last.text.size()) s += wholeStem;
    }
  }
  for (std::size_t k = 0; k < fragments.size(); ++k) {
    if (wordStart(path, at[k])) s += startsWord;
    if (k > 0 && at[k] == at[k - 1] + fragments[k - 1].text.size()) s += followsOn;
  }
  return s + std::max(0, maxLengthPenalty - static_cast<int>(path.size()));
}

std::vector<std::uint32_t> FileFilter::Best(std::string_view query, std::size_t limit) {
  std::vector<fragment> fragments;
  for (std::size_t pos = 0; pos < query.size();) {
    std::size_t end = query.find(' ', pos);
    if (end == std::string_view::npos) end = query.size();
    if (end > pos) {
      std::string text(query.substr(pos, end - pos));
      bool exact = std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
      fragments.push_back({exact ? text : folded(text), exact});
    }
    pos = end + 1;
  }

  // A query that only adds to the last one can only match what that one matched.
  std::vector<std::uint32_t> candidates;
  if (valid_ && query.starts_with(query_)) {
    candidates = std::move(matches_);
  } else {
    seen_ = 0;
  }
  for (std::size_t i = seen_; i < files_.size(); ++i) candidates.push_back(static_cast<std::uint32_t>(i));

  struct scored {
    int score;
    std::uint32_t index;
  };
  std::vector<scored> hits;
  hits.reserve(candidates.size());
  matches_.clear();
  matches_.reserve(candidates.size());
  std::vector<std::size_t> at(fragments.size());
  for (std::uint32_t i : candidates) {
    int s = score(i, fragments, at.data());
    if (s < 0) continue;
    matches_.push_back(i);
    hits.push_back({s, i});
  }
  query_ = std::string(query);
  seen_ = files_.size();
  valid_ = true;

  std::size_t shown = std::min(limit, hits.size());
  std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(shown), hits.end(),
                    [](const scored& a, const scored& b) { return a.score != b.score ? a.score > b.score : a.index < b.index; });
  std::vector<std::uint32_t> best;
  best.reserve(shown);
  for (std::size_t k = 0; k < shown; ++k) best.push_back(hits[k].index);
  return best;
}

}  // namespace zg::app
