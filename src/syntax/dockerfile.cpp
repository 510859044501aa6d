// Container build files: an instruction word, then its arguments; nothing carried across lines,
// so a continuation line is read like a new instruction line.
#include "syntax/dockerfile.hpp"

#include "syntax/word_table.hpp"

namespace zg::syntax {

namespace {

// Consulted for the first word of a line only, so the second word of "ONBUILD RUN x" comes out as
// an identifier. ASCII case is ignored: "run" is found as "RUN".
const WordTable dockerfileInstructions(
    {
        {"ADD", ClassKeyword},         {"ARG", ClassKeyword},     {"CMD", ClassKeyword},
        {"COPY", ClassKeyword},        {"ENTRYPOINT", ClassKeyword}, {"ENV", ClassKeyword},
        {"EXPOSE", ClassKeyword},      {"FROM", ClassKeyword},    {"HEALTHCHECK", ClassKeyword},
        {"LABEL", ClassKeyword},       {"MAINTAINER", ClassKeyword}, {"ONBUILD", ClassKeyword},
        {"RUN", ClassKeyword},         {"SHELL", ClassKeyword},   {"STOPSIGNAL", ClassKeyword},
        {"USER", ClassKeyword},        {"VOLUME", ClassKeyword},  {"WORKDIR", ClassKeyword},
    },
    WordTable::Case::IgnoreAscii);

// Consulted for every argument word whatever the instruction, so "as" is a keyword outside FROM
// too.
const WordTable dockerfileModifiers({{"AS", ClassKeyword}, {"NONE", ClassKeyword}},
                                    WordTable::Case::IgnoreAscii);

// What may continue a word, a wider set than what starts one in scanArguments: "golang:1.22" stays
// one word, but a leading digit, "-" or ":" is handled by other branches.
bool isArgumentWordRune(char32_t r) {
  return IsWordRune(r) || r == U'-' || r == U'.' || r == U'/' || r == U'@' || r == U':';
}

// Expects "$" under the cursor. The name may be empty: a lone "$" still yields a one-character
// span, so the caller's loop moves on.
void takeVariable(LineScanner& s) {
  std::int64_t start = s.Pos();
  if (s.Peek(1) == U'{') {
    // The search starts past "${"; without a "}" the variable takes the rest of the line, as in
    // "ARG ${X".
    std::int64_t close = s.Find(U"}", s.Pos() + 2);
    s.Seek(close < 0 ? s.Len() : close + 1);
  } else {
    s.Advance(1);
    s.SkipWhile(IsWordRune);
  }
  s.Emit(start, s.Pos(), ClassBuiltin);
}

void scanArguments(LineScanner& s) {
  // Every branch must move the cursor by at least one code point, or the loop would not end.
  while (!s.AtEnd()) {
    char32_t r = s.Peek();
    if (r == U' ' || r == U'\t') {
      s.Advance(1);
    } else if (r == U'"' || r == U'\'') {
      s.TakeQuoted(r, ClassString);
    } else if (r == U'#') {
      s.TakeRest(ClassComment);
    } else if (r == U'$') {
      takeVariable(s);
    } else if (r == U'-' && s.Peek(1) == U'-') {
      s.TakeWhile(ClassAttribute, [](char32_t c) { return c != U'=' && c != U' '; });
    } else if (r == U'\\' && s.Pos() + 1 == s.Len()) {
      // Only a backslash in the last column is an operator; the one in "a\b" gets no span.
      s.Take(1, ClassOperator);
    } else if (r == U'.' || r == U'/' || r == U'_' || IsLetter(r)) {
      // Tried before punctuation because "." is in both sets: "./" has to come out as one word.
      std::int64_t start = s.Pos();
      s.SkipWhile(isArgumentWordRune);
      bool modifier = dockerfileModifiers.Find(s.Line().substr(start, s.Pos() - start)).has_value();
      s.Emit(start, s.Pos(), modifier ? ClassKeyword : ClassIdentifier);
    } else if (IsDigit(r)) {
      s.TakeWhile(ClassNumber, [](char32_t c) { return IsDigit(c) || c == U'.'; });
    } else if (IsPunctuationRune(r) || r == U'=' || r == U':') {
      // "=" and ":" are named here because IsPunctuationRune counts them as operators, not
      // punctuation.
      s.Take(1, ClassPunctuation);
    } else {
      s.Advance(1);
    }
  }
}

void scanLine(LineScanner& s) {
  s.SkipSpaces();
  if (s.AtEnd()) return;
  if (s.Peek() == U'#') {
    s.TakeRest(ClassComment);
    return;
  }
  std::int64_t start = s.Pos();
  s.SkipWhile(IsLetter);
  if (dockerfileInstructions.Find(s.Line().substr(start, s.Pos() - start))) {
    s.Emit(start, s.Pos(), ClassKeyword);
  } else {
    // Goes back so that scanArguments reads the word whole: for "app-1" the letters alone would
    // end at "app".
    s.Seek(start);
  }
  scanArguments(s);
}

}  // namespace

LineColourer DockerfileColourer() { return MakeLineColourer<scanLine>(); }

}  // namespace zg::syntax
