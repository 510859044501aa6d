/*
 * Reads the byte stream a program sends to the terminal and turns it into calls on a Screen, plus
 * answers gathered in replies_. Write sends plain text straight to the screen and hands other
 * bytes to step, which picks a handler by state_; a finished sequence then reaches runEscape,
 * runCSI or finishString. The parse state lives in members, so a sequence or a UTF-8 character may
 * be split between calls at any byte. An ESC clears the collected parameters and intermediates
 * before the next sequence fills them, and the run methods read them after the final byte. The
 * title, its stack and the replies are kept here, while modes, style and cells belong to the
 * screen.
 */
#include "terminal/parser.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>

#include <fmt/format.h>

#include "platform/tty_colors.hpp"
#include "platform/unicode.hpp"

namespace zg::terminal {
namespace {

// DEL lies above the 0x20 limit by which step picks out controls, so ground, escape and csi each
// drop it themselves.
constexpr unsigned char ENQ = 5, BEL = 7, BS = 8, HT = 9, LF = 10, VT = 11, FF = 12, CR = 13, SO = 14,
                        SI = 15, CAN = 24, SUB = 26, ESC = 27, DEL = 127;

bool printableASCII(unsigned char b) { return b >= 0x20 && b < DEL; }

// Packs one or two intermediate bytes with the first in the low byte, the layout collect builds,
// so the result can serve as a case label: inter('$') is 0x0024.
constexpr std::uint16_t inter(char a, char b = 0) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(a) | (static_cast<unsigned char>(b) << 8));
}

// What the device attributes report: a VT220-class terminal with ANSI colour.
constexpr std::string_view primaryAttributes = "\x1b[?62;22c";

// A decimal number at the start of s, the rest after it; -1 when there is none.
int leadingNumber(std::string_view& s) {
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // A number too large for int fails here as well as a missing one. On failure s is left as it
  // was; on success the caller still has to look at what follows the number.
  if (ec != std::errc() || value < 0) return -1;
  s.remove_prefix(static_cast<std::size_t>(end - s.data()));
  return value;
}

// The next ";"-separated field of s.
std::string_view nextField(std::string_view& s) {
  auto at = s.find(';');
  // Without a ";" at is npos and substr takes the whole rest. Callers loop until s is empty, so an
  // empty field after a trailing ";" is not seen: "1;" gives just "1".
  std::string_view field = s.substr(0, at);
  s = at == std::string_view::npos ? std::string_view() : s.substr(at + 1);
  return field;
}

// A colour as X11 writes them in colour controls: rgb:R/G/B with one to four hex digits each,
// or #RGB, #RRGGBB, #RRRGGGBBB, #RRRRGGGGBBBB.
std::optional<std::uint32_t> parseColour(std::string_view text) {
  auto hex = [](std::string_view digits) -> std::optional<std::uint32_t> {
    // Four hex digits at most keep v at or below 0xFFFF, so the multiplication by 255 below fits
    // in 32 bits.
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    std::uint32_t v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    // The digits must be used up to the last one; otherwise "1g" would pass as 1.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // Scaled to eight bits, as a value of that many digits is a fraction of its maximum.
    std::uint32_t max = (1u << (4 * digits.size())) - 1;
    // Adding half of max rounds to the nearest value. For the single digit "8" max is 15, and (8 *
    // 255 + 7) / 15 gives 136, or 0x88.
    return (v * 255 + max / 2) / max;
  };
  std::string_view parts[3];
  if (text.starts_with("rgb:")) {
    text.remove_prefix(4);
    for (int i = 0; i < 3; ++i) {
      auto at = text.find('/');
      // The first two components must be followed by "/" and the third must not be, so both
      // "rgb:1/2" and "rgb:1/2/3/4" are refused.
      if ((i < 2) == (at == std::string_view::npos)) return std::nullopt;
      parts[i] = text.substr(0, at);
      text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
    }
  } else if (text.starts_with('#') && text.size() > 1 && (text.size() - 1) % 3 == 0 && text.size() <= 13) {
    // The digits split evenly in three: "#RRGGBB" has 6 digits and n is 2. The length limit of 13
    // above holds n to 4, the most that hex accepts.
    std::size_t n = (text.size() - 1) / 3;
    for (std::size_t i = 0; i < 3; ++i) parts[i] = text.substr(1 + i * n, n);
  } else {
    return std::nullopt;
  }
  std::uint32_t rgb = 0;
  for (auto& part : parts) {
    auto v = hex(part);
    if (!v) return std::nullopt;
    // Each component is at most 255, so the shifts leave red in bits 16 to 23, green in 8 to 15
    // and blue in 0 to 7.
    rgb = rgb << 8 | *v;
  }
  return rgb;
}

}  // namespace

Parser::Parser(Screen& screen, std::string version) : screen_(screen), version_(std::move(version)) {
  // The version is later placed inside a DCS reply, where an ESC or another control character in
  // it would break or end the string early.
  std::erase_if(version_, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == DEL; });
}

