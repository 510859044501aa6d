#include "search/matcher.hpp"

#include <re2/filtered_re2.h>
#include <re2/re2.h>

#include <algorithm>
#include <cstring>

#include "buffer/buffer.hpp"
#include "platform/unicode.hpp"

namespace zg::search {

namespace {

// The shortest literal part of a pattern worth looking for first.
constexpr int minAtom = 3;

// Word runes as buffer::IsWordRune has them, for the whole-word wrapper.
constexpr std::string_view notWord = "[^\\p{L}\\p{Nd}_]";

std::size_t runeStartBefore(std::string_view text, std::size_t pos) {
  std::size_t start = pos - 1;
  // Back over at most three continuation bytes to the rune's first byte.
  for (int i = 0; i < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; ++i) --start;
  if (unicode::DecodeRune(text, start).size != pos - start) return pos - 1;  // a stray byte
  return start;
}

bool wordBefore(std::string_view text, std::size_t pos) {
  if (pos == 0) return false;
  return buffer::IsWordRune(unicode::DecodeRune(text, runeStartBefore(text, pos)).rune);
}

bool wordAt(std::string_view text, std::size_t pos) {
  return pos < text.size() && buffer::IsWordRune(unicode::DecodeRune(text, pos).rune);
}

re2::StringPiece piece(std::string_view s) { return {s.data(), s.size()}; }
std::string_view view(re2::StringPiece s) { return {s.data(), s.size()}; }

}  // namespace

bool TouchesWord(std::string_view text, std::size_t start, std::size_t end) {
  return wordBefore(text, start) || wordAt(text, end);
}

std::size_t Matcher::runeLength(std::string_view text, std::size_t pos) {
  return pos < text.size() ? unicode::DecodeRune(text, pos).size : 1;
}

Result<Matcher> Matcher::Compile(const Query& query) {
  Matcher m;
  m.query_ = query;
  const std::string& text = query.Text;
  if (text.empty() || (!query.Regex && text.find('\n') != std::string::npos)) {
    m.never_ = true;
    return m;
  }
  if (!query.Regex && query.MatchCase) return m;

  RE2::Options options;
  options.set_log_errors(false);
  options.set_case_sensitive(query.MatchCase);
  // No match spans lines, whatever the pattern says: a class such as [^a] or \s leaves out
  // the line break, and "^" and "$" are the ends of every line.
  options.set_never_nl(true);
  // Big enough for long alternations and large counted repetitions; RE2 says so when a
  // pattern needs more, and the message goes to the user.
  options.set_max_mem(64 << 20);
  std::string pattern = query.Regex ? text : RE2::QuoteMeta(piece(text));
  if (query.WholeWords) {
    pattern = fmt::format("(?:{}|^)({})(?:{}|$)", notWord, pattern, notWord);
  }
  auto re = std::make_shared<RE2>("(?m)" + pattern, options);
  if (!re->ok()) {
    // Compiled apart so that the message speaks of the user's pattern, not of the wrapping.
    RE2 plain(text, options);
    return Fail(Error("Not a regular expression: " + (plain.ok() ? re->error() : plain.error())));
  }
  m.groups_ = std::min(re->NumberOfCapturingGroups() - (query.WholeWords ? 1 : 0), 9);
  m.re_ = std::move(re);
  auto filter = std::make_shared<re2::FilteredRE2>(minAtom);
  int id = 0;
  std::vector<std::string> atoms;
  if (filter->Add("(?m)" + pattern, options, &id) == RE2::NoError) {
    filter->Compile(&atoms);
    bool ascii = std::all_of(atoms.begin(), atoms.end(), [](const std::string& a) {
      return std::all_of(a.begin(), a.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    });
    if (!atoms.empty() && ascii) {
      m.filter_ = std::move(filter);
      m.atoms_ = std::move(atoms);
    }
  }
  return m;
}

bool Matcher::MayMatch(std::string_view text, std::string& scratch) const {
  if (never_) return false;
  if (!filter_) return true;
  if (scratch.size() < text.size()) scratch.resize(text.size());
  char* lower = scratch.data();
  unsigned char seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    seen |= static_cast<unsigned char>(c);
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
  }
  // Without case, letters beyond ASCII can match ASCII ones (the Kelvin sign is a k): such a
  // text is searched whatever it holds.
  if (!query_.MatchCase && (seen & 0x80) != 0) return true;
  std::vector<int> found;
  for (std::size_t i = 0; i < atoms_.size(); ++i) {
    if (::memmem(lower, text.size(), atoms_[i].data(), atoms_[i].size())) found.push_back(static_cast<int>(i));
  }
  std::vector<int> potential;
  filter_->AllPotentials(found, &potential);
  return !potential.empty();
}

std::optional<Span> Matcher::Find(std::string_view text, std::size_t from, Groups* groups) const {
  if (never_ || from > text.size()) return std::nullopt;
  if (groups) groups->fill({});
  return re_ ? findRegex(text, from, groups) : findLiteral(text, from, groups);
}

std::optional<Span> Matcher::findLiteral(std::string_view text, std::size_t from, Groups* groups) const {
  const std::string& needle = query_.Text;
  while (from + needle.size() <= text.size()) {
    const void* hit = ::memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    if (!hit) return std::nullopt;
    std::size_t start = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    std::size_t end = start + needle.size();
    if (!query_.WholeWords || !TouchesWord(text, start, end)) {
      if (groups) (*groups)[0] = text.substr(start, needle.size());
      return Span{start, end};
    }
    from = start + runeLength(text, start);
  }
  return std::nullopt;
}

std::optional<Span> Matcher::findRegex(std::string_view text, std::size_t from, Groups* groups) const {
  const RE2& re = *re_;
  const bool wrapped = query_.WholeWords;
  // The groups RE2 is asked for: the whole match, or the wrapper's group holding it, and the
  // pattern's own groups when the caller wants them.
  const int own = groups ? groups_ : 0;
  const int first = wrapped ? 1 : 0;
  re2::StringPiece sub[11];
  const int n = first + 1 + own;
  auto run = [&](std::size_t start) { return re.Match(piece(text), start, text.size(), RE2::UNANCHORED, sub, n); };
  if (wrapped) {
    // The wrapper takes the rune before a match as its non-word neighbour, so it starts a rune
    // early to find a match that begins right at from. What that finds before from (a match
    // at the start of a line) is not wanted: then it looks again from from.
    std::size_t start = from > 0 ? runeStartBefore(text, from) : 0;
    if (!run(start)) return std::nullopt;
    if (static_cast<std::size_t>(sub[1].data() - text.data()) < from && !run(from)) return std::nullopt;
  } else if (!run(from)) {
    return std::nullopt;
  }
  const re2::StringPiece& whole = sub[first];
  std::size_t start = static_cast<std::size_t>(whole.data() - text.data());
  if (groups) {
    for (int i = 0; i <= own; ++i) (*groups)[i] = view(sub[first + i]);
  }
  return Span{start, start + whole.size()};
}

std::string Matcher::Expand(std::string_view replacement, const Groups& groups) const {
  if (!query_.Regex) return std::string(replacement);
  std::string out;
  out.reserve(replacement.size());
  for (std::size_t i = 0; i < replacement.size(); ++i) {
    char c = replacement[i];
    char next = i + 1 < replacement.size() ? replacement[i + 1] : '\0';
    if ((c == '\\' || c == '$') && next >= '0' && next <= '9') {
      out.append(groups[static_cast<std::size_t>(next - '0')]);
      ++i;
    } else if (c == '\\' && (next == 'n' || next == 't' || next == '\\')) {
      out.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : '\\');
      ++i;
    } else if (c == '$' && next == '$') {
      out.push_back('$');
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace zg::search
