#include "platform/input_decoder.hpp"

#include <algorithm>
#include <array>

#include "platform/unicode.hpp"

namespace zg {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr std::string_view kPasteEnd = "\x1b[201~";
// No key or mouse report is this long; a longer sequence is garbage and is dropped.
constexpr std::size_t kMaxSequence = 64;

// The numeric parameters of a CSI sequence. Anything but digits and ';' (private markers,
// sub-parameters, intermediates) makes the sequence one we do not decode.
struct Params {
  std::array<int, 4> v{};
  int count = 0;
  bool odd = false;

  explicit Params(std::string_view text) {
    if (text.empty()) return;
    count = 1;
    for (char c : text) {
      if (c == ';') {
        ++count;
      } else if (c >= '0' && c <= '9') {
        if (count <= static_cast<int>(v.size())) {
          int& p = v[count - 1];
          p = std::min(p * 10 + (c - '0'), 100000);
        }
      } else {
        odd = true;
      }
    }
  }
  int At(int i, int fallback) const {
    return i < count && i < static_cast<int>(v.size()) && v[i] != 0 ? v[i] : fallback;
  }
};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta); Meta counts as Alt.
std::uint8_t modsFromParam(int m) {
  if (m < 2 || m > 256) return ModNone;
  int bits = m - 1;
  std::uint8_t mods = ModNone;
  if (bits & 1) mods |= ModShift;
  if (bits & (2 | 8)) mods |= ModAlt;
  if (bits & 4) mods |= ModCtrl;
  return mods;
}

KeyEvent controlKey(unsigned char c) {
  switch (c) {
    case 0x08: return KeyEvent::Of(Key::Backspace);
    case 0x09: return KeyEvent::Of(Key::Tab);
    case 0x0D: return KeyEvent::Of(Key::Enter);
    case 0x1B: return KeyEvent::Of(Key::Esc);
    case 0x7F: return KeyEvent::Of(Key::Backspace2);
    default: return KeyEvent::Of(static_cast<Key>(c), ModCtrl);
  }
}

// The key of "CSI <code> ~".
bool tildeKey(int code, Key& key) {
  switch (code) {
    case 1: case 7: key = Key::Home; return true;
    case 2: key = Key::Insert; return true;
    case 3: key = Key::Delete; return true;
    case 4: case 8: key = Key::End; return true;
    case 5: key = Key::PgUp; return true;
    case 6: key = Key::PgDn; return true;
    case 11: case 12: case 13: case 14: case 15:
      key = static_cast<Key>(static_cast<int>(Key::F1) + code - 11);
      return true;
    case 17: case 18: case 19: case 20: case 21:
      key = static_cast<Key>(static_cast<int>(Key::F6) + code - 17);
      return true;
    case 23: key = Key::F11; return true;
    case 24: key = Key::F12; return true;
    default: return false;
  }
}

// The key of a final byte shared by CSI and SS3 forms (arrows, Home, End, F1 to F4).
bool letterKey(unsigned char f, Key& key) {
  switch (f) {
    case 'A': key = Key::Up; return true;
    case 'B': key = Key::Down; return true;
    case 'C': key = Key::Right; return true;
    case 'D': key = Key::Left; return true;
    case 'H': key = Key::Home; return true;
    case 'F': key = Key::End; return true;
    case 'P': key = Key::F1; return true;
    case 'Q': key = Key::F2; return true;
    case 'R': key = Key::F3; return true;
    case 'S': key = Key::F4; return true;
    default: return false;
  }
}

// A mouse report's button byte: low two bits the button (3: none), 4 Shift, 8 Alt, 16 Ctrl,
// 32 motion, 64 wheel, 128 the extra buttons we have no name for. Coordinates are 1-based.
void mouseEvent(int b, int px, int py, bool release, std::vector<Event>& out) {
  MouseEvent m;
  m.x = std::max(px - 1, 0);
  m.y = std::max(py - 1, 0);
  if (b & 4) m.mods |= ModShift;
  if (b & 8) m.mods |= ModAlt;
  if (b & 16) m.mods |= ModCtrl;
  if (b & 128) return;
  if (b & 64) {
    if (release) return;
    static constexpr std::uint16_t wheels[] = {WheelUp, WheelDown, WheelLeft, WheelRight};
    m.buttons = wheels[b & 3];
  } else if (!release) {
    static constexpr std::uint16_t buttons[] = {ButtonPrimary, ButtonMiddle, ButtonSecondary,
                                                ButtonNone};
    m.buttons = buttons[b & 3];
    m.drag = (b & 32) != 0 && m.buttons != ButtonNone;
  }
  out.push_back(m);
}

}  // namespace

