#pragma once
// The rules of a .gitignore file, as git reads them: one pattern a line; blank lines and lines
// starting with "#" are ignored; "!" negates; a trailing "/" matches folders only; a pattern
// with a "/" at its start or in its middle is anchored to the file's folder, others match a
// name at any depth; "*" and "?" do not cross "/", "**" does; "[...]" is a set. Trailing
// spaces are dropped unless escaped with "\".

#include <string>
#include <string_view>
#include <vector>

namespace zg::workspace {

class GitIgnore {
 public:
  GitIgnore() = default;
  explicit GitIgnore(std::string_view text);

  enum class Verdict { None, Ignored, Included };
  // What the rules say of a path relative to the file's folder ("a/b.txt", no leading "/"):
  // the last matching rule decides; None when no rule matches.
  Verdict Match(std::string_view relative, bool isDir) const;
  bool Empty() const { return rules_.empty(); }

 private:
  struct rule {
    std::string pattern;
    bool negated = false;
    bool dirOnly = false;
    bool anchored = false;
  };
  std::vector<rule> rules_;
};

// Whether text matches the glob pattern ("*", "?", "[...]", "**" as in .gitignore; "*" and "?"
// never match "/").
bool GlobMatch(std::string_view pattern, std::string_view text);

}  // namespace zg::workspace