// Consumes the whole input and returns its length, even when it ends in the middle of a sequence;
// the next call carries on from state_ and pending_. The shortcuts must have the same effect as
// feeding each byte to step.
std::size_t Parser::Write(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // With a partial character pending the shortcuts are off, since its remaining bytes have to
    // reach utf8 to be joined to it.
    if (state_ == State::Ground && pending_ == 0) {
      // Plain text goes to the screen a run at a time, and a whole UTF-8 character at once.
      std::size_t j = i;
      while (j < n && printableASCII(data[j])) ++j;
      if (j > i) {
        screen_.WriteASCII(bytes.substr(i, j - i));
        // This path bypasses print, so the character that CSI b repeats has to be recorded here
        // too.
        lastPrinted_ = data[j - 1];
        i = j;
        continue;
      }
      if (data[i] == CR) {
        screen_.CarriageReturn();
        ++i;
        continue;
      }
      if (data[i] == LF) {
        lineFeed();
        ++i;
        continue;
      }
      if (data[i] >= 0x80) {
        auto [rune, size] = unicode::DecodeRune(bytes, i);
        // ReplacementChar with size 1 is taken as a failed decode, while a larger size means
        // U+FFFD itself was in the text. A failed byte falls through to step, because it may begin
        // a character whose rest comes in the next call.
        if (rune != unicode::ReplacementChar || size > 1) {
          print(rune);
          i += size;
          continue;
        }
      }
      // Does at once what step would do for ESC and then "[". control(ESC) must come first: it
      // clears the old parameters, and it sets Escape, which the next line replaces. An ESC at the
      // very end of the input goes through step instead.
      if (data[i] == ESC && i + 1 < n && data[i + 1] == '[') {
        control(ESC);
        state_ = State::CSIEntry;
        i += 2;
        continue;
      }
    }
    if (state_ == State::CSIEntry || state_ == State::CSIParam) {
      // Parameters and the final byte, as most sequences are, go without the state machine.
      while (i < n && ((data[i] >= '0' && data[i] <= '9') || data[i] == ';')) {
        parameterByte(data[i]);
        // Leaving CSIEntry matters: csi accepts a private marker such as "?" only as the first
        // byte after "[".
        state_ = State::CSIParam;
        ++i;
      }
      if (i < n && data[i] >= 0x40 && data[i] <= 0x7E) {
        state_ = State::Ground;
        runCSI(data[i]);
        ++i;
        continue;
      }
      // The input ended inside the sequence. state_ and the parameters stay for the next call, and
      // data[i] below would be past the end.
      if (i == n) break;
    }
    step(data[i]);
    ++i;
  }
  return n;
}

// Builds params_ one byte at a time. For "5;10" the 5 opens the first parameter, ";" opens a
// second one at 0, and 1 and 0 make it 10. A leading ";" first creates the omitted parameter as 0,
// so count_ stays 0 only when nothing at all was given, which CSI m, s and u rely on.
void Parser::parameterByte(unsigned char b) {
  if (b >= '0' && b <= '9') {
    if (count_ == 0) params_[count_++] = 0;
    int& p = params_[static_cast<std::size_t>(count_ - 1)];
    int digit = b - '0';
    // The test comes before the multiplication, as signed overflow is undefined. With a 32-bit
    // int, 214748364 followed by 7 still fits exactly, and followed by 8 it becomes INT_MAX.
    p = p > (INT_MAX - digit) / 10 ? INT_MAX : p * 10 + digit;  // saturates
    return;
  }
  // ";" starts a parameter, ":" a sub-parameter of the one before.
  if (count_ == 0) params_[count_++] = 0;
  if (count_ < maxParams) {
    // Bit n of subs_ marks params_[n] as a sub-parameter, so it is set before count_ moves on:
    // "4:3" gives the values 4 and 3 with subs_ equal to 2. The shift limits maxParams to the
    // width of unsigned int.
    if (b == ':') subs_ |= 1u << count_;
    params_[static_cast<std::size_t>(count_++)] = 0;
  }
}

// Records the character as well as writing it, so that CSI b can repeat it.
void Parser::print(char32_t r) {
  screen_.WriteRune(r);
  lastPrinted_ = r;
}

// Serves LF, VT and FF. ESC D and ESC E call the screen's LineFeed directly, so newline mode adds
// no carriage return to them.
void Parser::lineFeed() {
  screen_.LineFeed();
  if (screen_.NewlineMode()) screen_.CarriageReturn();
}

// Controls are taken out before the state is looked at, so a CR in the middle of a CSI sequence
// acts at once and the sequence then continues. Inside a string they go to string, which has its
// own rules for BEL, ESC, CAN and SUB.
void Parser::step(unsigned char b) {
  if (b < 0x20 && state_ != State::String) {
    control(b);
    return;
  }
  switch (state_) {
    case State::Ground: ground(b); break;
    case State::Escape:
    case State::EscapeIntermediate: escape(b); break;
    case State::CSIEntry:
    case State::CSIParam:
    case State::CSIIntermediate:
    case State::CSIIgnore: csi(b); break;
    case State::String:
    case State::StringEscape: string(b); break;
  }
}

// Controls act in every state but inside strings, and leave a sequence being read as it was;
// ESC starts a new one, CAN and SUB abandon it.
void Parser::control(unsigned char b) {
  switch (b) {
    case BEL: bell_ = true; return;
    case BS: screen_.Backspace(); return;
    case HT: screen_.Tab(); return;
    case LF:
    case VT:
    case FF: lineFeed(); return;
    case CR: screen_.CarriageReturn(); return;
    case SO: screen_.InvokeGL(1); return;
    case SI: screen_.InvokeGL(0); return;
    case CAN:
    case SUB: state_ = State::Ground; return;
    case ESC:
      // Everything the previous sequence collected is cleared here, whether it finished or was
      // abandoned. The handlers that end a sequence rely on this and clear none of it themselves.
      count_ = 0;
      subs_ = 0;
      private_ = 0;
      intermediates_ = 0;
      intermediateCount_ = 0;
      // Drops a character of which only some bytes had come.
      pending_ = 0;
      state_ = State::Escape;
      return;
    case ENQ:  // the answerback message is empty
    default: return;  // the other controls do nothing and show nothing
  }
}

