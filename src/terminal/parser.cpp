/*
 * Turns the bytes a program writes into calls on a Screen. Progress is kept in members such as
 * state_, params_, partial_ and osc_, so a sequence or character split between two Write calls
 * goes on where it stopped. Write deals with plain runs, CR, LF and whole UTF-8 characters itself;
 * other bytes go through step to the handler for the current state, which gathers parameters or
 * text until a closing byte acts on them and brings back Ground. The bell and the title are not
 * sent to the screen but kept in bell_ and title_.
 */
#include "terminal/parser.hpp"

#include <climits>

#include "platform/unicode.hpp"

namespace zg::terminal {
namespace {

constexpr unsigned char BEL = 7, BS = 8, HT = 9, LF = 10, VT = 11, FF = 12, CR = 13, ESC = 27,
                        DEL = 127;

bool printableASCII(unsigned char b) { return b >= 0x20 && b < DEL; }

}  // namespace

// Unfinished sequences are taken in as well, so the result is always the full input size.
std::size_t Parser::Write(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // While bytes of an unfinished character are pending, the shortcuts are off: the next byte has
    // to reach utf8 to be joined to those in partial_.
    if (state_ == State::Ground && pending_ == 0) {
      // Plain text goes to the screen a run at a time, and a whole UTF-8 character at once.
      std::size_t j = i;
      while (j < n && printableASCII(data[j])) ++j;
      if (j > i) {
        screen_.WriteASCII(bytes.substr(i, j - i));
        i = j;
        continue;
      }
      if (data[i] == CR) {
        screen_.CarriageReturn();
        ++i;
        continue;
      }
      if (data[i] == LF) {
        screen_.LineFeed();
        ++i;
        continue;
      }
      if (data[i] >= 0x80) {
        auto [rune, size] = unicode::DecodeRune(bytes, i);
        // A real U+FFFD in the input is three bytes long, so a size above 1 tells it from a failed
        // decode. A failure may just be a character cut off at the end of this chunk, so its bytes
        // go to step one by one.
        if (rune != unicode::ReplacementChar || size > 1) {
          screen_.WriteRune(rune);
          i += size;
          continue;
        }
      }
    }
    step(data[i]);
    ++i;
  }
  return n;
}

void Parser::step(unsigned char b) {
  switch (state_) {
    case State::Ground: ground(b); break;
    case State::AfterEscape: escape(b); break;
    case State::InCSI: csi(b); break;
    case State::InOSC:
    case State::InOSCEscape: osc(b); break;
    // Exactly one byte is dropped, so in ESC ( B the B is not shown.
    case State::Ignoring: state_ = State::Ground; break;
  }
}

void Parser::ground(unsigned char b) {
  switch (b) {
    case BEL: bell_ = true; return;
    case BS: screen_.Backspace(); return;
    case HT: screen_.Tab(); return;
    case LF:
    case VT:
    case FF: screen_.LineFeed(); return;
    case CR: screen_.CarriageReturn(); return;
    case ESC:
      // Parameters left by an interrupted sequence must not leak into the new one, and a
      // half-received character is dropped.
      count_ = 0;
      private_ = 0;
      pending_ = 0;
      state_ = State::AfterEscape;
      return;
    case DEL: return;
    default: break;
  }
  // Other control characters are written as they are; the screen layer shows them as symbols.
  if (b < 0x80) {
    screen_.WriteRune(b);
  } else {
    utf8(b);
  }
}

void Parser::utf8(unsigned char b) {
  // pending_ is at most 3 here because it returns to 0 at the fourth byte. For the euro sign, E2
  // and 82 only wait in partial_; AC completes the character and it is written.
  partial_[static_cast<std::size_t>(pending_++)] = static_cast<char>(b);
  std::string_view pending(partial_.data(), static_cast<std::size_t>(pending_));
  auto [rune, size] = unicode::DecodeRune(pending, 0);
  if (rune != unicode::ReplacementChar || size > 1) {
    screen_.WriteRune(rune);
    pending_ = 0;
  } else if (pending_ == 4) {
    screen_.WriteRune(unicode::ReplacementChar);
    pending_ = 0;
  }
}

void Parser::escape(unsigned char b) {
  switch (b) {
    case ' ': case '#': case '%': case '(': case ')': case '*': case '+':
      // Character set and similar selections are not honoured; their argument is dropped.
      state_ = State::Ignoring;
      return;
    case 'P': case 'X': case ']': case '^': case '_':
      // DCS, SOS, OSC, PM and APC strings are all collected alike; only titles are used.
      osc_.clear();
      // Kept because the strings are gathered alike and finishString has to tell an OSC from the
      // rest.
      introducer_ = b;
      state_ = State::InOSC;
      return;
    case '[':
      state_ = State::InCSI;
      return;
    default:
      state_ = State::Ground;
      runEscape(b);
      return;
  }
}