void InputDecoder::Feed(std::string_view bytes, std::vector<Event>& out) {
  held_.append(bytes);
  decode(false, out);
}

void InputDecoder::Flush(std::vector<Event>& out) {
  decode(true, out);
  skipping_ = false;
}

void InputDecoder::EndPaste(std::vector<Event>& out) {
  if (!pasting_) return;
  decode(true, out);
  pasting_ = false;
  out.push_back(PasteEvent{std::move(paste_)});
  paste_.clear();
}

void InputDecoder::decode(bool atEnd, std::vector<Event>& out) {
  std::size_t i = 0;
  while (i < held_.size()) {
    if (skipping_) {
      auto c = static_cast<unsigned char>(held_[i]);
      if (c >= 0x20 && c <= 0x3F) {
        ++i;
        continue;
      }
      skipping_ = false;
      if (c >= 0x40 && c <= 0x7E) ++i;
      continue;
    }
    std::size_t used = pasting_ ? pasteStep(i, atEnd, out) : step(i, atEnd, out);
    if (used == 0) break;
    i += used;
  }
  held_.erase(0, i);
}

std::size_t InputDecoder::step(std::size_t i, bool atEnd, std::vector<Event>& out) {
  if (static_cast<unsigned char>(held_[i]) == kEsc) return escape(i, atEnd, out);
  return plainKey(i, atEnd, ModNone, out);
}

std::size_t InputDecoder::escape(std::size_t i, bool atEnd, std::vector<Event>& out) {
  const std::size_t n = held_.size();
  if (i + 1 == n) {
    if (!atEnd) return 0;
    out.push_back(KeyEvent::Of(Key::Esc));
    return 1;
  }
  auto c = static_cast<unsigned char>(held_[i + 1]);
  if (c == '[') return csi(i, i + 2, atEnd, ModNone, out);
  if (c == 'O') return ss3(i, i + 2, atEnd, ModNone, out);
  if (c == kEsc) {
    // Esc before a whole sequence is Alt with that key (as rxvt and macOS terminals send it);
    // otherwise the first Esc is a key of its own.
    if (i + 2 == n && !atEnd) return 0;
    if (i + 2 < n) {
      auto c2 = static_cast<unsigned char>(held_[i + 2]);
      if (c2 == '[') return csi(i, i + 3, atEnd, ModAlt, out);
      if (c2 == 'O') return ss3(i, i + 3, atEnd, ModAlt, out);
    }
    out.push_back(KeyEvent::Of(Key::Esc));
    return 1;
  }
  std::size_t used = plainKey(i + 1, atEnd, ModAlt, out);
  return used == 0 ? 0 : used + 1;
}

std::size_t InputDecoder::csi(std::size_t i, std::size_t start, bool atEnd, std::uint8_t alt,
                              std::vector<Event>& out) {
  const std::size_t n = held_.size();
  if (start == n) {
    if (!atEnd) return 0;
    out.push_back(KeyEvent::Char('[', ModAlt));
    return n - i;
  }
  auto first = static_cast<unsigned char>(held_[start]);
  if (first == 'M') {
    // X10 mouse report: three raw bytes follow, each offset by 32.
    if (n < start + 4) return atEnd ? n - i : 0;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(held_[k]) - 32; };
    int b = byte(start + 1);
    mouseEvent(b, byte(start + 2), byte(start + 3), (b & 3) == 3 && !(b & 64), out);
    return start + 4 - i;
  }
  if (first == '[') {
    // The Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E".
    if (n < start + 2) return atEnd ? n - i : 0;
    auto f = static_cast<unsigned char>(held_[start + 1]);
    if (f >= 'A' && f <= 'E') {
      out.push_back(KeyEvent::Of(static_cast<Key>(static_cast<int>(Key::F1) + f - 'A'), alt));
    }
    return start + 2 - i;
  }
  std::size_t k = start;
  while (k < n && held_[k] >= 0x20 && held_[k] <= 0x3F) ++k;
  if (k == n) {
    if (n - i > kMaxSequence) {
      skipping_ = true;
      return n - i;
    }
    return atEnd ? n - i : 0;
  }
  auto final = static_cast<unsigned char>(held_[k]);
  // A byte that cannot end a sequence cuts it short: drop what came and decode that byte anew.
  if (final < 0x40 || final > 0x7E) return k - i;
  std::string_view body(held_.data() + start, k - start);

  if (!body.empty() && body.front() == '<') {
    Params p(body.substr(1));
    if ((final == 'M' || final == 'm') && p.count == 3 && !p.odd) {
      mouseEvent(p.v[0], p.v[1], p.v[2], final == 'm', out);
    }
    return k + 1 - i;
  }
  Params p(body);
  if (p.odd) return k + 1 - i;
  std::uint8_t mods = modsFromParam(p.At(1, 1)) | alt;
  Key key;
  if (final == '~') {
    int code = p.At(0, 0);
    if (code == 200) {
      pasting_ = true;
      paste_.clear();
    } else if (tildeKey(code, key)) {
      out.push_back(KeyEvent::Of(key, mods));
    }
  } else if (final == 'Z') {
    out.push_back(KeyEvent::Of(Key::Backtab, mods));
  } else if (letterKey(final, key)) {
    out.push_back(KeyEvent::Of(key, mods));
  }
  return k + 1 - i;
}

