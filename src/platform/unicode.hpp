#pragma once
// UTF-8 decoding and encoding, character classes, case and widths (over utf8proc).
//
// Bytes that are not valid UTF-8 can be kept losslessly: the "escaped" decoder turns each such
// byte b (always 0x80..0xFF) into the reserved code point 0xDC00 + b (a lone low surrogate,
// never a valid scalar), which is shown and sent to peers as U+FFFD and written back to a file
// as the original byte.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zg::unicode {

inline constexpr char32_t ReplacementChar = 0xFFFD;
inline constexpr char32_t MaxRune = 0x10FFFF;

struct Decoded {
  char32_t rune;
  std::size_t size;  // bytes consumed, at least 1 when pos < text.size()
};

// Decodes the rune at byte offset pos (pos < text.size()). Invalid or truncated sequences,
// surrogates and overlong forms give U+FFFD and consume one byte.
Decoded DecodeRune(std::string_view text, std::size_t pos);
// Like DecodeRune, but an invalid byte gives its escaped code point.
Decoded DecodeRuneEscaped(std::string_view text, std::size_t pos);

std::u32string Decode(std::string_view text);
std::u32string DecodeEscaped(std::string_view text);

inline bool IsEscapedByte(char32_t r) { return r >= 0xDC80 && r <= 0xDCFF; }
inline unsigned char EscapedByteValue(char32_t r) { return static_cast<unsigned char>(r - 0xDC00); }
// The rune as it is shown and sent to peers: escaped bytes and other non-scalars become U+FFFD.
inline char32_t Visible(char32_t r) {
  return (r >= 0xD800 && r <= 0xDFFF) || r > MaxRune ? ReplacementChar : r;
}

// Appends the UTF-8 form of Visible(r): always valid UTF-8.
void AppendUTF8(std::string& out, char32_t r);
// Appends r, writing an escaped byte back as the original byte: the form files are saved in.
void AppendRaw(std::string& out, char32_t r);

std::string Encode(std::u32string_view runes);
std::string EncodeRaw(std::u32string_view runes);
// Replaces every invalid byte by U+FFFD (the text peers receive).
std::string Sanitize(std::string_view text);
bool IsValidUTF8(std::string_view text);

std::size_t RuneCount(std::string_view text);

bool IsLetter(char32_t r);
bool IsDigit(char32_t r);   // decimal digits of any script (category Nd)
bool IsMark(char32_t r);
bool IsSpace(char32_t r);   // white space as Go's unicode.IsSpace
bool IsPrint(char32_t r);   // letters, marks, numbers, punctuation, symbols and U+0020
char32_t ToLower(char32_t r);
char32_t ToUpper(char32_t r);
std::u32string ToLower(std::u32string_view text);
std::string ToLower(std::string_view text);
// The text without leading and trailing white space (IsSpace).
std::string_view TrimSpace(std::string_view text);

// UTF-16 code units of the rune (1 or 2); a non-scalar counts as U+FFFD.
inline int UTF16Length(char32_t r) { return Visible(r) >= 0x10000 ? 2 : 1; }
std::size_t UTF16Length(std::u32string_view text);

// Terminal cells the rune takes: 0 for combining marks and zero-width characters (they join
// the cell before them), 2 for wide East Asian characters and emoji shown as pictures, 1
// otherwise: controls (shown as symbols), unassigned and ambiguous characters included. This is
// the one width rule of everything on screen.
int WideOrZeroWidth(char32_t r);  // DisplayWidth of the runes from U+0300 on
namespace detail {
// The widths of the runes below tabledRunes, two bits each, once WideOrZeroWidth has worked
// them out (null before): read here so that a frame's many look-ups cost no call.
inline constexpr char32_t tabledRunes = 0x20000;
extern std::atomic<const std::uint8_t*> widthBits;
}  // namespace detail
inline int DisplayWidth(char32_t r) {
  if (r < 0x300) return 1;
  if (r < detail::tabledRunes) {
    const std::uint8_t* bits = detail::widthBits.load(std::memory_order_acquire);
    if (bits) return bits[r / 4] >> (r % 4 * 2) & 3;
  }
  return WideOrZeroWidth(r);
}
// Cells a text takes: the sum of its runes' widths.
int StringWidth(std::u32string_view text);
int StringWidth(std::string_view utf8);
// How many runes from the start of text fit in width cells: the longest prefix whose width is
// at most width, with the zero-width runes that follow it.
std::size_t FitWidth(std::u32string_view text, int width);

}  // namespace zg::unicode
