#pragma once
// Events delivered by the terminal screen.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zg {

// Key codes. Control keys carry the code of the byte they send (Ctrl-Space 0, Ctrl-A 1 ...
// Ctrl-_ 31, Backspace2 127), so Backspace is Ctrl-H, Tab is Ctrl-I, Enter is Ctrl-M and Esc
// is Ctrl-[. Other keys are numbered from 256.
enum class Key : std::uint16_t {
  CtrlSpace = 0,
  CtrlA, CtrlB, CtrlC, CtrlD, CtrlE, CtrlF, CtrlG, CtrlH, CtrlI, CtrlJ, CtrlK, CtrlL, CtrlM,
  CtrlN, CtrlO, CtrlP, CtrlQ, CtrlR, CtrlS, CtrlT, CtrlU, CtrlV, CtrlW, CtrlX, CtrlY, CtrlZ,
  CtrlLeftSq, CtrlBackslash, CtrlRightSq, CtrlCarat, CtrlUnderscore,
  Backspace2 = 127,
  Rune = 256,  // a character key; the character is in KeyEvent::ch
  Up, Down, Right, Left, Home, End, PgUp, PgDn, Insert, Delete, Backtab,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,

  Backspace = CtrlH,
  Tab = CtrlI,
  Enter = CtrlM,
  Esc = CtrlLeftSq,
};

enum Mod : std::uint8_t {
  ModNone = 0,
  ModShift = 1,
  ModCtrl = 2,
  ModAlt = 4,
};

struct KeyEvent {
  Key key = Key::Rune;
  char32_t ch = 0;  // for Key::Rune
  std::uint8_t mods = ModNone;

  static constexpr KeyEvent Char(char32_t c, std::uint8_t m = ModNone) { return {Key::Rune, c, m}; }
  static constexpr KeyEvent Of(Key k, std::uint8_t m = ModNone) { return {k, 0, m}; }
  constexpr bool Is(Key k) const { return key == k; }
  constexpr bool IsChar(char32_t c) const { return key == Key::Rune && ch == c; }
  constexpr bool Has(Mod m) const { return (mods & m) != 0; }
  constexpr bool operator==(const KeyEvent&) const = default;
};

// Mouse buttons and wheel directions held or turned in a mouse event; an empty set is a release
// or plain motion.
enum Button : std::uint16_t {
  ButtonNone = 0,
  ButtonPrimary = 1,
  ButtonSecondary = 2,
  ButtonMiddle = 4,
  WheelUp = 0x100,
  WheelDown = 0x200,
  WheelLeft = 0x400,
  WheelRight = 0x800,
};

struct MouseEvent {
  int x = 0;
  int y = 0;
  std::uint16_t buttons = ButtonNone;
  std::uint8_t mods = ModNone;
  // The pointer moved with these buttons held: not a new press. A click that jitters by a cell
  // then acts once, not twice.
  bool drag = false;
  constexpr bool operator==(const MouseEvent&) const = default;
  // A fresh press of exactly this button.
  constexpr bool Pressed(Button b) const { return buttons == b && !drag; }
};

struct ResizeEvent {
  int width = 0;
  int height = 0;
};

// Bracketed paste: the whole pasted text in one event, exactly as the terminal sent it (line
// ends are usually carriage returns).
struct PasteEvent {
  std::string text;
};

// A paste as typed keys, for where text can only be typed: every line end (CR LF, CR or LF)
// is one Enter, a tab is Tab, and every other character, control characters included, is a
// character key, never a command.
std::vector<KeyEvent> PastedKeys(std::string_view text);
// A paste as text with "\n" line ends.
std::string PastedText(std::string_view text);

// Posted from any thread to make the loop turn.
struct InterruptEvent {
  std::chrono::system_clock::time_point when = std::chrono::system_clock::now();
};

// A hang-up or a request to end (SIGHUP, SIGTERM, SIGQUIT) arrived: the loop keeps the user's
// work and ends the process by that signal.
struct SignalEvent {
  int signal = 0;
};

using Event = std::variant<KeyEvent, MouseEvent, ResizeEvent, PasteEvent, InterruptEvent, SignalEvent>;

}  // namespace zg
