/*
 * Turns pasted text into key events or into plain text, treating CR LF, CR and LF alike as one
 * line end. The key form decodes the text rune by rune, while the text form copies whole stretches
 * between carriage returns.
 */
#include "platform/events.hpp"

#include "platform/unicode.hpp"

namespace zg {

namespace {

// Calls line() for every line end and rune(r) for everything else.
template <class Line, class Rune>
void walkPaste(std::string_view text, Line line, Rune rune) {
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      line();
      // CR LF advances by two, so that it counts as one line end.
      i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
      continue;
    }
    auto d = unicode::DecodeRune(text, i);
    rune(d.rune);
    i += d.size;
  }
}

}  // namespace

std::vector<KeyEvent> PastedKeys(std::string_view text) {
  std::vector<KeyEvent> keys;
  walkPaste(
      text, [&] { keys.push_back(KeyEvent::Of(Key::Enter)); },
      [&](char32_t r) { keys.push_back(r == U'\t' ? KeyEvent::Of(Key::Tab) : KeyEvent::Char(r)); });
  return keys;
}

std::string PastedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') continue;
    out.append(text, start, i - start);
    out += '\n';
    // For "a\r\nb" the LF is skipped here and start becomes 3, giving "a\nb".
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  out.append(text, start);
  return out;
}

}  // namespace zg
