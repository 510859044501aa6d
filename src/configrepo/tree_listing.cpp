/*
 * Turns a NUL-separated tree listing into a sorted list of regular files, or an error at the first
 * bad record. RegularFiles cuts each record into its fields, has safePath check the path component
 * by component through safeName, filters by type and mode, and sorts at the end with walkOrder.
 * Nothing is returned from a listing that fails partway.
 */
#include "configrepo/tree_listing.hpp"

#include <algorithm>

#include "platform/unicode.hpp"

namespace zg::configrepo {

namespace {

// Accepts lower-case digits only. Empty text passes too, so the caller's length test has to stand
// beside it.
bool isHex(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool safeName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Git itself refuses to write a ".git" in any spelling a case-insensitive file system equates.
  if (unicode::ToLower(name) == ".git") return false;
  if (!unicode::IsValidUTF8(name)) return false;
  for (std::size_t i = 0; i < name.size();) {
    auto [rune, size] = unicode::DecodeRune(name, i);
    // Tested on decoded runes because U+009B, a control some terminals obey, is the two bytes c2
    // 9b in UTF-8, and 9b is also a valid continuation byte in harmless letters.
    if (rune < 0x20 || (rune >= 0x7f && rune <= 0x9f)) return false;
    i += size;
  }
  return true;
}

// A leading, trailing or doubled slash produces an empty component, which safeName refuses; this
// also rules out absolute paths.
bool safePath(std::string_view path) {
  while (true) {
    std::size_t slash = path.find('/');
    if (!safeName(path.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

// Orders paths as a walk that visits each folder's entries by name: "/" ranks below every
// other byte, so "a/x" (inside folder "a") comes before "a.txt".
bool walkOrder(const TreeFile& a, const TreeFile& b) {
  // Adding one reserves rank 0 for the slash, and the cast keeps bytes from 0x80 up above ASCII
  // where char is signed.
  auto rank = [](char c) { return c == '/' ? 0 : static_cast<unsigned char>(c) + 1; };
  return std::lexicographical_compare(a.Path.begin(), a.Path.end(), b.Path.begin(), b.Path.end(),
                                      [&](char x, char y) { return rank(x) < rank(y); });
}

}  // namespace

zg::Result<std::vector<TreeFile>> RegularFiles(std::string_view listing) {
  std::vector<TreeFile> files;
  while (!listing.empty()) {
    std::size_t end = listing.find('\0');
    std::string_view record = listing.substr(0, end);
    listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
    // <mode> SP <type> SP <object> TAB <path>
    std::size_t tab = record.find('\t');
    std::size_t sp1 = record.find(' ');
    std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : record.find(' ', sp1 + 1);
    // Paths may contain spaces, so the second space counts only before the tab. This also keeps
    // the object's length below from wrapping around.
    if (tab == std::string_view::npos || sp2 == std::string_view::npos || sp2 > tab) {
      return Fail(Errorf("unexpected tree entry {}", Quote(record)));
    }
    std::string_view mode = record.substr(0, sp1);
    std::string_view type = record.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string_view object = record.substr(sp2 + 1, tab - sp2 - 1);
    std::string_view path = record.substr(tab + 1);
    // Comes before the type filter, so a badly named link or submodule fails the listing instead
    // of being skipped.
    if (!safePath(path)) return Fail(Errorf("unsafe path {} in the repository", Quote(path)));
    if (type != "blob" || !mode.starts_with("100")) continue;  // links, submodules
    if ((object.size() != 40 && object.size() != 64) || !isHex(object)) {
      return Fail(Errorf("unexpected object id {}", Quote(object)));
    }
    files.push_back({std::string(path), std::string(object)});
  }
  std::sort(files.begin(), files.end(), walkOrder);
  return files;
}

}  // namespace zg::configrepo