std::size_t InputDecoder::ss3(std::size_t i, std::size_t start, bool atEnd, std::uint8_t alt,
                              std::vector<Event>& out) {
  const std::size_t n = held_.size();
  if (start == n) {
    if (!atEnd) return 0;
    out.push_back(KeyEvent::Char('O', ModAlt));
    return n - i;
  }
  // Old xterms put a modifier digit between SS3 and the final byte ("ESC O 5 P").
  std::size_t k = start;
  int param = 0;
  while (k < n && k - start < 3 && held_[k] >= '0' && held_[k] <= '9') {
    param = param * 10 + (held_[k] - '0');
    ++k;
  }
  if (k == n) return atEnd ? n - i : 0;
  auto final = static_cast<unsigned char>(held_[k]);
  if (final < 0x40 || final > 0x7E) {
    if (k > start) return k - i;
    // Not a sequence after all: Alt-O, then whatever follows.
    out.push_back(KeyEvent::Char('O', ModAlt));
    return start - i;
  }
  std::uint8_t mods = modsFromParam(param) | alt;
  Key key;
  if (letterKey(final, key)) {
    out.push_back(KeyEvent::Of(key, mods));
  } else if (final == 'M') {
    out.push_back(KeyEvent::Of(Key::Enter, mods));  // keypad Enter
  }
  return k + 1 - i;
}

std::size_t InputDecoder::plainKey(std::size_t i, bool atEnd, std::uint8_t alt,
                                   std::vector<Event>& out) {
  auto c = static_cast<unsigned char>(held_[i]);
  if (c < 0x20 || c == 0x7F) {
    KeyEvent k = controlKey(c);
    k.mods |= alt;
    out.push_back(k);
    return 1;
  }
  if (c < 0x80) {
    out.push_back(KeyEvent::Char(c, alt));
    return 1;
  }
  char32_t r;
  std::size_t used = rune(i, atEnd, r);
  if (used != 0) out.push_back(KeyEvent::Char(r, alt));
  return used;
}

std::size_t InputDecoder::rune(std::size_t i, bool atEnd, char32_t& r) const {
  auto c = static_cast<unsigned char>(held_[i]);
  if (c < 0xC2 || c > 0xF4) {
    r = unicode::ReplacementChar;
    return 1;
  }
  const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  const std::size_t have = held_.size() - i;
  if (have < need) {
    // Wait for the rest while what came so far can still become a character.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
    bool prefix = true;
    for (std::size_t k = 1; k < have && prefix; ++k) {
      auto b = static_cast<unsigned char>(held_[i + k]);
      prefix = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    }
    if (prefix) {
      if (!atEnd) return 0;
      r = unicode::ReplacementChar;
      return have;
    }
  }
  auto d = unicode::DecodeRune(held_, i);
  r = d.rune;
  return d.size;
}

std::size_t InputDecoder::pasteStep(std::size_t i, bool atEnd, std::vector<Event>& out) {
  const std::size_t n = held_.size();
  std::size_t end = held_.find(kPasteEnd, i);
  if (end != std::string::npos) {
    paste_.append(held_, i, end - i);
    pasting_ = false;
    out.push_back(PasteEvent{std::move(paste_)});
    paste_.clear();
    return end - i + kPasteEnd.size();
  }
  // Everything is pasted text but a tail that may be the start of the end marker.
  std::size_t keep = 0;
  if (!atEnd) {
    for (std::size_t k = std::min(kPasteEnd.size() - 1, n - i); k > 0; --k) {
      if (kPasteEnd.starts_with(std::string_view(held_).substr(n - k))) {
        keep = k;
        break;
      }
    }
  }
  paste_.append(held_, i, n - i - keep);
  return n - i - keep;
}

}  // namespace zg
