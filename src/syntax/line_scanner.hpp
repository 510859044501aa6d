#pragma once
// The cursor a colourer moves along one line, and the code-point predicates colourers share.
//
// All positions are code-point indexes into the line. The scanner appends the spans it emits to
// a list owned by the caller, so colouring many lines reuses one list and allocates nothing per
// token.

#include <array>
#include <cstdint>
#include <string_view>

#include "syntax/span.hpp"

namespace zg::syntax {

namespace detail {

enum : std::uint8_t { asciiLetter = 1, asciiDigit = 2, asciiUnderscore = 4, asciiOperator = 8, asciiPunctuation = 16 };

inline constexpr auto asciiKinds = [] {
  std::array<std::uint8_t, 128> kinds{};
  for (char c = 'a'; c <= 'z'; ++c) kinds[c] = kinds[c - 'a' + 'A'] = asciiLetter;
  for (char c = '0'; c <= '9'; ++c) kinds[c] = asciiDigit;
  kinds['_'] = asciiUnderscore;
  for (char c : std::string_view("+-*/%=<>!&|^~?:")) kinds[c] = asciiOperator;
  for (char c : std::string_view("()[]{},;.")) kinds[c] = asciiPunctuation;
  return kinds;
}();

inline bool asciiKind(char32_t r, std::uint8_t kinds) { return r < 128 && (asciiKinds[r] & kinds) != 0; }

}  // namespace detail

inline bool IsDigit(char32_t r) { return r >= U'0' && r <= U'9'; }
// ASCII letters only.
inline bool IsLetter(char32_t r) { return detail::asciiKind(r, detail::asciiLetter); }
inline bool IsWordRune(char32_t r) {
  return detail::asciiKind(r, detail::asciiLetter | detail::asciiDigit | detail::asciiUnderscore);
}
// One of "+-*/%=<>!&|^~?:".
inline bool IsOperatorRune(char32_t r) { return detail::asciiKind(r, detail::asciiOperator); }
// One of "()[]{},;.".
inline bool IsPunctuationRune(char32_t r) { return detail::asciiKind(r, detail::asciiPunctuation); }

class LineScanner {
 public:
  // Spans are appended to `spans`; what it held before is left in place.
  LineScanner(std::u32string_view line, SpanList& spans) : line_(line), spans_(&spans) {}

  const SpanList& Spans() const { return *spans_; }
  std::u32string_view Line() const { return line_; }
  std::int64_t Pos() const { return pos_; }
  std::int64_t Len() const { return static_cast<std::int64_t>(line_.size()); }
  bool AtEnd() const { return pos_ >= Len(); }

  // The code point at Pos()+offset, or 0 outside the line.
  char32_t Peek(std::int64_t offset = 0) const {
    std::int64_t i = pos_ + offset;
    return i >= 0 && i < Len() ? line_[static_cast<std::size_t>(i)] : 0;
  }
  // Moves forward by n, never past the end of the line.
  void Advance(std::int64_t n) {
    if (n > 0) pos_ = n >= Len() - pos_ ? Len() : pos_ + n;
  }
  // Moves to pos, clamped to the line.
  void Seek(std::int64_t pos) { pos_ = pos < 0 ? 0 : (pos > Len() ? Len() : pos); }

  // Appends start..end with the class; an empty or reversed range appends nothing.
  void Emit(std::int64_t start, std::int64_t end, Class c) {
    if (start < end) spans_->push_back({start, end, c});
  }
  void Take(std::int64_t n, Class c) {
    std::int64_t start = pos_;
    Advance(n);
    Emit(start, pos_, c);
  }
  void TakeRest(Class c) {
    Emit(pos_, Len(), c);
    pos_ = Len();
  }
  template <class Matches>
  void TakeWhile(Class c, Matches matches) {
    std::int64_t start = pos_;
    SkipWhile(matches);
    Emit(start, pos_, c);
  }
  template <class Matches>
  void SkipWhile(Matches matches) {
    while (pos_ < Len() && matches(line_[static_cast<std::size_t>(pos_)])) ++pos_;
  }
  // Skips blanks (U+0020) and tabs.
  void SkipSpaces() {
    SkipWhile([](char32_t r) { return r == U' ' || r == U'\t'; });
  }

  // Whether `want` stands at Pos()+offset, wholly inside the line.
  bool HasPrefix(std::int64_t offset, std::u32string_view want) const {
    std::int64_t i = pos_ + offset;
    return i >= 0 && static_cast<std::int64_t>(want.size()) <= Len() - i &&
           line_.compare(static_cast<std::size_t>(i), want.size(), want) == 0;
  }
  // Index of the first occurrence of `needle` at or after `from`, or -1.
  std::int64_t Find(std::u32string_view needle, std::int64_t from) const {
    auto at = line_.find(needle, static_cast<std::size_t>(from));
    return at == std::u32string_view::npos ? -1 : static_cast<std::int64_t>(at);
  }

  // Takes a quoted run starting at the opening quote under the cursor: a backslash followed by
  // anything escapes it, the first unescaped `quote` closes the run; an unclosed run goes to
  // the end of the line.
  void TakeQuoted(char32_t quote, Class c);
  // With `opener` under the cursor: emits up to and including the first `closer` after the
  // opener and reports true, or to the end of the line and reports false.
  bool OpenBlockComment(std::u32string_view opener, std::u32string_view closer, Class c);
  // At the start of a line inside a carried construct: emits up to and including the first
  // `closer` and reports true, or the rest of the line and reports false.
  bool FinishBlockComment(std::u32string_view closer, Class c);

 private:
  std::u32string_view line_;
  SpanList* spans_;
  std::int64_t pos_ = 0;
};

}  // namespace zg::syntax
