// TOML: the only construct crossing lines is a multi-line string.
#include "syntax/toml.hpp"

namespace zg::syntax {

namespace {

enum Multiline : std::uint8_t { noMultiline, basicMultiline, literalMultiline };

std::u32string_view delimiter(Multiline m) { return m == basicMultiline ? U"\"\"\"" : U"'''"; }

bool isBare(char32_t r) {
  return IsLetter(r) || IsDigit(r) || r == U'_' || r == U'-' || r == U'+' || r == U':';
}

bool isBlank(char32_t r) { return r == U' ' || r == U'\t'; }

// With a quote under the cursor: a one-line string, or a multi-line one that may stay open.
Multiline takeString(LineScanner& s) {
  char32_t quote = s.Peek();
  std::int64_t start = s.Pos();
  if (s.Peek(1) == quote && s.Peek(2) == quote) {
    Multiline m = quote == U'"' ? basicMultiline : literalMultiline;
    return s.OpenBlockComment(delimiter(m), delimiter(m), ClassString) ? noMultiline : m;
  }
  s.Advance(1);
  while (!s.AtEnd()) {
    char32_t r = s.Peek();
    if (r == U'\\' && quote == U'"') {
      s.Advance(2);
      continue;
    }
    s.Advance(1);
    if (r == quote) break;
  }
  s.Emit(start, s.Pos(), ClassString);
  return noMultiline;
}

bool startsNumber(std::u32string_view word) {
  if (IsDigit(word[0])) return true;
  return (word[0] == U'+' || word[0] == U'-') && word.size() > 1 && IsDigit(word[1]);
}

// `headerEnd` is the index of the line's first code point that is not a blank, a tab or "[":
// only a word starting there can name a table.
Class classOfBare(const LineScanner& s, std::int64_t start, std::int64_t headerEnd) {
  std::u32string_view line = s.Line();
  std::u32string_view word = line.substr(start, s.Pos() - start);
  if (start == headerEnd && start > 0 && line[start - 1] == U'[') return ClassType;
  std::int64_t next = s.Pos();
  while (next < s.Len() && isBlank(line[next])) ++next;
  char32_t after = next < s.Len() ? line[next] : 0;
  // The integer part of a float ("3" in 3.14) is a number, not the first part of a dotted key.
  bool floatPart = after == U'.' && next == s.Pos() && startsNumber(word);
  if (after == U'=' || (after == U'.' && !floatPart)) return ClassIdentifier;
  if (word == U"true" || word == U"false") return ClassConstant;
  if (word == U"inf" || word == U"nan" || startsNumber(word)) return ClassNumber;
  return ClassIdentifier;
}

Multiline scanLine(LineScanner& s, Multiline open) {
  if (open != noMultiline) {
    if (!s.FinishBlockComment(delimiter(open), ClassString)) return open;
  }
  std::int64_t headerEnd = 0;
  while (headerEnd < s.Len() && (isBlank(s.Line()[headerEnd]) || s.Line()[headerEnd] == U'[')) ++headerEnd;
  while (!s.AtEnd()) {
    char32_t r = s.Peek();
    if (isBlank(r)) {
      s.Advance(1);
    } else if (r == U'#') {
      s.TakeRest(ClassComment);
    } else if (r == U'[' || r == U']' || r == U'{' || r == U'}' || r == U',' || r == U'.') {
      s.Take(1, ClassPunctuation);
    } else if (r == U'"' || r == U'\'') {
      if (Multiline m = takeString(s); m != noMultiline) return m;
    } else if (r == U'=') {
      s.Take(1, ClassOperator);
    } else if (isBare(r)) {
      std::int64_t start = s.Pos();
      s.SkipWhile(isBare);
      s.Emit(start, s.Pos(), classOfBare(s, start, headerEnd));
    } else {
      s.Advance(1);
    }
  }
  return noMultiline;
}

}  // namespace

LineColourer TomlColourer() { return MakeLineColourer<Multiline, scanLine>(); }

}  // namespace zg::syntax