void Parser::ground(unsigned char b) {
  if (b < 0x80) {
    if (b != DEL) print(b);
  } else {
    utf8(b);
  }
}

// Collects bytes until they decode. The euro sign E2 82 AC cut after its second byte waits in
// partial_ and is printed when AC arrives. Four bytes is the longest UTF-8 form, so if those do
// not decode, one replacement character stands for them.
void Parser::utf8(unsigned char b) {
  partial_[static_cast<std::size_t>(pending_++)] = static_cast<char>(b);
  std::string_view pending(partial_.data(), static_cast<std::size_t>(pending_));
  auto [rune, size] = unicode::DecodeRune(pending, 0);
  if (rune != unicode::ReplacementChar || size > 1) {
    print(rune);
    pending_ = 0;
  } else if (pending_ == 4) {
    print(unicode::ReplacementChar);
    pending_ = 0;
  }
}

// Only the first two bytes are kept, but the count goes on, so that runEscape and runCSI can
// refuse a sequence with too many instead of mistaking it for a shorter one.
void Parser::collect(unsigned char b) {
  if (intermediateCount_ < 2) intermediates_ |= static_cast<std::uint16_t>(b << (8 * intermediateCount_));
  ++intermediateCount_;
}

void Parser::escape(unsigned char b) {
  if (b == DEL) return;
  // No escape sequence contains such a byte, so the sequence is dropped and the byte begins or
  // continues text.
  if (b >= 0x80) {
    state_ = State::Ground;
    ground(b);
    return;
  }
  if (b >= 0x20 && b <= 0x2F) {
    collect(b);
    state_ = State::EscapeIntermediate;
    return;
  }
  // These bytes introduce something only directly after ESC. After an intermediate they are
  // ordinary final bytes and go to runEscape.
  if (state_ == State::Escape) {
    switch (b) {
      case '[': state_ = State::CSIEntry; return;
      case 'P': case 'X': case ']': case '^': case '_':
        // DCS, SOS, OSC, PM and APC strings are collected alike; only OSC and DCS mean anything.
        osc_.clear();
        oscOverflow_ = false;
        // Kept until the string ends, when finishString uses it to tell OSC and DCS from the kinds
        // that are ignored.
        introducer_ = b;
        state_ = State::String;
        return;
      default: break;
    }
  }
  state_ = State::Ground;
  runEscape(b);
}

void Parser::runEscape(unsigned char final) {
  Screen& s = screen_;
  if (intermediateCount_ > 1) return;
  switch (intermediates_) {
    case 0: break;
    case inter('#'):
      if (final == '8') s.AlignmentTest();
      return;
    case inter('('): case inter(')'): case inter('*'): case inter('+'): {
      int g = intermediates_ == inter('(') ? 0 : intermediates_ == inter(')') ? 1 : intermediates_ == inter('*') ? 2 : 3;
      if (final == 'B') s.Designate(g, Charset::ASCII);
      if (final == '0') s.Designate(g, Charset::DECGraphics);
      // "A" means the UK set in G0, and also in G1 to G3 while the national sets are enabled;
      // otherwise G1 to G3 get Latin-1. So ESC ) A gives Latin-1 unless NRCMode is on.
      if (final == 'A') s.Designate(g, g == 0 || s.NRCMode() ? Charset::UK : Charset::Latin1);
      return;
    }
    case inter('-'): case inter('.'): case inter('/'): {
      // The 96-character sets go into G1 to G3 only.
      int g = intermediates_ == inter('-') ? 1 : intermediates_ == inter('.') ? 2 : 3;
      if (final == 'A') s.Designate(g, Charset::Latin1);
      return;
    }
    default: return;  // encodings, conformance levels and the like: not supported
  }
  switch (final) {
    case '7': s.SaveCursor(); break;
    case '8': s.RestoreCursor(); break;
    case 'D': s.LineFeed(); break;
    case 'E':
      s.CarriageReturn();
      s.LineFeed();
      break;
    case 'H': s.SetTabStop(); break;
    case 'M': s.ReverseLineFeed(); break;
    case 'N': s.SingleShift(2); break;
    case 'O': s.SingleShift(3); break;
    case 'Z': reply(primaryAttributes); break;
    case 'c':
      s.Reset();
      // Forgets the last character, so a CSI b straight after the reset repeats nothing.
      lastPrinted_ = 0;
      break;
    case 'l': s.LockMemory(true); break;
    case 'm': s.LockMemory(false); break;
    case 'n': s.InvokeGL(2); break;
    case 'o': s.InvokeGL(3); break;
    case '=': s.SetApplicationKeypad(true); break;
    case '>': s.SetApplicationKeypad(false); break;
    default: break;
  }
}

