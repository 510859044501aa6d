#pragma once
// Turns the bytes an xterm-compatible terminal sends into events: keys with the modifier
// parameters of CSI and SS3 sequences, Alt as an Esc prefix, control bytes as Ctrl keys, UTF-8
// characters, SGR and X10 mouse reports, and bracketed paste (one event holding the whole
// pasted text, however many reads it took). Pure: the caller reads the
// terminal and owns the clock.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.hpp"

namespace zg {

class InputDecoder {
 public:
  // How long a lone Esc, or the first bytes of a sequence, wait for the rest before they are
  // taken as they stand. A terminal sends a whole sequence in one write, so the wait only
  // covers a link that splits one; short, so that Esc itself acts at once.
  static constexpr std::chrono::milliseconds EscTimeout{25};
  // A terminal sends a paste in one go; this long a silence inside one means its end is lost.
  static constexpr std::chrono::seconds PasteTimeout{3};

  // Decodes bytes and appends the whole events to out. Bytes that may be the start of a longer
  // sequence are kept until the next Feed or Flush.
  void Feed(std::string_view bytes, std::vector<Event>& out);
  // True when bytes are kept waiting for the rest of a sequence.
  bool Pending() const { return !held_.empty(); }
  // The rest did not come in time: decodes the kept bytes as they stand.
  void Flush(std::vector<Event>& out);
  // True between the start and the end of a bracketed paste.
  bool Pasting() const { return pasting_; }
  // A paste whose end marker never came (a terminal cut off in the middle): gives what was
  // pasted so far as the paste and ends it, so later keys are keys again.
  void EndPaste(std::vector<Event>& out);

 private:
  void decode(bool atEnd, std::vector<Event>& out);
  // Each step decodes one unit at held_[i], appends its events and returns the bytes used,
  // or 0 when the unit is incomplete and atEnd is false.
  std::size_t step(std::size_t i, bool atEnd, std::vector<Event>& out);
  std::size_t pasteStep(std::size_t i, bool atEnd, std::vector<Event>& out);
  std::size_t escape(std::size_t i, bool atEnd, std::vector<Event>& out);
  std::size_t csi(std::size_t i, std::size_t start, bool atEnd, std::uint8_t alt,
                  std::vector<Event>& out);
  std::size_t ss3(std::size_t i, std::size_t start, bool atEnd, std::uint8_t alt,
                  std::vector<Event>& out);
  std::size_t plainKey(std::size_t i, bool atEnd, std::uint8_t alt, std::vector<Event>& out);
  std::size_t rune(std::size_t i, bool atEnd, char32_t& r) const;

  std::string held_;
  bool pasting_ = false;
  std::string paste_;  // the text of the paste so far
  // Set after an overlong sequence was dropped: its remaining parameter bytes and final byte
  // are skipped too, so they do not turn into typed text.
  bool skipping_ = false;
};

}  // namespace zg
