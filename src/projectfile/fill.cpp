/*
 * Fills printf-like slots in a template in one pass from left to right. FillTemplate asks slotAt
 * whether a "%" opens a slot, picks the value by its number or by the running position, and sends
 * "q" values through QuoteBasicString. Inserted values are not scanned again, so a "%" inside a
 * value stays plain text.
 */
#include "projectfile/fill.hpp"

#include <optional>

#include <fmt/format.h>

namespace zg::projectfile {

namespace {

struct Slot {
  std::size_t length = 0;             // bytes of the slot from its "%"
  std::optional<std::size_t> index;   // "%[n]": the value n-1
  char verb = 0;                      // 's' or 'q'
};

// The slot starting at text[at] == '%', if it is one.
std::optional<Slot> slotAt(std::string_view text, std::size_t at) {
  Slot slot;
  std::size_t i = at + 1;
  if (i < text.size() && text[i] == '[') {
    std::size_t n = 0, digits = 0;
    // At most four digits are read, which keeps n small. With a fifth digit the "]" check below
    // fails, and the text is no slot.
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4; ++i, ++digits) {
      n = n * 10 + static_cast<std::size_t>(text[i] - '0');
    }
    if (digits == 0 || n == 0 || i >= text.size() || text[i] != ']') return std::nullopt;
    slot.index = n - 1;
    ++i;
  }
  if (i >= text.size() || (text[i] != 's' && text[i] != 'q')) return std::nullopt;
  slot.verb = text[i];
  slot.length = i + 1 - at;
  return slot;
}

}  // namespace

std::string FillTemplate(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(text.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    auto slot = slotAt(text, i);
    // An unnumbered slot takes the value after the last one used: in "%[2]s %[1]q %s" the final
    // slot gets value 2.
    std::size_t index = slot && slot->index ? *slot->index : next;
    if (!slot || index >= values.size()) {
      // Only the "%" is written here. The following rounds copy the rest as ordinary text, and
      // next does not move.
      out += '%';
      continue;
    }
    std::string_view value = values.begin()[index];
    out += slot->verb == 'q' ? QuoteBasicString(value) : std::string(value);
    next = index + 1;
    // The loop's own ++i adds the last step: "%[2]s" has length 5, so i moves by 4 here.
    i += slot->length - 1;
  }
  return out;
}

std::string QuoteBasicString(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      // The cast keeps bytes from 0x80 up, which may be negative as char, out of the control
      // range, so UTF-8 text passes through unchanged.
      default:
        // Raw control characters are not allowed in a TOML string.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{:04X}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace zg::projectfile