void Parser::csi(unsigned char b) {
  if (b == DEL) return;
  if (b >= 0x80) {
    // Not part of any sequence: the sequence is dropped and the byte read as text.
    state_ = State::Ground;
    ground(b);
    return;
  }
  if (b >= 0x40) {
    // An ignored sequence is still read up to its final byte, so that its remains do not appear as
    // text. The state has to be noted before it is set back to Ground.
    bool run = state_ != State::CSIIgnore;
    state_ = State::Ground;
    if (run) runCSI(b);
    return;
  }
  if (state_ == State::CSIIgnore) return;
  if (b <= 0x2F) {
    collect(b);
    state_ = State::CSIIntermediate;
    return;
  }
  // Parameter bytes, 0x30 to 0x3F; none may follow an intermediate.
  if (state_ == State::CSIIntermediate) {
    state_ = State::CSIIgnore;
    return;
  }
  if (b >= '<') {
    // A private marker, one of "<", "=", ">" and "?", counts only as the first byte after "[". ESC
    // [ ? 25 h is private, while ESC [ 2 ? h is ignored up to its h.
    if (state_ != State::CSIEntry) {
      state_ = State::CSIIgnore;
      return;
    }
    private_ = b;
    state_ = State::CSIParam;
    return;
  }
  state_ = State::CSIParam;
  parameterByte(b);
}

void Parser::runCSI(unsigned char final) {
  // collect kept only the first two intermediates, so a longer sequence could otherwise match one
  // of the cases below.
  if (intermediateCount_ > 2) return;
  // Sub-parameters mean something only to SGR.
  if (subs_ != 0 && !(final == 'm' && private_ == 0 && intermediates_ == 0)) return;
  if (intermediates_ == 0) {
    if (private_ == 0) {
      runPlainCSI(final);
    } else {
      runPrivateCSI(final);
    }
    return;
  }
  Screen& s = screen_;
  switch (intermediates_) {
    case inter('!'):
      if (final == 'p' && private_ == 0) s.SoftReset();
      break;
    case inter('$'):
      if (final == 'p' && (private_ == 0 || private_ == '?')) reportMode(private_ == '?');
      break;
    case inter(' '):
      if (final == 'q' && private_ == 0) s.SetCursorShape(std::clamp(param(0, 0), 0, 6));
      break;
    default: break;
  }
}

void Parser::runPlainCSI(unsigned char final) {
  Screen& s = screen_;
  switch (final) {
    case '@': s.InsertChars(param(0, 1)); break;
    case 'A': s.CursorUp(param(0, 1)); break;
    case 'B': s.CursorDown(param(0, 1)); break;
    case 'C': s.CursorForward(param(0, 1)); break;
    case 'D': s.CursorBack(param(0, 1)); break;
    case 'E':
      s.CursorDown(param(0, 1));
      s.CarriageReturn();
      break;
    case 'F':
      s.CursorUp(param(0, 1));
      s.CarriageReturn();
      break;
    case 'G':
    case '`': s.SetColumn(param(0, 1) - 1); break;
    case 'H':
    // Positions count from 1 in the sequence and from 0 on the screen: ESC [ 5 ; 10 H becomes
    // SetPosition(4, 9).
    case 'f': s.SetPosition(param(0, 1) - 1, param(1, 1) - 1); break;
    // A parameter can be as large as INT_MAX; a row has no more tab stops than columns, so the
    // width is enough.
    case 'I': s.Tab(std::min(param(0, 1), s.Width())); break;
    case 'J':
    case 'K': {
      int p = param(0, 0);
      // 3 is treated as 2, and an unknown value such as 7 erases to the end like 0.
      int mode = p == 1 ? EraseToStart : (p == 2 || p == 3) ? EraseAll : EraseToEnd;
      if (final == 'J') {
        s.EraseDisplay(mode);
      } else {
        s.EraseLine(mode);
      }
      break;
    }
    case 'L': s.InsertLines(param(0, 1)); break;
    case 'M': s.DeleteLines(param(0, 1)); break;
    case 'P': s.DeleteChars(param(0, 1)); break;
    case 'S': s.ScrollUp(param(0, 1)); break;
    case 'T':
      // With more parameters it is xterm's mouse highlight tracking, which is not supported.
      if (count_ <= 1) s.ScrollDown(param(0, 1));
      break;
    case 'X': s.EraseChars(param(0, 1)); break;
    case 'Z': s.BackTab(std::min(param(0, 1), s.Width())); break;
    case 'a': s.CursorForward(param(0, 1)); break;
    case 'b':
      if (lastPrinted_ != 0) {
        // More repeats than the screen has cells cannot show anything more.
        int n = std::min(param(0, 1), s.Width() * s.Height());
        // The limit of 0x80 is applied before narrowing to a byte. Without it U+0141 would be cut
        // to 0x41 and repeated as the letter A.
        if (printableASCII(static_cast<unsigned char>(std::min<char32_t>(lastPrinted_, 0x80)))) {
          // Runs of ASCII go to the screen whole, so a long repeat costs what the text would.
          const std::string run(static_cast<std::size_t>(std::min(n, 1024)), static_cast<char>(lastPrinted_));
          // For 3000 repeats the run has 1024 characters, and the passes write 1024, 1024 and 952.
          // Up to 1024 repeats take a single pass, and 0 takes none.
          for (int left = n; left > 0; left -= static_cast<int>(run.size())) {
            s.WriteASCII(std::string_view(run).substr(0, static_cast<std::size_t>(std::min<int>(left, 1024))));
          }
        } else {
          for (int i = 0; i < n; ++i) s.WriteRune(lastPrinted_);
        }
      }
      break;
    case 'c':
      if (param(0, 0) == 0) reply(primaryAttributes);
      break;
    case 'd': s.SetRow(param(0, 1) - 1); break;
    case 'e': s.CursorDown(param(0, 1)); break;
    case 'g':
      if (param(0, 0) == 0) s.ClearTabStop();
      if (param(0, 0) == 3) s.ClearAllTabStops();
      break;
    case 'h': setModes(true); break;
    case 'l': setModes(false); break;
    case 'm': selectGraphicRendition(); break;
    case 'n': deviceStatus(false); break;
    case 'r': s.SetScrollRegion(param(0, 0), param(1, 0)); break;
    case 's':
      // The same final byte has two meanings: it sets the margins while left and right margin mode
      // is on, and otherwise, without parameters, saves the cursor.
      if (s.LeftRightMarginMode()) {
        s.SetLeftRightMargins(param(0, 0), param(1, 0));
      } else if (count_ == 0) {
        s.SaveCursor();
      }
      break;
    case 't': windowOps(); break;
    case 'u':
      if (count_ == 0) s.RestoreCursor();
      break;
    default: break;
  }
}

