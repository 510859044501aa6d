/*
 * Turns UTF-8 bytes into runes and back, classifies and case-maps runes, and measures how many
 * terminal cells they take. Text is walked by decoding at a position and advancing by the size
 * returned, so malformed input moves on a byte at a time instead of stopping the walk. Categories,
 * case and widths beyond ASCII come from utf8proc. Widths of the lower runes are kept in a table
 * built on first use, whose address is then shared through an atomic pointer.
 */
#include "platform/unicode.hpp"

#include <cstdint>
#include <vector>

#include <utf8proc.h>

namespace zg::unicode {

namespace {

// Reads text[pos] without a check, so pos must lie inside the text. With escape set, a byte that
// does not decode keeps its value in the rune (0xFF becomes 0xDCFF); otherwise it becomes
// ReplacementChar.
Decoded decode(std::string_view text, std::size_t pos, bool escape) {
  auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) return {b0, 1};
  // Size 1 whatever went wrong: the next call starts at the following byte, so a valid character
  // after a broken sequence is not swallowed.
  auto bad = [&]() -> Decoded { return {escape ? char32_t(0xDC00 + b0) : ReplacementChar, 1}; };
  std::size_t need;
  char32_t rune;
  char32_t min;
  // C0 and C1 could only spell runes below 0x80, and 80 to BF are continuation bytes, so none of
  // them may lead.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, rune = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, rune = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, rune = b0 & 0x07, min = 0x10000;
  } else {
    return bad();
  }
  if (pos + need >= text.size()) return bad();
  // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, with size 3.
  for (std::size_t k = 1; k <= need; ++k) {
    auto b = static_cast<unsigned char>(text[pos + k]);
    if ((b & 0xC0) != 0x80) return bad();
    rune = (rune << 6) | (b & 0x3F);
  }
  // The bit patterns alone let through overlong forms (E0 80 AF gives 0x2F, below 0x800),
  // surrogates, and values up to 0x13FFFF after an F4 lead.
  if (rune < min || rune > MaxRune || (rune >= 0xD800 && rune <= 0xDFFF)) return bad();
  return {rune, need + 1};
}

template <class F>
std::u32string decodeAll(std::string_view text, F decodeOne) {
  std::u32string out;
  // Each rune uses up at least one byte, so this reserve is enough.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto d = decodeOne(text, i);
    out.push_back(d.rune);
    i += d.size;
  }
  return out;
}

// Writes r as given, surrogates included; callers pass it through Visible or take it from
// DecodeRune first.
void appendScalar(std::string& out, char32_t r) {
  if (r < 0x80) {
    out.push_back(static_cast<char>(r));
  } else if (r < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (r >> 6)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (r >> 12)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (r >> 18)));
    out.push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  }
}

utf8proc_category_t category(char32_t r) {
  if (r > MaxRune) return UTF8PROC_CATEGORY_CN;
  return utf8proc_category(static_cast<utf8proc_int32_t>(r));
}

}  // namespace

Decoded DecodeRune(std::string_view text, std::size_t pos) { return decode(text, pos, false); }
Decoded DecodeRuneEscaped(std::string_view text, std::size_t pos) { return decode(text, pos, true); }

std::u32string Decode(std::string_view text) { return decodeAll(text, DecodeRune); }
std::u32string DecodeEscaped(std::string_view text) { return decodeAll(text, DecodeRuneEscaped); }

void AppendUTF8(std::string& out, char32_t r) { appendScalar(out, Visible(r)); }

// The counterpart of DecodeRuneEscaped: an escaped byte goes out as one byte, not as the encoding
// of its rune.
void AppendRaw(std::string& out, char32_t r) {
  if (IsEscapedByte(r)) {
    out.push_back(static_cast<char>(EscapedByteValue(r)));
  } else {
    appendScalar(out, Visible(r));
  }
}

std::string Encode(std::u32string_view runes) {
  std::string out;
  out.reserve(runes.size());
  for (char32_t r : runes) AppendUTF8(out, r);
  return out;
}

std::string EncodeRaw(std::u32string_view runes) {
  std::string out;
  out.reserve(runes.size());
  for (char32_t r : runes) AppendRaw(out, r);
  return out;
}

std::string Sanitize(std::string_view text) {
  if (IsValidUTF8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    auto d = DecodeRune(text, i);
    appendScalar(out, d.rune);
    i += d.size;
  }
  return out;
}

bool IsValidUTF8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    auto d = DecodeRune(text, i);
    // Beyond ASCII a rune that decodes has size 2 or more, so size 1 marks a failure, while a
    // replacement character really present in the text passes.
    if (d.rune == ReplacementChar && d.size == 1) return false;
    i += d.size;
  }
  return true;
}

std::size_t RuneCount(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) i += DecodeRune(text, i).size;
  return n;
}

