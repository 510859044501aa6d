/*
 * Turns one key event into the bytes a program on the terminal reads, trying the cursor letters,
 * then the fixed sequences, then characters and control codes. The first two return before the
 * modifiers are looked at, so Alt adds its ESC only on the last path.
 */
#include "terminal/key_encoding.hpp"

#include <cstdint>
#include <string_view>

#include "platform/unicode.hpp"

namespace zg::terminal {
namespace {

// The letter of a cursor key, sent after ESC [ or, in application cursor mode, ESC O.
char cursorLetter(Key key) {
  switch (key) {
    case Key::Up: return 'A';
    case Key::Down: return 'B';
    case Key::Right: return 'C';
    case Key::Left: return 'D';
    case Key::Home: return 'H';
    case Key::End: return 'F';
    // Zero is no letter; it makes Encode go on to the fixed sequences.
    default: return 0;
  }
}

// Keys with a fixed sequence, whatever the modifiers.
std::string_view fixedSequence(Key key) {
  switch (key) {
    case Key::Enter: return "\r";
    case Key::Tab: return "\t";
    case Key::Esc: return "\x1b";
    case Key::Backspace:
    case Key::Backspace2: return "\x7f";
    case Key::Backtab: return "\x1b[Z";
    case Key::Insert: return "\x1b[2~";
    case Key::Delete: return "\x1b[3~";
    case Key::PgUp: return "\x1b[5~";
    case Key::PgDn: return "\x1b[6~";
    case Key::F1: return "\x1bOP";
    case Key::F2: return "\x1bOQ";
    case Key::F3: return "\x1bOR";
    case Key::F4: return "\x1bOS";
    case Key::F5: return "\x1b[15~";
    case Key::F6: return "\x1b[17~";
    case Key::F7: return "\x1b[18~";
    case Key::F8: return "\x1b[19~";
    case Key::F9: return "\x1b[20~";
    case Key::F10: return "\x1b[21~";
    case Key::F11: return "\x1b[23~";
    case Key::F12: return "\x1b[24~";
    default: return {};
  }
}

}  // namespace

std::string Encode(const KeyEvent& key, bool applicationCursor) {
  if (char letter = cursorLetter(key.key)) return {'\x1b', applicationCursor ? 'O' : '[', letter};
  if (std::string_view fixed = fixedSequence(key.key); !fixed.empty()) return std::string(fixed);

  std::string out;
  if (key.Has(ModAlt)) out.push_back('\x1b');
  auto code = static_cast<std::uint16_t>(key.key);
  if (key.key == Key::Rune) {
    // A lone surrogate such as 0xDC85 must come out as U+FFFD, the bytes EF BF BD.
    unicode::AppendUTF8(out, key.ch);
  } else if (code <= static_cast<std::uint16_t>(Key::CtrlUnderscore)) {
    // Control keys are numbered by the byte they send.
    out.push_back(static_cast<char>(code));
  } else {
    // This also drops an ESC already pushed for Alt, so an unknown key never sends a bare ESC.
    return {};
  }
  return out;
}

}  // namespace zg::terminal
