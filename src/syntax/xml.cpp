// XML: comments and CDATA sections cross lines.
#include "syntax/xml.hpp"

namespace zg::syntax {

namespace {

// What a line leaves open for the next; a tag is not among them.
enum XmlCarry : std::uint8_t { xmlGround, xmlInComment, xmlInCDATA };

// The furthest offset from "&" at which the closing ";" is still accepted.
constexpr int maxEntityLength = 32;

bool isNameRune(char32_t r) { return IsWordRune(r) || r == U'-' || r == U'.' || r == U':'; }

// Attributes up to, not including, `closer` or ">".
void takeAttributes(LineScanner& s, std::u32string_view closer) {
  while (!s.AtEnd()) {
    char32_t r = s.Peek();
    // Tested before the other characters, so the closer is left for the caller to colour.
    if (r == U'>' || s.HasPrefix(0, closer)) return;
    if (r == U' ' || r == U'\t') {
      s.Advance(1);
    } else if (r == U'"' || r == U'\'') {
      s.TakeQuoted(r, ClassString);
    } else if (isNameRune(r)) {
      s.TakeWhile(ClassAttribute, isNameRune);
    } else if (r == U'=') {
      s.Take(1, ClassOperator);
    } else {
      s.Advance(1);
    }
  }
}

void takeProcessingInstruction(LineScanner& s) {
  std::int64_t start = s.Pos();
  s.Advance(2);
  s.SkipWhile(isNameRune);
  s.Emit(start, s.Pos(), ClassKeyword);
  takeAttributes(s, U"?>");
  // A bare ">" also stops the attributes; it stays uncoloured, as in "<?pi x>".
  if (s.HasPrefix(0, U"?>")) s.Take(2, ClassKeyword);
}

void takeTag(LineScanner& s) {
  std::int64_t start = s.Pos();
  // The slash of a closing tag joins the name in one span, "</root".
  s.Advance(s.Peek(1) == U'/' ? 2 : 1);
  s.SkipWhile(isNameRune);
  s.Emit(start, s.Pos(), ClassTag);
  takeAttributes(s, U"/>");
  if (s.HasPrefix(0, U"/>")) {
    s.Take(2, ClassTag);
  } else if (s.Peek() == U'>') {
    s.Take(1, ClassTag);
  }
}

void takeEntity(LineScanner& s) {
  for (int i = 1; i <= maxEntityLength; ++i) {
    char32_t r = s.Peek(i);
    if (r == U';') {
      // i counts from the "&", so "&lt;" has its ";" at 3 and takes 4 code points.
      s.Take(i + 1, ClassConstant);
      return;
    }
    if (s.Pos() + i >= s.Len() || r == U' ' || r == U'&' || r == U'<') break;
  }
  // Without an entity just the "&" is passed, so a later "&" gets its own try.
  s.Advance(1);
}

XmlCarry scanLine(LineScanner& s, XmlCarry open) {
  // When the construct closes here, the rest of the line is scanned as usual.
  if (open == xmlInComment && !s.FinishBlockComment(U"-->", ClassComment)) return xmlInComment;
  if (open == xmlInCDATA && !s.FinishBlockComment(U"]]>", ClassString)) return xmlInCDATA;
  while (!s.AtEnd()) {
    // Longer openers come first, since "<!" and "<" would match them too.
    if (s.HasPrefix(0, U"<!--")) {
      if (!s.OpenBlockComment(U"<!--", U"-->", ClassComment)) return xmlInComment;
    } else if (s.HasPrefix(0, U"<![CDATA[")) {
      if (!s.OpenBlockComment(U"<![CDATA[", U"]]>", ClassString)) return xmlInCDATA;
    } else if (s.HasPrefix(0, U"<?")) {
      takeProcessingInstruction(s);
    } else if (s.HasPrefix(0, U"<!")) {
      std::int64_t close = s.Find(U">", s.Pos() + 2);
      // For "<!DOCTYPE x>" at the line's start, close is 11 and 12 code points are taken.
      s.Take(close < 0 ? s.Len() : close + 1 - s.Pos(), ClassKeyword);
    } else if (s.Peek() == U'<') {
      takeTag(s);
    } else if (s.Peek() == U'&') {
      takeEntity(s);
    } else {
      s.Advance(1);
    }
  }
  return xmlGround;
}

}  // namespace

LineColourer XmlColourer() { return MakeLineColourer<XmlCarry, scanLine>(); }

}  // namespace zg::syntax
