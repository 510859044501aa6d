// HTML: comments are the only construct that crosses lines; a tag left open at the end of a
// line is not carried, and the content of script and style elements is plain text.
#include "syntax/html.hpp"

namespace zg::syntax {

namespace {

// htmlGround has to stay zero, since MakeLineColourer starts a text in HtmlCarry{}.
enum HtmlCarry : std::uint8_t { htmlGround, htmlInComment };

// The furthest offset from "&" at which ";" is accepted: 31 characters between them fit, 32 do
// not.
constexpr int entityLimit = 32;

bool isTagNameRune(char32_t r) { return IsWordRune(r) || r == U'-' || r == U':'; }
bool isAttributeStart(char32_t r) { return IsWordRune(r) || r == U'-' || r == U':' || r == U'@'; }
// A dot continues an attribute but cannot start one, so "@click.stop" is one span.
bool isAttributeRune(char32_t r) { return isAttributeStart(r) || r == U'.'; }
bool isEntityRune(char32_t r) { return IsWordRune(r) || r == U'#'; }

// Expects "<" under the cursor. The name may be empty, so the "<" of "a < b" opens a tag as well
// and "b" is read as an attribute.
void takeTag(LineScanner& s) {
  std::int64_t start = s.Pos();
  s.Advance(s.Peek(1) == U'/' ? 2 : 1);
  s.SkipWhile(isTagNameRune);
  s.Emit(start, s.Pos(), ClassTag);
  while (!s.AtEnd()) {
    char32_t r = s.Peek();
    if (r == U'>') {
      s.Take(1, ClassTag);
      return;
    }
    if (r == U'/' && s.Peek(1) == U'>') {
      s.Take(2, ClassTag);
      return;
    }
    if (r == U'"' || r == U'\'') {
      s.TakeQuoted(r, ClassString);
    } else if (isAttributeStart(r)) {
      s.TakeWhile(ClassAttribute, isAttributeRune);
    } else if (r == U'=') {
      s.Take(1, ClassOperator);
    } else {
      s.Advance(1);
    }
  }
}

// Expects "&" under the cursor and only peeks until ";" is found. On failure just the "&" is
// passed, without a span. Peek gives 0 past the end of the line, which also stops the search.
void takeEntity(LineScanner& s) {
  for (int i = 1; i <= entityLimit; ++i) {
    char32_t r = s.Peek(i);
    if (r == U';') {
      s.Take(i + 1, ClassConstant);
      return;
    }
    if (!isEntityRune(r)) break;
  }
  s.Advance(1);
}

HtmlCarry scanLine(LineScanner& s, HtmlCarry open) {
  // When the comment closes, the cursor is just past "-->" and the loop below colours the rest of
  // the line.
  if (open == htmlInComment && !s.FinishBlockComment(U"-->", ClassComment)) return htmlInComment;
  while (!s.AtEnd()) {
    char32_t r = s.Peek();
    // The longest opener is tried first: "<!--" also begins with "<!" and "<".
    if (s.HasPrefix(0, U"<!--")) {
      if (!s.OpenBlockComment(U"<!--", U"-->", ClassComment)) return htmlInComment;
    } else if (s.HasPrefix(0, U"<!")) {
      std::int64_t close = s.Find(U">", s.Pos() + 2);
      // Take wants a count, not a position, hence the subtraction. Len() may exceed what is left,
      // but Take stops at the end of the line.
      s.Take(close < 0 ? s.Len() : close + 1 - s.Pos(), ClassKeyword);
    } else if (r == U'<') {
      takeTag(s);
    } else if (r == U'&') {
      takeEntity(s);
    } else {
      s.Advance(1);
    }
  }
  return htmlGround;
}

}  // namespace

LineColourer HtmlColourer() { return MakeLineColourer<HtmlCarry, scanLine>(); }

}  // namespace zg::syntax
