/*
 * Splits a web address into host, owner, repository, reference and folder, and builds clone
 * addresses from the result. Parse lets ParseURL check and decode the text, cuts the path into
 * segments, and asks treeMarker where the repository ends; without a marker the last segment is
 * the repository. The reference is provisionally a single segment, because the address alone can't
 * show whether a branch name goes on past a slash.
 */
#include "configrepo/source.hpp"

#include <optional>
#include <vector>

#include "configrepo/url.hpp"
#include "platform/unicode.hpp"

namespace zg::configrepo {

namespace {

// Outer slashes are dropped, but a doubled one inside leaves an empty segment: "/o//r/" gives "o",
// "" and "r", which lets Parse refuse a missing name.
std::vector<std::string> split(std::string_view path) {
  while (path.starts_with('/')) path.remove_prefix(1);
  while (path.ends_with('/')) path.remove_suffix(1);
  std::vector<std::string> out;
  if (path.empty()) return out;
  std::size_t i = 0;
  while (true) {
    std::size_t j = path.find('/', i);
    out.emplace_back(path.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  return out;
}

std::string join(const std::vector<std::string>& segments, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += '/';
    out += segments[i];
  }
  return out;
}

struct Marker {
  std::size_t repo;  // index of the repository segment
  std::size_t rest;  // index of the first segment after the marker
};

// The first segment, from the third on, that introduces a reference and a folder.
std::optional<Marker> treeMarker(const std::vector<std::string>& s) {
  auto is = [&](std::size_t i, std::initializer_list<std::string_view> words) {
    if (i >= s.size()) return false;
    for (std::string_view w : words) {
      if (s[i] == w) return true;
    }
    return false;
  };
  // Starting at index 2 leaves one segment for the owner and one for the repository, so "o/tree"
  // is a repository called "tree".
  for (std::size_t i = 2; i < s.size(); ++i) {
    if (s[i] == "-" && is(i + 1, {"tree", "blob"})) return Marker{i - 1, i + 2};
    if (s[i] == "src" && is(i + 1, {"branch", "tag", "commit"})) return Marker{i - 1, i + 2};
    if (is(i, {"tree", "blob"})) return Marker{i - 1, i + 1};
  }
  return std::nullopt;
}

}  // namespace

std::array<std::string, 2> Source::CloneURLs() const {
  std::string tail = "/" + Owner + "/" + Repo + ".git";
  return {"https://" + Host + tail, "https://git." + Host + tail};
}

zg::Result<Source> Parse(std::string_view rawURL) {
  std::string_view text = unicode::TrimSpace(rawURL);
  auto url = ParseURL(text);
  if (!url) return Fail(Wrapf(url.error(), "configrepo: {} is not a URL", Quote(text)));
  if ((url->Scheme != "https" && url->Scheme != "http") || url->Host.empty()) {
    return Fail(Errorf("configrepo: {} is not an https URL of a repository", Quote(text)));
  }
  std::vector<std::string> segments = split(url->Path);
  auto noRepository = [&] {
    return Fail(Errorf("configrepo: {} names no repository (want https://host/owner/repo/…)", Quote(text)));
  };
  if (segments.size() < 2 || segments[0].empty() || segments[1].empty()) return noRepository();

  // Without a marker, rest equals the segment count, meaning no reference. For "group/sub/repo"
  // this is {2, 3}, so the owner becomes "group/sub".
  Marker marker{segments.size() - 1, segments.size()};
  if (auto found = treeMarker(segments)) marker = *found;
  Source src;
  src.Host = url->Host;
  src.Owner = join(segments, 0, marker.repo);
  src.Repo = segments[marker.repo];
  if (src.Repo.ends_with(".git")) src.Repo.resize(src.Repo.size() - 4);
  // A segment that was just ".git" has become empty only now, after the earlier check for empty
  // segments.
  if (src.Repo.empty()) return noRepository();
  // An address ending in its marker, such as "o/repo/tree", has rest 3 of 3 segments and keeps Ref
  // and Path empty.
  if (marker.rest < segments.size()) {
    src.Ref = segments[marker.rest];
    src.Path = join(segments, marker.rest + 1, segments.size());
  }
  return src;
}

}  // namespace zg::configrepo