void Parser::runPrivateCSI(unsigned char final) {
  Screen& s = screen_;
  switch (private_) {
    case '?':
      switch (final) {
        case 'h': setPrivateModes(true); break;
        case 'l': setPrivateModes(false); break;
        case 'n': deviceStatus(true); break;
        // Selective erases: no cell is ever protected here, so they erase as ED and EL do.
        case 'J':
        case 'K': {
          int p = param(0, 0);
          int mode = p == 1 ? EraseToStart : p == 2 ? EraseAll : EraseToEnd;
          if (final == 'J') {
            s.EraseDisplay(mode);
          } else {
            s.EraseLine(mode);
          }
          break;
        }
        default: break;
      }
      break;
    case '>':
      if (final == 'c' && param(0, 0) == 0) {
        // A VT220 of firmware version 1.2.3 reports 10203.
        int number = 0;
        std::string_view v = version_;
        for (int part = 0; part < 3; ++part) {
          while (!v.empty() && (v.front() < '0' || v.front() > '9')) v.remove_prefix(1);
          int n = leadingNumber(v);
          // A missing part makes leadingNumber return -1, which counts as 0, and a part above 99
          // counts as 99 so that it cannot spill into its neighbour: "2.5" reports 20500.
          number = number * 100 + std::clamp(n, 0, 99);
        }
        reply(fmt::format("\x1b[>1;{};0c", number));
      } else if (final == 'q' && param(0, 0) == 0) {
        reply(fmt::format("\x1bP>|zarvo-golo{}{}\x1b\\", version_.empty() ? "" : " ", version_));
      }
      break;
    case '=':
      if (final == 'c' && param(0, 0) == 0) reply("\x1bP!|00000000\x1b\\");
      break;
    default: break;
  }
}

void Parser::setModes(bool set) {
  // One sequence may carry several modes, applied from left to right. Without parameters nothing
  // is changed.
  for (int i = 0; i < count_; ++i) {
    switch (params_[static_cast<std::size_t>(i)]) {
      case 4: screen_.SetInsertMode(set); break;
      case 20: screen_.SetNewlineMode(set); break;
      default: break;
    }
  }
}

void Parser::setPrivateModes(bool set) {
  Screen& s = screen_;
  for (int i = 0; i < count_; ++i) {
    switch (params_[static_cast<std::size_t>(i)]) {
      case 1: s.SetApplicationCursor(set); break;
      case 3:
        // Switching between 80 and 132 columns clears the screen and resets the margins; the
        // window decides the width, so the width stays.
        s.SetScrollRegion(0, 0);
        s.SetLeftRightMargins(0, 0);
        s.EraseDisplay(EraseAll);
        s.SetPosition(0, 0);
        break;
      case 5: s.SetReverseVideo(set); break;
      case 6: s.SetOriginMode(set); break;
      case 7: s.SetAutoWrap(set); break;
      case 12: s.SetCursorBlink(set); break;
      case 25: s.SetCursorVisible(set); break;
      case 42: s.SetNRCMode(set); break;
      case 66: s.SetApplicationKeypad(set); break;
      case 69: s.SetLeftRightMarginMode(set); break;
      case 2004: s.SetBracketedPaste(set); break;
      case 47: s.UseAlternate(set); break;
      case 1047:
        // Leaving clears what the alternate screen showed.
        if (!set && s.Alternate()) s.EraseDisplay(EraseAll);
        // The switch must follow the erase, which acts on the screen in use; the other way round
        // it would clear the main screen.
        s.UseAlternate(set);
        break;
      case 1048:
        if (set) {
          s.SaveCursor();
        } else {
          s.RestoreCursor();
        }
        break;
      case 1049:
        // The cursor is saved before the switch and the erase comes after it, so the main screen
        // keeps its contents. The tests of Alternate make a repeated set or reset do nothing; a
        // second set would otherwise save the cursor again and clear what the program has drawn.
        if (set && !s.Alternate()) {
          s.SaveCursor();
          s.UseAlternate(true);
          s.EraseDisplay(EraseAll);
        } else if (!set && s.Alternate()) {
          s.UseAlternate(false);
          s.RestoreCursor();
        }
        break;
      default: break;
    }
  }
}

