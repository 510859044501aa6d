// Shell scripts: one line at a time, nothing carried across lines.
#include "syntax/shell.hpp"

#include "syntax/word_table.hpp"

namespace zg::syntax {

namespace {

// These words keep their class wherever they stand in a line, because scanLine looks here before
// it considers a word's position.
const WordTable bashKeywords = {
    {"if", ClassKeyword},      {"then", ClassKeyword},    {"elif", ClassKeyword},
    {"else", ClassKeyword},    {"fi", ClassKeyword},      {"for", ClassKeyword},
    {"while", ClassKeyword},   {"until", ClassKeyword},   {"do", ClassKeyword},
    {"done", ClassKeyword},    {"case", ClassKeyword},    {"esac", ClassKeyword},
    {"in", ClassKeyword},      {"function", ClassKeyword}, {"select", ClassKeyword},
    {"time", ClassKeyword},    {"return", ClassKeyword},  {"break", ClassKeyword},
    {"continue", ClassKeyword}, {"exit", ClassKeyword},
    {"true", ClassConstant},   {"false", ClassConstant},
    {"echo", ClassBuiltin},    {"printf", ClassBuiltin},  {"read", ClassBuiltin},
    {"cd", ClassBuiltin},      {"export", ClassBuiltin},  {"local", ClassBuiltin},
    {"declare", ClassBuiltin}, {"readonly", ClassBuiltin}, {"unset", ClassBuiltin},
    {"shift", ClassBuiltin},   {"set", ClassBuiltin},     {"test", ClassBuiltin},
    {"source", ClassBuiltin},  {"eval", ClassBuiltin},    {"exec", ClassBuiltin},
    {"trap", ClassBuiltin},    {"wait", ClassBuiltin},    {"command", ClassBuiltin},
};

// Takes "$" and what it expands: a balanced "$(...)" or "${...}", a name, or one code point.
void takeExpansion(LineScanner& s) {
  std::int64_t start = s.Pos();
  char32_t open = s.Peek(1);
  if (open == U'(' || open == U'{') {
    char32_t close = open == U'(' ? U')' : U'}';
    s.Advance(2);
    // Only the bracket kind that opened the expansion is counted. In "$(a (b) c)" the depth goes
    // 1, 2, 1, 0 and the last parenthesis ends it; an unclosed expansion runs to the end of the
    // line.
    int depth = 1;
    while (!s.AtEnd() && depth > 0) {
      char32_t r = s.Peek();
      if (r == open) ++depth;
      if (r == close) --depth;
      s.Advance(1);
    }
  } else if (IsWordRune(open)) {
    s.Advance(1);
    s.SkipWhile(IsWordRune);
  } else {
    s.Advance(2);
  }
  s.Emit(start, s.Pos(), ClassBuiltin);
}

// Emits the string in pieces around its expansions: "a $b c" in quotes becomes a string up to the
// dollar sign, a builtin for $b, and a string from there through the closing quote.
void takeDoubleQuoted(LineScanner& s) {
  std::int64_t start = s.Pos();
  s.Advance(1);
  while (!s.AtEnd()) {
    char32_t r = s.Peek();
    if (r == U'\\') {
      // Steps over the escaped code point too, so \" does not close the string and \$ does not
      // start an expansion.
      s.Advance(2);
    } else if (r == U'$') {
      s.Emit(start, s.Pos(), ClassString);
      takeExpansion(s);
      // The next string piece begins after the expansion, which has already emitted its own span.
      start = s.Pos();
    } else if (r == U'"') {
      s.Advance(1);
      s.Emit(start, s.Pos(), ClassString);
      return;
    } else {
      s.Advance(1);
    }
  }
  // No closing quote was found, so the rest of the line counts as string.
  s.Emit(start, s.Pos(), ClassString);
}

// Lets a hyphen continue a word, so "apt-get" is looked up and coloured as one.
bool isShellWordRune(char32_t r) { return IsWordRune(r) || r == U'-'; }

void scanLine(LineScanner& s) {
  // Set by known words as well and not reset within the line, so at most one word per line is
  // coloured as a function.
  bool seenWord = false;
  while (!s.AtEnd()) {
    char32_t r = s.Peek();
    if (r == U' ' || r == U'\t') {
      s.Advance(1);
    } else if (r == U'"') {
      takeDoubleQuoted(s);
    } else if (r == U'#') {
      // Quotes and expansions are consumed whole by their own branches, so the "#" in "$#" does
      // not start a comment.
      s.TakeRest(ClassComment);
    } else if (r == U'$') {
      takeExpansion(s);
    } else if (r == U'\'') {
      // Within single quotes neither a backslash nor a dollar sign is special, so the next quote
      // ends the string.
      std::int64_t close = s.Find(U"'", s.Pos() + 1);
      s.Take(close < 0 ? s.Len() : close + 1 - s.Pos(), ClassString);
    } else if (IsDigit(r)) {
      s.TakeWhile(ClassNumber, IsDigit);
    } else if (IsLetter(r) || r == U'_' || (r == U'-' && (IsWordRune(s.Peek(1)) || s.Peek(1) == U'-'))) {
      std::int64_t start = s.Pos();
      s.SkipWhile(isShellWordRune);
      auto known = bashKeywords.Find(s.Line().substr(start, s.Pos() - start));
      // In "ls -la dir" the first word becomes a function and the others identifiers. In "x=1" the
      // equals sign right after the word makes it an identifier even in first place.
      Class c = known ? *known : (!seenWord && s.Peek() != U'=' ? ClassFunction : ClassIdentifier);
      s.Emit(start, s.Pos(), c);
      seenWord = true;
    } else if (IsPunctuationRune(r)) {
      s.Take(1, ClassPunctuation);
    } else if (IsOperatorRune(r)) {
      s.TakeWhile(ClassOperator, IsOperatorRune);
    } else {
      // Other code points stay uncoloured, but must still be passed for the loop to end.
      s.Advance(1);
    }
  }
}

}  // namespace

LineColourer ShellColourer() { return MakeLineColourer<scanLine>(); }

}  // namespace zg::syntax
