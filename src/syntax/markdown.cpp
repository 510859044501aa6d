// Markdown: fenced code blocks cross lines; everything else is read one line at a time.
#include "syntax/markdown.hpp"

namespace zg::syntax {

namespace {

constexpr std::int64_t fenceMinimum = 3;

bool isBlankOrTab(char32_t r) { return r == U' ' || r == U'\t'; }

// The length of the run of r starting at i.
std::int64_t runLength(std::u32string_view line, std::int64_t i, char32_t r) {
  std::int64_t n = 0;
  while (i + n < static_cast<std::int64_t>(line.size()) && line[i + n] == r) ++n;
  return n;
}

// Whether the line, from its first visible character `at`, is a fence of `fence`: at least
// fenceMinimum of it and nothing after but blanks and tabs.
bool closesFence(std::u32string_view line, std::int64_t at, char32_t fence) {
  std::int64_t n = runLength(line, at, fence);
  if (n < fenceMinimum) return false;
  for (std::int64_t i = at + n; i < static_cast<std::int64_t>(line.size()); ++i) {
    if (!isBlankOrTab(line[i])) return false;
  }
  return true;
}

bool isHorizontalRule(std::u32string_view visible) {
  while (!visible.empty() && isBlankOrTab(visible.back())) visible.remove_suffix(1);
  if (visible.size() < 3) return false;
  char32_t r = visible[0];
  if (r != U'*' && r != U'-' && r != U'_') return false;
  for (char32_t c : visible) {
    if (c != r && !isBlankOrTab(c)) return false;
  }
  return true;
}

void takeListMarker(LineScanner& s) {
  char32_t r = s.Peek();
  if ((r == U'-' || r == U'*' || r == U'+') && s.Peek(1) == U' ') {
    s.Take(1, ClassPunctuation);
    return;
  }
  std::int64_t digits = 0;
  while (IsDigit(s.Peek(digits))) ++digits;
  char32_t sign = s.Peek(digits);
  if (digits > 0 && (sign == U'.' || sign == U')') && s.Peek(digits + 1) == U' ') s.Take(digits + 1, ClassPunctuation);
}

// The first occurrence of one code point at or after a position, remembering the last answer:
// a line of many "[" before one "]", or many "](" without a ")", would otherwise be searched to
// its end once per bracket.
class RuneFinder {
 public:
  explicit RuneFinder(char32_t r) : rune_(r) {}
  std::int64_t Find(const LineScanner& s, std::int64_t from) {
    if (from_ < 0 || from < from_ || (found_ >= 0 && from > found_)) {
      from_ = from;
      found_ = s.Find(std::u32string_view(&rune_, 1), from);
    }
    return found_;
  }

 private:
  char32_t rune_;
  std::int64_t from_ = -1;   // where the last search started, -1 before the first
  std::int64_t found_ = -1;  // what it found, -1 for nothing
};

void takeLink(LineScanner& s, RuneFinder& closeBracket, RuneFinder& closeParen) {
  std::int64_t open = s.Peek() == U'!' ? 2 : 1;
  std::int64_t close = closeBracket.Find(s, s.Pos() + open);
  if (close >= 0 && close + 1 < s.Len() && s.Line()[close + 1] == U'(') {
    std::int64_t end = closeParen.Find(s, close + 2);
    if (end >= 0) {
      s.Take(end + 1 - s.Pos(), ClassLink);
      return;
    }
  }
  s.Advance(open);
}

void takeEmphasis(LineScanner& s) {
  std::u32string_view line = s.Line();
  char32_t r = s.Peek();
  std::int64_t n = runLength(line, s.Pos(), r);
  for (std::int64_t i = s.Pos() + n; i < s.Len();) {
    if (line[i] != r) {
      ++i;
      continue;
    }
    std::int64_t m = runLength(line, i, r);
    if (m == n) {
      s.Take(i + m - s.Pos(), ClassEmphasis);
      return;
    }
    i += m;
  }
  s.Advance(n);
}

void scanInline(LineScanner& s) {
  RuneFinder closeBracket(U']');
  RuneFinder closeParen(U')');
  while (!s.AtEnd()) {
    char32_t r = s.Peek();
    if (r == U'`') {
      std::int64_t close = s.Find(U"`", s.Pos() + 1);
      if (close >= 0) {
        s.Take(close + 1 - s.Pos(), ClassString);
      } else {
        s.Advance(1);
      }
    } else if (r == U'[' || (r == U'!' && s.Peek(1) == U'[')) {
      takeLink(s, closeBracket, closeParen);
    } else if (r == U'*' || r == U'_') {
      takeEmphasis(s);
    } else {
      s.Advance(1);
    }
  }
}

void scanMarkdownBlock(LineScanner& s) {
  char32_t r = s.Peek();
  if (r == U'#') {
    s.TakeRest(ClassHeading);
    return;
  }
  if (isHorizontalRule(s.Line().substr(s.Pos()))) {
    s.TakeRest(ClassPunctuation);
    return;
  }
  if (r == U'>') {
    s.Take(1, ClassPunctuation);
  } else {
    takeListMarker(s);
  }
  scanInline(s);
}

// The carry is the fence character of the open block, or 0 outside one.
char32_t scanLine(LineScanner& s, char32_t fence) {
  s.SkipSpaces();
  std::u32string_view line = s.Line();
  std::int64_t visible = s.Pos();
  if (fence != 0) {
    s.Seek(0);
    s.TakeRest(ClassString);
    return closesFence(line, visible, fence) ? 0 : fence;
  }
  char32_t r = s.Peek();
  if ((r == U'`' || r == U'~') && runLength(line, visible, r) >= fenceMinimum) {
    s.Seek(0);
    s.TakeRest(ClassString);
    return r;
  }
  scanMarkdownBlock(s);
  return 0;
}

}  // namespace

LineColourer MarkdownColourer() { return MakeLineColourer<char32_t, scanLine>(); }

}  // namespace zg::syntax