// Answers whether a mode is on. With auto-wrap on, ESC [ ? 7 $ p is answered by ESC [ ? 7 ; 1 $ y.
// Modes 3 and 1048 act in setPrivateModes but have no lasting state to report, so they give 0.
void Parser::reportMode(bool dec) {
  const Screen& s = screen_;
  int mode = param(0, 0);
  // 1 set, 2 reset, 0 not recognised.
  auto state = [](bool on) { return on ? 1 : 2; };
  int value = 0;
  if (dec) {
    switch (mode) {
      case 1: value = state(s.ApplicationCursor()); break;
      case 5: value = state(s.ReverseVideo()); break;
      case 6: value = state(s.OriginMode()); break;
      case 7: value = state(s.AutoWrap()); break;
      case 12: value = state(s.CursorBlink()); break;
      case 25: value = state(s.CursorVisible()); break;
      case 47:
      case 1047:
      case 1049: value = state(s.Alternate()); break;
      case 42: value = state(s.NRCMode()); break;
      case 66: value = state(s.ApplicationKeypad()); break;
      case 69: value = state(s.LeftRightMarginMode()); break;
      case 2004: value = state(s.BracketedPaste()); break;
      default: break;
    }
  } else {
    switch (mode) {
      case 4: value = state(s.InsertMode()); break;
      case 20: value = state(s.NewlineMode()); break;
      default: break;
    }
  }
  reply(fmt::format("\x1b[{}{};{}$y", dec ? "?" : "", mode, value));
}

void Parser::deviceStatus(bool dec) {
  int what = param(0, 0);
  Cursor at = screen_.ReportedPosition();
  if (!dec) {
    if (what == 5) reply("\x1b[0n");
    // The screen counts from 0 and the report from 1, so row 0 and column 4 are sent as 1;5.
    if (what == 6) reply(fmt::format("\x1b[{};{}R", at.Row + 1, at.Col + 1));
    return;
  }
  switch (what) {
    case 6: reply(fmt::format("\x1b[?{};{}R", at.Row + 1, at.Col + 1)); break;
    case 15: reply("\x1b[?13n"); break;        // no printer
    case 25: reply("\x1b[?21n"); break;        // user-defined keys locked (there are none)
    case 26: reply("\x1b[?27;1;0;0n"); break;  // a North American keyboard, ready
    case 53:
    case 55: reply("\x1b[?50n"); break;        // no locator
    default: break;
  }
}

void Parser::windowOps() {
  const Screen& s = screen_;
  switch (param(0, 0)) {
    // The size of a cell in pixels is not known here: the pixel sizes are reported as 0, as
    // the terminal's window size says.
    case 14: reply("\x1b[4;0;0t"); break;
    case 15: reply("\x1b[5;0;0t"); break;
    case 16: reply("\x1b[6;0;0t"); break;
    case 18:
    // The answer's code is the request less 10: on a screen of 80 by 24, request 18 gives 8;24;80
    // and request 19 gives 9;24;80, height first.
    case 19: reply(fmt::format("\x1b[{};{};{}t", param(0, 0) - 10, s.Height(), s.Width())); break;
    // The title stack; 1 alone means the icon label, which is not kept.
    case 22:
      if (param(1, 0) != 1) {
        // A full stack gives up its oldest title, so its size stays bounded and the latest pushes
        // can still be undone.
        if (titles_.size() == maxTitleStack) titles_.erase(titles_.begin());
        titles_.push_back(title_);
      }
      break;
    case 23:
      // Popping an empty stack leaves the current title alone.
      if (param(1, 0) != 1 && !titles_.empty()) {
        title_ = std::move(titles_.back());
        titles_.pop_back();
      }
      break;
    default: break;  // never the title reports (20, 21): they would echo the program's text
  }
}

