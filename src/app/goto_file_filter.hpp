#pragma once
// The matching behind Go to file: the project's files, and the best of them for what the user
// typed. The query is split at blanks into fragments, which must all occur in a file's path,
// in order; a fragment in lower case matches either case, one with a capital only itself.
// Better matches come first: the last fragment in the file's name (at its start better still,
// the whole name before its extension best), fragments that start words, fragments that
// follow one another, then shorter paths, then the order of the walk.
//
// A query that only adds to the last one looks only at the files that matched it (and at
// those found since), and only the best `limit` are ranked, so a key costs a pass over what
// still matches, not a sort of every file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zg::app {

class FileFilter {
 public:
  // Files as found by the walk, relative to the project.
  void SetFiles(std::vector<std::string> files);
  void AddFiles(std::vector<std::string> files);
  std::size_t Count() const { return files_.size(); }
  const std::string& File(std::uint32_t i) const { return files_[i]; }

  // The indexes of the best files for the query, at most limit of them, best first.
  std::vector<std::uint32_t> Best(std::string_view query, std::size_t limit);
  // How many files matched the last query.
  std::size_t Matched() const { return matches_.size(); }

 private:
  struct fragment {
    std::string text;
    bool exact;  // holds a capital: matched as it is
  };
  // The file's score for the fragments, or a negative one when they do not all occur; at has
  // room for where each fragment is.
  int score(std::uint32_t i, const std::vector<fragment>& fragments, std::size_t* at) const;

  std::vector<std::string> files_;
  std::vector<std::string> folded_;  // the same in lower case (ASCII)
  // The last query and what matched it among the first `seen_` files.
  std::string query_;
  std::vector<std::uint32_t> matches_;
  std::size_t seen_ = 0;
  bool valid_ = false;
};

}  // namespace zg::app
