#pragma once
// Turns the bytes a child writes to its terminal into operations on a Screen: text, control
// characters, and the escape sequences of xterm and ECMA-48 that TERM=xterm-256color lets a
// program use. The whole control sequence grammar is read (private markers, intermediate bytes
// and colon sub-parameters select their own functions); a sequence that is not implemented is
// ignored whole, never run as another.
//
// Queries about the terminal (device attributes, status and cursor reports, modes, version,
// size, colours) are answered: the answers collect in the parser and its owner writes them to
// the child. No answer ever carries text the program wrote (titles, clipboard contents and
// other strings are never reported back), so nothing on the screen can come back as input.
//
// Every buffer it keeps has a fixed bound, whatever the input.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/screen.hpp"

namespace zg::terminal {

inline constexpr int maxParams = 32;
inline constexpr std::size_t maxOSC = 4096;
// Answers waiting for the owner to take them, at most; a flood of queries beyond it is dropped.
inline constexpr std::size_t maxReplies = 4096;
// Titles kept by the title stack (pushed by CSI 22 t), at most.
inline constexpr std::size_t maxTitleStack = 10;

// The colours the view shows where the program uses its defaults, as 0xRRGGBB, reported to
// colour queries.
struct ReportedColours {
  std::uint32_t Foreground = 0xE5E5E5;
  std::uint32_t Background = 0x000000;
  std::uint32_t Cursor = 0xE5E5E5;
  bool operator==(const ReportedColours&) const = default;
};

class Parser {
 public:
  // The parser drives the screen, which must outlive it. version names the terminal in
  // version reports ("1.2.3"; any text without control characters).
  explicit Parser(Screen& screen, std::string version = "");

  // Feeds every byte in order; all of them are always taken.
  std::size_t Write(std::string_view bytes);
  // The last title the child set (valid UTF-8), empty at first.
  const std::string& Title() const { return title_; }
  // Whether a bell arrived.
  bool Bell() const { return bell_; }
  // The answers to the child's queries since the last call, in order.
  std::string TakeReplies() { return std::exchange(replies_, std::string()); }
  bool HasReplies() const { return !replies_.empty(); }
  void SetReportedColours(const ReportedColours& colours) { colours_ = colours; }
  const ReportedColours& Colours() const { return colours_; }

 private:
  enum class State : std::uint8_t {
    Ground,
    Escape,
    EscapeIntermediate,
    CSIEntry,
    CSIParam,
    CSIIntermediate,
    CSIIgnore,
    String,
    StringEscape,
  };

  void step(unsigned char b);
  // A control character (below 0x20) in any state.
  void control(unsigned char b);
  void ground(unsigned char b);
  void escape(unsigned char b);
  void csi(unsigned char b);
  void string(unsigned char b);
  void utf8(unsigned char b);
  void print(char32_t r);
  void lineFeed();
  void collect(unsigned char b);
  // A digit, ";" or ":" of a control sequence's parameters.
  void parameterByte(unsigned char b);
  void runEscape(unsigned char final);
  void runCSI(unsigned char final);
  void runPlainCSI(unsigned char final);
  void runPrivateCSI(unsigned char final);
  void setModes(bool set);
  void setPrivateModes(bool set);
  void reportMode(bool dec);
  void deviceStatus(bool dec);
  void windowOps();
  void selectGraphicRendition();
  void finishString();
  void osc(std::string_view s);
  void colourQueries(int first, std::string_view rest);
  void paletteColours(std::string_view rest);
  void requestStatus(std::string_view request);
  std::string renditionText() const;
  std::string colourReport(std::string_view prefix, std::uint32_t rgb) const;
  std::uint32_t paletteRGB(int index) const;
  void reply(std::string_view text);
  // Parameter i, or def when it is missing or 0.
  int param(int i, int def) const { return i < count_ && params_[i] != 0 ? params_[i] : def; }
  bool isSub(int i) const { return (subs_ >> i) & 1u; }

  Screen& screen_;
  std::string version_;
  State state_ = State::Ground;
  std::array<int, maxParams> params_{};
  int count_ = 0;           // parameters in params_
  std::uint32_t subs_ = 0;  // bit i: parameter i came after a colon
  unsigned char private_ = 0;
  // Up to two intermediate bytes, the first in the low byte; more make the sequence unknown.
  std::uint16_t intermediates_ = 0;
  int intermediateCount_ = 0;
  std::string osc_;
  bool oscOverflow_ = false;
  bool oscBell_ = false;          // the string ended with BEL, so its answer does too
  unsigned char introducer_ = 0;  // the byte after ESC that opened the string
  std::array<char, 4> partial_{};
  int pending_ = 0;  // bytes in partial_
  char32_t lastPrinted_ = 0;  // for REP; 0 before any character
  std::string title_;
  std::vector<std::string> titles_;  // the title stack
  bool bell_ = false;
  std::string replies_;
  ReportedColours colours_;
};

}  // namespace zg::terminal