void Parser::selectGraphicRendition() {
  if (count_ == 0) {
    screen_.SetStyle(Style{});
    if (screen_.Hidden()) screen_.SetHidden(false);
    return;
  }
  // The codes work on copies, which are handed to the screen once at the end, so a long list sets
  // the style a single time.
  Style st = screen_.CurrentStyle();
  bool hidden = screen_.Hidden();
  auto on = [&st](std::uint8_t a) { st.attrs = static_cast<std::uint8_t>(st.attrs | a); };
  auto off = [&st](std::uint8_t a) { st.attrs = static_cast<std::uint8_t>(st.attrs & ~a); };
  // Larger numbers wrap rather than stop at 255: 300 becomes 44.
  auto byte = [](int v) { return static_cast<std::uint8_t>(v % 256); };
  auto at = [this](int i) { return params_[static_cast<std::size_t>(i)]; };
  for (int i = 0; i < count_;) {
    int code = at(i);
    // The sub-parameters after the code: params i+1 .. i+subs.
    int subs = 0;
    if (subs_ != 0) {
      while (i + 1 + subs < count_ && isSub(i + 1 + subs)) ++subs;
    }
    // Where the next code starts unless a colour below takes more. For "4:3;1" the 4 has one
    // sub-parameter, so next is 2 and the 1 is read as bold.
    int next = i + 1 + subs;
    if (subs > 0) {
      if (code == 4) {
        // Underline styles (single, double, curly, dotted, dashed) all show as underline.
        if (at(i + 1) == 0) {
          off(AttrUnderline);
        } else if (at(i + 1) <= 5) {
          on(AttrUnderline);
        }
      } else if (code == 38 || code == 48 || code == 58) {
        Color* target = code == 38 ? &st.fg : code == 48 ? &st.bg : nullptr;
        Color colour;
        bool valid = false;
        if (at(i + 1) == 5 && subs >= 2) {
          colour = Color::Palette(byte(at(i + 2)));
          valid = true;
        } else if (at(i + 1) == 2 && subs >= 4) {
          // 38:2:colour-space:R:G:B as the standard writes it, or 38:2:R:G:B as many programs do.
          int r = subs >= 5 ? i + 3 : i + 2;
          colour = Color::RGB(byte(at(r)), byte(at(r + 1)), byte(at(r + 2)));
          valid = true;
        }
        if (valid && target != nullptr) *target = colour;
      }
      // A code with sub-parameters is finished here even if it was not understood, so "1:2" does
      // not turn on bold.
      i = next;
      continue;
    }
    switch (code) {
      case 0:
        st = Style{};
        hidden = false;
        break;
      case 1: on(AttrBold); break;
      case 2: on(AttrDim); break;
      case 3: on(AttrItalic); break;
      case 4:
      case 21: on(AttrUnderline); break;
      case 5:
      case 6: on(AttrBlink); break;
      case 7: on(AttrReverse); break;
      case 8: hidden = true; break;
      case 9: on(AttrStrike); break;
      case 22: off(AttrBold | AttrDim); break;
      case 23: off(AttrItalic); break;
      case 24: off(AttrUnderline); break;
      case 25: off(AttrBlink); break;
      case 27: off(AttrReverse); break;
      case 28: hidden = false; break;
      case 29: off(AttrStrike); break;
      case 39: st.fg = Color::Default(); break;
      case 49: st.bg = Color::Default(); break;
      case 38:
      case 48:
      case 58: {
        // 58 sets the underline colour, which is not shown; its arguments are skipped alike.
        Color* target = code == 38 ? &st.fg : code == 48 ? &st.bg : nullptr;
        int left = count_ - i - 1;  // parameters after the code
        if (left == 0) break;
        int kind = at(i + 1);
        if (kind == 5) {
          // Here, as for RGB below, a colour cut short swallows the rest of the list. Otherwise
          // its arguments would be read as codes of their own, and "38;2;1" would turn on bold.
          if (left < 2) {
            next = count_;
            break;
          }
          if (target != nullptr) *target = Color::Palette(byte(at(i + 2)));
          // For "38;5;196;1" the colour takes three parameters, and reading goes on at the 1,
          // which is bold.
          next = i + 3;
        } else if (kind == 2) {
          if (left < 4) {
            next = count_;
            break;
          }
          if (target != nullptr) *target = Color::RGB(byte(at(i + 2)), byte(at(i + 3)), byte(at(i + 4)));
          next = i + 5;
        } else {
          next = i + 2;
        }
        break;
      }
      default:
        if (code >= 30 && code <= 37) {
          st.fg = Color::Palette(static_cast<std::uint8_t>(code - 30));
        } else if (code >= 40 && code <= 47) {
          st.bg = Color::Palette(static_cast<std::uint8_t>(code - 40));
        } else if (code >= 90 && code <= 97) {
          // The bright colours follow the first eight in the palette, so 91 selects index 9.
          st.fg = Color::Palette(static_cast<std::uint8_t>(code - 90 + 8));
        } else if (code >= 100 && code <= 107) {
          st.bg = Color::Palette(static_cast<std::uint8_t>(code - 100 + 8));
        }
        // Unknown codes change nothing.
        break;
    }
    i = next;
  }
  screen_.SetStyle(st);
  if (hidden != screen_.Hidden()) screen_.SetHidden(hidden);
}

void Parser::string(unsigned char b) {
  if (state_ == State::StringEscape) {
    if (b == '\\') {
      oscBell_ = false;
      finishString();
      state_ = State::Ground;
      return;
    }
    // Not a string terminator: the string is abandoned and the ESC starts a sequence.
    state_ = State::Ground;
    // Clears the old parameters and enters Escape, so that b is read as the byte after ESC: ESC [
    // inside a string begins a CSI sequence.
    control(ESC);
    step(b);
    return;
  }
  switch (b) {
    case BEL:
      // How the string ended is noted before it runs, because colourReport ends its answer the
      // same way.
      oscBell_ = true;
      finishString();
      state_ = State::Ground;
      return;
    case ESC: state_ = State::StringEscape; return;
    case CAN:
    case SUB: state_ = State::Ground; return;
    default: break;
  }
  // A string too long for any use is read to its end and ignored.
  if (osc_.size() < maxOSC) {
    osc_.push_back(static_cast<char>(b));
  } else {
    // The flag makes finishString ignore the whole string, so a cut-off title or colour is not
    // acted on.
    oscOverflow_ = true;
  }
}

void Parser::finishString() {
  // s is a view into osc_, so it must be used before the clear below.
  std::string_view s = osc_;
  if (!oscOverflow_) {
    if (introducer_ == ']') osc(s);
    if (introducer_ == 'P' && s.starts_with("$q")) requestStatus(s.substr(2));
  }
  osc_.clear();
  oscOverflow_ = false;
}

void Parser::osc(std::string_view s) {
  int number = leadingNumber(s);
  // The number must be followed by ";" or the end, so "4x" is not taken for 4.
  if (number < 0 || (!s.empty() && s.front() != ';')) return;
  bool argument = !s.empty();
  if (argument) s.remove_prefix(1);
  switch (number) {
    case 0:
    case 2:
      // "2;" sets an empty title, whereas "2" without the separator leaves the title as it is.
      if (argument) title_ = unicode::Sanitize(s);
      break;
    case 4: paletteColours(s); break;
    case 10:
    case 11:
    case 12: colourQueries(number, s); break;
    case 104:
      if (s.empty()) {
        // With no indexes given, -1 asks for the whole palette to be reset.
        screen_.ResetPaletteColour(-1);
        break;
      }
      while (!s.empty()) {
        std::string_view field = nextField(s);
        int index = leadingNumber(field);
        if (index >= 0 && field.empty()) screen_.ResetPaletteColour(index);
      }
      break;
    // Everything else (the clipboard among them) is ignored, and nothing is ever read back.
    default: break;
  }
}

