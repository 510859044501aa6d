/*
 * Lists a directory's journals, claims each candidate, then decodes and replays it, and returns
 * those the caller wants with their claims still held.
 */
#include "journal/store.hpp"

#include <algorithm>

#include "platform/files.hpp"

namespace zg::journal {

namespace {

std::vector<Orphan> orphansIn(const std::string& dir, const std::string& prefix,
                         const std::function<bool(const Header&)>& wanted) {
  std::vector<Orphan> out;
  auto entries = ListDir(dir);
  if (!entries) return out;
  for (const auto& e : *entries) {
    if (e.isDir || e.name.starts_with(".") || !e.name.starts_with(prefix) || !e.name.ends_with(".journal")) continue;
    // Claimed before it is read: a journal that another editor holds is skipped here. A claim not
    // moved into the result ends with its loop pass.
    auto claim = Claim::Take(JoinPath(dir, e.name));
    if (!claim) continue;
    auto bytes = ReadAll(claim->File());
    if (!bytes) continue;
    auto contents = Decode(*bytes);
    if (!contents || !wanted(contents->Header)) continue;
    // Replayed before the contents are moved away below.
    std::string text = Replay(*contents);
    out.push_back({std::move(*claim), std::move(*contents), std::move(text)});
  }
  std::stable_sort(out.begin(), out.end(), [](const Orphan& a, const Orphan& b) {
    return a.Contents.Header.Started < b.Contents.Header.Started;
  });
  return out;
}

}  // namespace

std::vector<Orphan> FindOrphans(const std::string& dir, const std::function<bool(const Header&)>& wanted) {
  return orphansIn(dir, "", wanted);
}

std::vector<Orphan> FindOrphansOf(const std::string& dir, const std::string& path) {
  // The name's key narrows down what is read; the path in the header decides.
  return orphansIn(dir, PathKey(path) + "-", [&](const Header& h) { return h.Path == path; });
}

}  // namespace zg::journal
