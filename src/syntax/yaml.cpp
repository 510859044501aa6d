// YAML: block scalars ("key: |" and the lines indented below it) are the only construct that
// crosses lines.
#include "syntax/yaml.hpp"

#include "syntax/word_table.hpp"

namespace zg::syntax {

namespace {

// The block scalar state handed from one line to the next, squeezed into a LineState and back.
struct YamlCarry {
  bool inBlock = false;
  bool seenBody = false;
  // The indent a body line must exceed: the key's own at first, then one less than that of the
  // first body line.
  std::int64_t keyIndent = 0;

  // The two flags take the low bits, which leaves the rest of the leaf state for the indent.
  static constexpr std::uint64_t indentMask = (std::uint64_t{1} << (LeafStateBits - 2)) - 1;
  LineState Pack() const {
    // An open block with a seen body and keyIndent 3 packs to 3 << 2 | 2 | 1 = 15. The mask keeps
    // a large indent from spilling past the leaf's bits.
    return {(static_cast<std::uint64_t>(keyIndent) & indentMask) << 2 | std::uint64_t{seenBody} << 1 |
            std::uint64_t{inBlock}};
  }
  static YamlCarry Unpack(LineState st) {
    return {(st.bits & 1) != 0, (st.bits & 2) != 0, static_cast<std::int64_t>((st.bits >> 2) & indentMask)};
  }
};

const WordTable yamlConstants(
    {
        {"true", ClassConstant}, {"false", ClassConstant}, {"yes", ClassConstant}, {"no", ClassConstant},
        {"on", ClassConstant},   {"off", ClassConstant},   {"null", ClassConstant},
    },
    WordTable::Case::IgnoreAscii);

bool isBlankOrTab(char32_t r) { return r == U' ' || r == U'\t'; }
// Whether the code point after the cursor is a blank, a tab or the end of the line.
bool blankFollows(const LineScanner& s) { return s.Pos() + 1 >= s.Len() || isBlankOrTab(s.Peek(1)); }

// Where the key starting at the cursor ends (the index of its ":"), or -1 when there is none.
std::int64_t yamlKeyEnd(const LineScanner& s) {
  std::u32string_view line = s.Line();
  std::int64_t start = s.Pos();
  char32_t quote = s.Peek();
  if (quote == U'"' || quote == U'\'') {
    // The opening quote itself is the text searched for. In `"a: b": 1` it closes at 5 and the key
    // ends at 6, where the loop below would have stopped at the inner colon.
    std::int64_t close = s.Find(std::u32string_view(&line[start], 1), start + 1);
    if (close >= 0 && close + 1 < s.Len() && line[close + 1] == U':') return close + 1;
  }
  for (std::int64_t i = start; i < s.Len(); ++i) {
    if (line[i] == U'#') return -1;
    // A colon inside a word does not end the key: "a:b: c" gives 3. A colon with nothing before it
    // makes no key.
    if (line[i] == U':' && (i + 1 == s.Len() || line[i + 1] == U' ')) return i > start ? i : -1;
  }
  return -1;
}

bool opensBlockScalar(const LineScanner& s) {
  if (s.Peek() != U'|' && s.Peek() != U'>') return false;
  // After the marker come only signs, digits 1 to 9 and spaces, up to a comment or the line's end:
  // "|2-" opens a block, "| x" does not.
  for (std::int64_t i = 1; s.Pos() + i < s.Len(); ++i) {
    char32_t r = s.Peek(i);
    if (r == U'#') return true;
    if (r != U' ' && r != U'+' && r != U'-' && !(r >= U'1' && r <= U'9')) return false;
  }
  return true;
}

bool isAnchorRune(char32_t r) { return IsWordRune(r) || r == U'-' || r == U'.'; }
// Wide enough for "12:30" and "1.5e-3" to be one span each.
bool isNumberRune(char32_t r) {
  return IsDigit(r) || r == U'.' || r == U'-' || r == U'+' || r == U':' || r == U'e' || r == U'E' || r == U'x';
}

void takeWord(LineScanner& s) {
  std::int64_t start = s.Pos();
  while (true) {
    s.SkipWhile(isAnchorRune);
    char32_t r = s.Peek();
    // A colon or slash with more text behind it stays in the word, so "yes/no" is looked up whole
    // and is no constant, while "yes" alone is.
    if ((r == U':' || r == U'/') && !blankFollows(s)) {
      s.Advance(1);
      continue;
    }
    break;
  }
  bool constant = yamlConstants.Find(s.Line().substr(start, s.Pos() - start)).has_value();
  s.Emit(start, s.Pos(), constant ? ClassConstant : ClassIdentifier);
}

void scanValueTokens(LineScanner& s) {
  while (!s.AtEnd()) {
    char32_t r = s.Peek();
    if (isBlankOrTab(r)) {
      // In "a#b" the "#" follows a letter and is passed over as plain text.
      s.Advance(1);
    } else if (r == U'#' && (s.Pos() == 0 || isBlankOrTab(s.Peek(-1)))) {
      s.TakeRest(ClassComment);
    } else if (r == U'!') {
      s.TakeWhile(ClassType, [](char32_t c) { return c != U' '; });
    } else if (r == U'"' || r == U'\'') {
      s.TakeQuoted(r, ClassString);
    } else if (r == U'&' || r == U'*') {
      // The marker is not an anchor rune, so it has to be taken before the name.
      s.Take(1, ClassBuiltin);
      s.TakeWhile(ClassBuiltin, isAnchorRune);
    } else if (r == U'{' || r == U'}' || r == U'[' || r == U']' || r == U',') {
      s.Take(1, ClassPunctuation);
    } else if (r == U':' && blankFollows(s)) {
      s.Take(1, ClassPunctuation);
    } else if (IsDigit(r) || (r == U'-' && IsDigit(s.Peek(1)))) {
      s.TakeWhile(ClassNumber, isNumberRune);
    } else if (IsLetter(r) || r == U'_') {
      takeWord(s);
    } else {
      s.Advance(1);
    }
  }
}

// Scans a line outside any block scalar: leading dashes, then a key, then either a block header or
// plain values. The block header is the one path that returns an open state.
YamlCarry scanContent(LineScanner& s) {
  s.SkipSpaces();
  if (s.AtEnd()) return {};
  if (s.Peek() == U'#') {
    s.TakeRest(ClassComment);
    return {};
  }
  if (s.HasPrefix(0, U"---") || s.HasPrefix(0, U"...")) {
    s.TakeRest(ClassPunctuation);
    return {};
  }
  // Measured before the dashes, so in "- key: |" at the left edge it is 0 and body lines need an
  // indent of at least 1.
  std::int64_t keyIndent = s.Pos();
  // Handles nested items such as "- - a"; the "-" of "-5" has no space after it and is left for
  // the number.
  while (s.Peek() == U'-' && (s.Peek(1) == U' ' || s.Pos() + 1 == s.Len())) {
    s.Take(1, ClassPunctuation);
    s.SkipSpaces();
  }
  // The key is coloured here, before the value scan, so a key like "true" or "12" stays an
  // identifier.
  if (std::int64_t colon = yamlKeyEnd(s); colon >= 0) {
    s.Emit(s.Pos(), colon, ClassIdentifier);
    s.Seek(colon);
    s.Take(1, ClassPunctuation);
    s.SkipSpaces();
  }
  if (opensBlockScalar(s)) {
    s.TakeRest(ClassOperator);
    return {true, false, keyIndent};
  }
  scanValueTokens(s);
  return {};
}

// Inside a block scalar: whether this line, which is not blank, still belongs to it; the first
// line of the body sets the indentation the rest must keep.
bool continueBlockScalar(std::int64_t indent, YamlCarry& carry) {
  if (!carry.seenBody) {
    if (indent <= carry.keyIndent) return false;
    // With a first body line at indent 4 this stores 3, so later lines need 4 or more.
    carry.keyIndent = indent - 1;
    carry.seenBody = true;
  }
  return indent > carry.keyIndent;
}

// A line that no longer belongs to the open block is scanned as ordinary content, and may open a
// new block itself.
YamlCarry scanLine(LineScanner& s, YamlCarry carry) {
  if (carry.inBlock) {
    std::u32string_view line = s.Line();
    std::int64_t indent = 0;
    while (indent < s.Len() && line[indent] == U' ') ++indent;
    // A line of nothing but spaces keeps the block open whatever its indent, and does not count as
    // the first body line.
    if (indent == s.Len()) return carry;
    if (continueBlockScalar(indent, carry)) {
      s.TakeRest(ClassString);
      return carry;
    }
  }
  return scanContent(s);
}

}  // namespace

LineColourer YamlColourer() { return MakeLineColourer<YamlCarry, scanLine>(); }

}  // namespace zg::syntax