void Parser::runEscape(unsigned char b) {
  switch (b) {
    case '7': screen_.SaveCursor(); break;
    case '8': screen_.RestoreCursor(); break;
    case 'D': screen_.LineFeed(); break;
    case 'E':
      screen_.CarriageReturn();
      screen_.LineFeed();
      break;
    case 'M': screen_.ReverseLineFeed(); break;
    case 'c': screen_.Reset(); break;
    default: break;
  }
}

void Parser::csi(unsigned char b) {
  if (b >= 0x20 && b <= 0x2F) return;  // intermediates change nothing understood here
  if (b >= '0' && b <= '9') {
    // The first digit opens the first parameter, so count_ stays 0 for a sequence without any,
    // which selectGraphicRendition takes as a reset.
    if (count_ == 0) params_[count_++] = 0;
    int& p = params_[static_cast<std::size_t>(count_ - 1)];
    int digit = b - '0';
    // The test comes before the multiplication because signed overflow is undefined. With a 32-bit
    // int, 214748364 followed by 7 still fits, while followed by 8 it becomes INT_MAX.
    p = p > (INT_MAX - digit) / 10 ? INT_MAX : p * 10 + digit;  // saturates
    return;
  }
  if (b == ';') {
    // A leading separator stands for an empty first parameter: ";5" gives 0 and 5.
    if (count_ == 0) params_[count_++] = 0;
    // At maxParams no further parameter is opened, which keeps count_ within params_.
    if (count_ < maxParams) params_[static_cast<std::size_t>(count_++)] = 0;
    return;
  }
  if (b >= '<' && b <= '?') {
    private_ = b;
    return;
  }
  if (b >= 0x40 && b <= 0x7E) {
    state_ = State::Ground;
    runCSI(b);
    return;
  }
  // Controls act at once, ESC starts a new sequence, anything else (":" too) is text.
  ground(b);
}

