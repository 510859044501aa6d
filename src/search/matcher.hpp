#pragma once
// What to look for and how: a text taken literally or as a regular expression, with or without
// case, anywhere or as whole words. A Matcher finds it in UTF-8 text, a line or a whole file;
// a match never crosses a line break, so a file's matches are its lines' matches.
//
// Regular expressions are RE2's: matching takes time linear in the text whatever the pattern,
// so no pattern can hang the editor. With whole words the pattern is wrapped so that the
// search still makes one pass over the text: a match is kept only where no word rune (a
// letter, a decimal digit or "_") stands right before or right after it.
//
// A Matcher may be shared between threads; each one that searches a lot should compile its
// own, so that they do not share the regular expression's cache.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace re2 {
class RE2;
class FilteredRE2;
}

namespace zg::search {

struct Query {
  std::string Text;
  bool MatchCase = false;
  bool WholeWords = false;
  bool Regex = false;
  bool operator==(const Query&) const = default;
};

// A match: bytes [Start, End) of the text searched.
struct Span {
  std::size_t Start = 0;
  std::size_t End = 0;
  bool operator==(const Span&) const = default;
};

// Group 0 is the whole match, 1 to 9 the pattern's groups; a group that took no part is empty.
using Groups = std::array<std::string_view, 10>;

class Matcher {
 public:
  // Fails with "Not a regular expression: <why>" for a pattern RE2 refuses. An empty text
  // matches nothing, and so does a literal text that holds a line break.
  static Result<Matcher> Compile(const Query& query);

  const Query& Of() const { return query_; }

  // The first match that starts at or after byte from (a rune boundary) of text; the text
  // before from still counts as context for "^", "\b" and whole words. An empty match is a
  // match: callers that step through matches move on by a rune after one (see ForEach).
  std::optional<Span> Find(std::string_view text, std::size_t from, Groups* groups = nullptr) const;

  // Calls fn(span) for each match in text, left to right, until it answers false.
  template <class Fn>
  void ForEach(std::string_view text, Fn&& fn, std::size_t from = 0) const {
    while (from <= text.size()) {
      auto m = Find(text, from);
      if (!m || !fn(*m)) return;
      from = After(text, *m);
    }
  }
  // Where the search for the match after m starts: its end, or a rune further after an empty
  // match (past the end of the text after one at the end).
  static std::size_t After(std::string_view text, Span m) {
    return m.End > m.Start ? m.End : m.End + runeLength(text, m.End);
  }

  // False when the text cannot hold a match, found without the regular expression: what the
  // pattern cannot match without (its literal parts) is looked for first, in the text lowered
  // into scratch. A search of many texts asks this before looking for matches.
  bool MayMatch(std::string_view text, std::string& scratch) const;

  // The text that replaces a match. Taken as it is for a literal search; for a regular
  // expression \0 to \9 and $0 to $9 stand for the groups, \n and \t for a line break and a
  // tab, \\ and $$ for a backslash and a dollar; any other backslash stays as written.
  std::string Expand(std::string_view replacement, const Groups& groups) const;

 private:
  // Bytes of the rune at pos, 1 past the end (so a loop over empty matches ends).
  static std::size_t runeLength(std::string_view text, std::size_t pos);
  std::optional<Span> findLiteral(std::string_view text, std::size_t from, Groups* groups) const;
  std::optional<Span> findRegex(std::string_view text, std::size_t from, Groups* groups) const;

  Query query_;
  // Nothing can match: an empty text, or a literal one with a line break.
  bool never_ = false;
  // Case-sensitive literal texts are found with memmem; everything else with RE2.
  std::shared_ptr<const re2::RE2> re_;
  int groups_ = 0;  // the pattern's own groups, at most 9 used
  // For MayMatch: the texts a match needs, lower-case, and how they combine; none when the
  // pattern needs no such text or needs one beyond ASCII.
  std::shared_ptr<const re2::FilteredRE2> filter_;
  std::vector<std::string> atoms_;
};

// Whether a word rune stands right before start or right after end in text (line breaks and
// the text's ends count as non-word): such a span is not a whole word.
bool TouchesWord(std::string_view text, std::size_t start, std::size_t end);

}  // namespace zg::search