// "?" for each of the dynamic colours from first on asks for it; setting them is not supported.
void Parser::colourQueries(int first, std::string_view rest) {
  // The number moves on with each field, answered or not: "10;?;?" asks for the foreground and the
  // background, and in "10;red;?" only 11 is answered.
  for (int number = first; !rest.empty() && number <= 12; ++number) {
    if (nextField(rest) != "?") continue;
    std::uint32_t rgb = number == 10 ? colours_.Foreground : number == 11 ? colours_.Background : colours_.Cursor;
    reply(colourReport(fmt::format("{}", number), rgb));
  }
}

void Parser::paletteColours(std::string_view rest) {
  while (!rest.empty()) {
    std::string_view indexText = nextField(rest);
    // Both fields of a pair are taken before either is checked, so a bad index skips its own
    // colour and the next pair stays in step. An index without a colour gives empty text, which
    // changes nothing.
    std::string_view text = nextField(rest);
    int index = leadingNumber(indexText);
    if (index < 0 || index > 255 || !indexText.empty()) continue;
    if (text == "?") {
      reply(colourReport(fmt::format("4;{}", index), paletteRGB(index)));
    } else if (auto rgb = parseColour(text)) {
      screen_.SetPaletteColour(index, *rgb);
    }
  }
}

std::uint32_t Parser::paletteRGB(int index) const {
  // A colour the program has set goes before the built-in one.
  if (auto set = screen_.PaletteColour(index)) return *set;
  return PaletteRGB(static_cast<std::uint8_t>(index));
}

// Colours are reported with four hex digits a component, as xterm does, ended as the query was.
std::string Parser::colourReport(std::string_view prefix, std::uint32_t rgb) const {
  // Multiplying by 0x101 repeats the byte, so 0xAB becomes 0xABAB and 0xFF the full 0xFFFF. The
  // mask removes the components above the one wanted.
  auto wide = [](std::uint32_t v) { return (v & 0xFF) * 0x101; };
  return fmt::format("\x1b]{};rgb:{:04x}/{:04x}/{:04x}{}", prefix, wide(rgb >> 16), wide(rgb >> 8), wide(rgb),
                     oscBell_ ? "\x07" : "\x1b\\");
}

// Only settings are reported, each from the terminal's own state; anything else is answered
// as invalid, without repeating what was asked.
void Parser::requestStatus(std::string_view request) {
  const Screen& s = screen_;
  std::string value;
  if (request == "m") {
    value = renditionText() + "m";
  } else if (request == "r") {
    value = fmt::format("{};{}r", s.Top() + 1, s.Bottom() + 1);
  } else if (request == "s") {
    value = fmt::format("{};{}s", s.Left() + 1, s.Right() + 1);
  } else if (request == " q") {
    // Shape 0 is reported as 2; other shapes are reported as they are.
    value = fmt::format("{} q", s.CursorShape() == 0 ? 2 : s.CursorShape());
  } else if (request == "\"p") {
    value = "62;1\"p";
  } else if (request == "\"q") {
    value = "0\"q";
  } else if (request == "t") {
    value = fmt::format("{}t", s.Height());
  } else if (request == "$|") {
    value = fmt::format("{}$|", s.Width());
  } else if (request == "*|") {
    value = fmt::format("{}*|", s.Height());
  }
  // A value still empty here means the request was not recognised. With the full height of 24 rows
  // as the scroll region, "r" is answered with 1$r1;24r.
  reply(value.empty() ? std::string("\x1bP0$r\x1b\\") : fmt::format("\x1bP1$r{}\x1b\\", value));
}

std::string Parser::renditionText() const {
  Style st = screen_.CurrentStyle();
  // The leading 0 resets everything, so sending the text back as SGR gives the same style whatever
  // was set before. Default colours therefore need no code. Bold text in palette colour 1 gives
  // "0;1;31".
  std::string out = "0";
  constexpr std::pair<Attr, const char*> attrs[] = {{AttrBold, ";1"},  {AttrDim, ";2"},     {AttrItalic, ";3"},
                                                    {AttrUnderline, ";4"}, {AttrBlink, ";5"}, {AttrReverse, ";7"}};
  for (auto [a, text] : attrs) {
    if (st.Has(a)) out += text;
  }
  if (screen_.Hidden()) out += ";8";
  if (st.Has(AttrStrike)) out += ";9";
  auto colour = [&out](Color c, int base, int bright, int extended) {
    // Uses the shortest code for each colour: as a foreground, index 1 gives 31, index 9 gives 91
    // and index 196 gives 38;5;196. A default colour matches no branch and adds nothing.
    if (c.IsPalette() && c.Index() < 8) {
      out += fmt::format(";{}", base + c.Index());
    } else if (c.IsPalette() && c.Index() < 16) {
      out += fmt::format(";{}", bright + c.Index() - 8);
    } else if (c.IsPalette()) {
      out += fmt::format(";{};5;{}", extended, c.Index());
    } else if (c.IsRGB()) {
      out += fmt::format(";{};2;{};{};{}", extended, c.R(), c.G(), c.B());
    }
  };
  colour(st.fg, 30, 90, 38);
  colour(st.bg, 40, 100, 48);
  return out;
}

void Parser::reply(std::string_view text) {
  // A reply that would pass the limit is dropped whole, so the reader does not get half a
  // sequence, and a flood of queries cannot make replies_ grow without end.
  if (replies_.size() + text.size() <= maxReplies) replies_ += text;
}

}  // namespace zg::terminal
