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

void takeLink(LineScanner& s) {
  std::int64_t open = s.Peek() == U'!' ? 2 : 1;
  std::int64_t close = s.Find(U"]", s.Pos() + open);
  if (close >= 0 && close + 1 < s.Len() && s.Line()[close + 1] == U'(') {
    std::int64_t end = s.Find(U")", close + 2);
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
      takeLink(s);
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