void Parser::runCSI(unsigned char final) {
  // Sequences marked with ? never fall through to the plain commands: ESC [ ? J erases nothing.
  if (private_ == '?') {
    if (final == 'h' || final == 'l') privateModes(final == 'h');
    return;
  }
  Screen& s = screen_;
  switch (final) {
    case '@': s.InsertChars(param(0, 1)); break;
    case 'A': s.MoveBy(-param(0, 1), 0); break;
    case 'B': s.MoveBy(param(0, 1), 0); break;
    case 'C': s.MoveBy(0, param(0, 1)); break;
    case 'D': s.MoveBy(0, -param(0, 1)); break;
    case 'E':
      s.MoveBy(param(0, 1), 0);
      // The row is read back after the move, so wherever the cursor landed only its column
      // changes.
      s.MoveTo(s.CursorPos().Row, 0);
      break;
    case 'F':
      s.MoveBy(-param(0, 1), 0);
      s.MoveTo(s.CursorPos().Row, 0);
      break;
    case 'G': s.MoveTo(s.CursorPos().Row, param(0, 1) - 1); break;
    case 'H':
    // Parameters count from 1 and come row first, while the screen counts from 0: ESC [ 5 ; 10 H
    // moves to row 4, column 9.
    case 'f': s.MoveTo(param(0, 1) - 1, param(1, 1) - 1); break;
    case 'd': s.MoveTo(param(0, 1) - 1, s.CursorPos().Col); break;
    case 'J':
    case 'K': {
      int p = param(0, 0);
      // Values 2 and 3 do the same; 0 and unknown values erase to the end.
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
    case 'T': s.ScrollDown(param(0, 1)); break;
    case 'X': s.EraseChars(param(0, 1)); break;
    case 'm': selectGraphicRendition(); break;
    case 'r': s.SetScrollRegion(param(0, 0), param(1, 0)); break;
    case 's': s.SaveCursor(); break;
    case 'u': s.RestoreCursor(); break;
    default: break;
  }
}

void Parser::privateModes(bool set) {
  Screen& s = screen_;
  // One sequence may switch several modes, as ESC [ ? 1 ; 25 h does; unknown ones are skipped and
  // the rest still apply.
  for (int i = 0; i < count_; ++i) {
    switch (params_[static_cast<std::size_t>(i)]) {
      case 1: s.SetApplicationCursor(set); break;
      case 7: s.SetAutoWrap(set); break;
      case 2004: s.SetBracketedPaste(set); break;
      case 25: s.SetCursorVisible(set); break;
      case 47:
      case 1047: s.UseAlternate(set); break;
      case 1048:
        if (set) {
          s.SaveCursor();
        } else {
          s.RestoreCursor();
        }
        break;
      // The order is mirrored: the cursor is saved before the switch to the alternate screen and
      // restored after the switch back, so both happen on the normal screen.
      case 1049:
        if (set) {
          s.SaveCursor();
          s.UseAlternate(true);
        } else {
          s.UseAlternate(false);
          s.RestoreCursor();
        }
        break;
      default: break;
    }
  }
}

void Parser::selectGraphicRendition() {
  if (count_ == 0) {
    screen_.SetStyle(Style{});
    return;
  }
  // Codes change a copy of the current style, so attributes they do not mention carry over; the
  // screen gets the result once, at the end.
  Style st = screen_.CurrentStyle();
  auto on = [&st](std::uint8_t a) { st.attrs = static_cast<std::uint8_t>(st.attrs | a); };
  auto off = [&st](std::uint8_t a) { st.attrs = static_cast<std::uint8_t>(st.attrs & ~a); };
  // Values above 255 wrap: 300 becomes 44.
  auto byte = [](int v) { return static_cast<std::uint8_t>(v % 256); };
  for (int i = 0; i < count_;) {
    int code = params_[static_cast<std::size_t>(i)];
    int next = i + 1;
    switch (code) {
      case 0: st = Style{}; break;
      case 1: on(AttrBold); break;
      case 2: on(AttrDim); break;
      case 3: on(AttrItalic); break;
      case 4: on(AttrUnderline); break;
      case 5:
      case 6: on(AttrBlink); break;
      case 7: on(AttrReverse); break;
      case 9: on(AttrStrike); break;
      case 22: off(AttrBold); break;
      case 23: off(AttrItalic); break;
      case 24: off(AttrUnderline); break;
      case 25: off(AttrBlink); break;
      case 27: off(AttrReverse); break;
      case 29: off(AttrStrike); break;
      case 39: st.fg = Color::Default(); break;
      case 49: st.bg = Color::Default(); break;
      case 38:
      // A palette colour takes three parameters (38;5;n) and an RGB colour five (38;2;r;g;b). next
      // must skip them all: in 38;5;208;1 it lands on the 1, which turns on bold.
      case 48: {
        Color* target = code == 38 ? &st.fg : &st.bg;
        int left = count_ - i - 1;  // parameters after the code
        if (left == 0) break;
        int kind = params_[static_cast<std::size_t>(i + 1)];
        if (kind == 5) {
          if (left < 2) {
            next = count_;
            break;
          }
          *target = Color::Palette(byte(params_[static_cast<std::size_t>(i + 2)]));
          next = i + 3;
        } else if (kind == 2) {
          if (left < 4) {
            // A cut-off colour uses up the rest of the list. Otherwise the 1 and 4 of 38;2;1;4
            // would be read as bold and underline.
            next = count_;
            break;
          }
          *target = Color::RGB(byte(params_[static_cast<std::size_t>(i + 2)]),
                               byte(params_[static_cast<std::size_t>(i + 3)]),
                               byte(params_[static_cast<std::size_t>(i + 4)]));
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
          // The bright colours follow the eight basic ones in the palette: 30 to 37 give 0 to 7,
          // and 94 gives 12.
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
}

void Parser::osc(unsigned char b) {
  // An ESC inside a string is held back until the next byte shows whether the two form the
  // terminator.
  if (state_ == State::InOSCEscape) {
    if (b == '\\') {
      finishString();
      state_ = State::Ground;
      return;
    }
    // Not a string terminator: the ESC starts a sequence of its own.
    state_ = State::Ground;
    // The ESC is replayed so that b is read as the byte after it: a [ here starts a CSI sequence.
    // The unfinished string sets no title.
    ground(ESC);
    step(b);
    return;
  }
  // Inside a string BEL is the terminator and does not set bell_.
  if (b == BEL) {
    finishString();
    state_ = State::Ground;
  } else if (b == ESC) {
    state_ = State::InOSCEscape;
  } else if (osc_.size() < maxOSC) {
    osc_.push_back(static_cast<char>(b));
  } else {
    // Too long to be a title: abandoned, and what follows is read as text.
    state_ = State::Ground;
  }
}

void Parser::finishString() {
  // This is a view into osc_, so the title has to be taken before osc_ is cleared. For "2;vi" the
  // first two characters are cut and vi remains.
  std::string_view s = osc_;
  // Only an operating system command names the window; a DCS or APC payload that happens to
  // start the same way does not.
  if (introducer_ == ']' && (s.starts_with("0;") || s.starts_with("2;"))) title_ = unicode::Sanitize(s.substr(2));
  osc_.clear();
}

}  // namespace zg::terminal
