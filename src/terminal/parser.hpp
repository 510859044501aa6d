#pragma once
// Turns the bytes a child writes to its terminal into operations on a Screen: text, control
// characters, and the xterm and ECMA-48 escape sequences that shells and common full-screen
// programs use under TERM=xterm-256color. It never fails and never answers: what it does not
// know it skips. Every buffer it keeps has a fixed bound, whatever the input.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/screen.hpp"

namespace zg::terminal {

inline constexpr int maxParams = 32;
inline constexpr std::size_t maxOSC = 4096;

class Parser {
 public:
  // The parser drives the screen, which must outlive it.
  explicit Parser(Screen& screen) : screen_(screen) {}

  // Feeds every byte in order; all of them are always taken.
  std::size_t Write(std::string_view bytes);
  // The last title the child set (valid UTF-8), empty at first.
  const std::string& Title() const { return title_; }
  // Whether a bell arrived.
  bool Bell() const { return bell_; }

 private:
  enum class State : std::uint8_t { Ground, AfterEscape, InCSI, InOSC, InOSCEscape, Ignoring };

  void step(unsigned char b);
  void ground(unsigned char b);
  void escape(unsigned char b);
  void csi(unsigned char b);
  void osc(unsigned char b);
  void utf8(unsigned char b);
  void runEscape(unsigned char b);
  void runCSI(unsigned char final);
  void privateModes(bool set);
  void selectGraphicRendition();
  void finishString();
  // Parameter i, or def when it is missing or 0.
  int param(int i, int def) const { return i < count_ && params_[i] != 0 ? params_[i] : def; }

  Screen& screen_;
  State state_ = State::Ground;
  std::array<int, maxParams> params_{};
  int count_ = 0;  // parameters in params_
  unsigned char private_ = 0;
  std::string osc_;
  unsigned char introducer_ = 0;  // the byte after ESC that opened the string
  std::array<char, 4> partial_{};
  int pending_ = 0;  // bytes in partial_
  std::string title_;
  bool bell_ = false;
};

}  // namespace zg::terminal