bool IsLetter(char32_t r) {
  // Setting bit 0x20 folds upper case onto lower; the neighbours '@' and '[' land on '`' and '{',
  // just outside the range.
  if (r < 0x80) return (r | 0x20) >= 'a' && (r | 0x20) <= 'z';
  switch (category(r)) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool IsDigit(char32_t r) {
  if (r < 0x80) return r >= '0' && r <= '9';
  return category(r) == UTF8PROC_CATEGORY_ND;
}

bool IsMark(char32_t r) {
  auto c = category(r);
  return c == UTF8PROC_CATEGORY_MN || c == UTF8PROC_CATEGORY_MC || c == UTF8PROC_CATEGORY_ME;
}

bool IsSpace(char32_t r) {
  switch (r) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ': case 0x85: case 0xA0:
      return true;
    default:
      break;
  }
  if (r < 0x100) return false;
  auto c = category(r);
  return c == UTF8PROC_CATEGORY_ZS || c == UTF8PROC_CATEGORY_ZL || c == UTF8PROC_CATEGORY_ZP;
}

bool IsPrint(char32_t r) {
  if (r == ' ') return true;
  if (r < 0x80) return r > 0x20 && r < 0x7F;
  switch (category(r)) {
    case UTF8PROC_CATEGORY_CN: case UTF8PROC_CATEGORY_CC: case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS: case UTF8PROC_CATEGORY_CO: case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL: case UTF8PROC_CATEGORY_ZP:
      return false;
    default:
      return true;
  }
}

char32_t ToLower(char32_t r) {
  if (r < 0x80) return (r >= 'A' && r <= 'Z') ? r + 32 : r;
  if (r > MaxRune) return r;
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(r)));
}

char32_t ToUpper(char32_t r) {
  if (r < 0x80) return (r >= 'a' && r <= 'z') ? r - 32 : r;
  if (r > MaxRune) return r;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(r)));
}

std::u32string ToLower(std::u32string_view text) {
  std::u32string out(text);
  for (auto& r : out) r = ToLower(r);
  return out;
}

// Decoding escaped and writing raw go together here, so that malformed bytes are not turned into
// replacement characters. The byte length can change with the case.
std::string ToLower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto d = DecodeRuneEscaped(text, i);
    AppendRaw(out, ToLower(d.rune));
    i += d.size;
  }
  return out;
}

std::string_view TrimSpace(std::string_view text) {
  // begin at text.size() means no visible rune yet; text of spaces alone leaves end at 0 and gives
  // an empty view. For " a b ", begin is 1 and end 4. The result points into text, which must
  // outlive it.
  std::size_t begin = text.size(), end = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto d = DecodeRune(text, i);
    if (!IsSpace(d.rune)) {
      if (begin == text.size()) begin = i;
      end = i + d.size;
    }
    i += d.size;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

std::size_t UTF16Length(std::u32string_view text) {
  std::size_t n = 0;
  for (char32_t r : text) n += UTF16Length(r);
  return n;
}

namespace {

int widthFromTables(char32_t r) {
  r = Visible(r);
  int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(r));
  if (w < 0) return 1;
  // Only marks and format characters may take no cell; other runes reported as zero wide count as
  // one.
  if (w == 0 && !IsMark(r) && category(r) != UTF8PROC_CATEGORY_CF) return 1;
  return w;
}

// The widths of the first two planes, where nearly all text lies, two bits each: worked out
// once, since every character drawn asks.
using detail::tabledRunes;

// The vector is never changed once filled, so the address taken from it stays valid. Four runes
// share a byte: rune 5 sits in byte 1, shifted by 2.
const std::vector<std::uint8_t>& widthTable() {
  static const std::vector<std::uint8_t> table = [] {
    std::vector<std::uint8_t> t(tabledRunes / 4);
    for (char32_t r = 0; r < tabledRunes; ++r) {
      t[r / 4] = static_cast<std::uint8_t>(t[r / 4] | widthFromTables(r) << (r % 4 * 2));
    }
    return t;
  }();
  return table;
}

}  // namespace

// Null until WideOrZeroWidth is first asked about a tabled rune. The release store lets a reader
// that loads with acquire see the filled table.
std::atomic<const std::uint8_t*> detail::widthBits{nullptr};

int WideOrZeroWidth(char32_t r) {
  if (r < tabledRunes) {
    const std::vector<std::uint8_t>& table = widthTable();
    detail::widthBits.store(table.data(), std::memory_order_release);
    return table[r / 4] >> (r % 4 * 2) & 3;
  }
  return widthFromTables(r);
}

int StringWidth(std::u32string_view text) {
  int cells = 0;
  for (char32_t r : text) cells += DisplayWidth(r);
  return cells;
}

int StringWidth(std::string_view utf8) {
  int cells = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    auto d = DecodeRune(utf8, i);
    cells += DisplayWidth(d.rune);
    i += d.size;
  }
  return cells;
}

// Gives the number of runes that fit, not cells: two wide runes in width 3 give 1, as the second
// would reach 4. Zero-width runes following the last one that fits are still taken in.
std::size_t FitWidth(std::u32string_view text, int width) {
  int cells = 0;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    cells += DisplayWidth(text[i]);
    if (cells > width) break;
  }
  return i;
}

}  // namespace zg::unicode
