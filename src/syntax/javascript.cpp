// JavaScript: block comments and template strings cross lines; regular expression literals are
// not recognised ("/" is always an operator).
#include "syntax/javascript.hpp"

#include "syntax/word_table.hpp"

namespace zg::syntax {

namespace {

// javaScriptGround has to stay zero, since a text starts in JavaScriptCarry{}.
enum JavaScriptCarry : std::uint8_t { javaScriptGround, javaScriptInBlockComment, javaScriptInTemplate };

// Words are matched by spelling alone, without context: the property in "this.NaN" is a constant,
// and "get", "of" or "from" is a keyword even where it serves as a plain name.
const WordTable javaScriptKeywords = {
    {"await", ClassKeyword},     {"break", ClassKeyword},    {"case", ClassKeyword},
    {"catch", ClassKeyword},     {"class", ClassKeyword},    {"const", ClassKeyword},
    {"continue", ClassKeyword},  {"debugger", ClassKeyword}, {"default", ClassKeyword},
    {"delete", ClassKeyword},    {"do", ClassKeyword},       {"else", ClassKeyword},
    {"export", ClassKeyword},    {"extends", ClassKeyword},  {"finally", ClassKeyword},
    {"for", ClassKeyword},       {"from", ClassKeyword},     {"function", ClassKeyword},
    {"get", ClassKeyword},       {"if", ClassKeyword},       {"import", ClassKeyword},
    {"in", ClassKeyword},        {"instanceof", ClassKeyword}, {"let", ClassKeyword},
    {"new", ClassKeyword},       {"of", ClassKeyword},       {"return", ClassKeyword},
    {"set", ClassKeyword},       {"static", ClassKeyword},   {"super", ClassKeyword},
    {"switch", ClassKeyword},    {"throw", ClassKeyword},    {"try", ClassKeyword},
    {"typeof", ClassKeyword},    {"var", ClassKeyword},      {"void", ClassKeyword},
    {"while", ClassKeyword},     {"with", ClassKeyword},     {"yield", ClassKeyword},
    {"async", ClassKeyword},
    {"true", ClassConstant},     {"false", ClassConstant},   {"null", ClassConstant},
    {"undefined", ClassConstant}, {"NaN", ClassConstant},    {"Infinity", ClassConstant},
    {"this", ClassConstant},
    {"console", ClassBuiltin},   {"document", ClassBuiltin}, {"window", ClassBuiltin},
    {"Array", ClassBuiltin},     {"Object", ClassBuiltin},   {"String", ClassBuiltin},
    {"Number", ClassBuiltin},    {"Boolean", ClassBuiltin},  {"Promise", ClassBuiltin},
    {"Math", ClassBuiltin},      {"JSON", ClassBuiltin},     {"Date", ClassBuiltin},
    {"RegExp", ClassBuiltin},    {"Error", ClassBuiltin},    {"Map", ClassBuiltin},
    {"Set", ClassBuiltin},       {"Symbol", ClassBuiltin},   {"globalThis", ClassBuiltin},
};

// Differs from the shared IsWordRune by the "$" it adds, and in name only by the case of the first
// letter.
bool isWordRune(char32_t r) { return IsWordRune(r) || r == U'$'; }
// Wide enough for "0x1F", "1e5", "1_000", "10n" and "3.14" as single spans. A sign ends the run,
// so "1e-5" becomes number, operator, number.
bool isNumberRune(char32_t r) { return IsWordRune(r) || r == U'.'; }

// Runs a template string from the cursor to its closing backquote; reports whether it closed.
bool runTemplate(LineScanner& s) {
  while (!s.AtEnd()) {
    char32_t r = s.Peek();
    // A backslash takes the next code point with it, so an escaped backquote does not close the
    // template. As the last code point of a line it has nothing to take: Advance stops at the end
    // and the template stays open.
    s.Advance(r == U'\\' ? 2 : 1);
    if (r == U'`') return true;
  }
  return false;
}

// First finishes what the line before left open, then takes one token per turn. It leaves the loop
// early only when a comment or template is still open at the end of the line.
JavaScriptCarry scanLine(LineScanner& s, JavaScriptCarry open) {
  if (open == javaScriptInBlockComment) {
    if (!s.FinishBlockComment(U"*/", ClassComment)) return javaScriptInBlockComment;
  } else if (open == javaScriptInTemplate) {
    bool closed = runTemplate(s);
    // Starts at 0 because a carried template covers the line from its first column. On an empty
    // line this appends nothing and the open state is passed on.
    s.Emit(0, s.Pos(), ClassString);
    if (!closed) return javaScriptInTemplate;
  }
  while (!s.AtEnd()) {
    char32_t r = s.Peek();
    if (r == U' ' || r == U'\t') {
      s.Advance(1);
    } else if (s.HasPrefix(0, U"//")) {
      s.TakeRest(ClassComment);
    } else if (s.HasPrefix(0, U"/*")) {
      if (!s.OpenBlockComment(U"/*", U"*/", ClassComment)) return javaScriptInBlockComment;
    } else if (r == U'"' || r == U'\'') {
      s.TakeQuoted(r, ClassString);
    } else if (r == U'$' || r == U'_' || IsLetter(r)) {
      std::int64_t start = s.Pos();
      s.SkipWhile(isWordRune);
      Class c = ClassIdentifier;
      // The table takes precedence over the call test below, so "if (" stays a keyword and
      // "Symbol(" a builtin.
      if (auto known = javaScriptKeywords.Find(s.Line().substr(start, s.Pos() - start))) {
        c = *known;
      } else {
        // Looks past blanks without moving the cursor, so in "foo \t(1)" the function span covers
        // "foo" alone. At the end of the line Peek gives 0 and the name stays an identifier.
        std::int64_t ahead = 0;
        while (s.Peek(ahead) == U' ' || s.Peek(ahead) == U'\t') ++ahead;
        if (s.Peek(ahead) == U'(') c = ClassFunction;
      }
      s.Emit(start, s.Pos(), c);
    } else if (IsDigit(r)) {
      s.TakeWhile(ClassNumber, isNumberRune);
    } else if (r == U'`') {
      // Kept from before the opening backquote so that the span includes it. Substitutions are not
      // split off: "`a ${b}`" is one string.
      std::int64_t start = s.Pos();
      s.Advance(1);
      bool closed = runTemplate(s);
      s.Emit(start, s.Pos(), ClassString);
      if (!closed) return javaScriptInTemplate;
    } else if (IsPunctuationRune(r)) {
      // Taken one at a time, unlike operators: "()" is two spans, "=>" is one.
      s.Take(1, ClassPunctuation);
    } else if (IsOperatorRune(r)) {
      s.TakeWhile(ClassOperator, IsOperatorRune);
    } else {
      // "#", "@" and letters outside ASCII end up here and get no span; in "#x" only the "x" is
      // coloured.
      s.Advance(1);
    }
  }
  return javaScriptGround;
}

}  // namespace

LineColourer JavaScriptColourer() { return MakeLineColourer<JavaScriptCarry, scanLine>(); }

}  // namespace zg::syntax
