/*
 * Builds console lines out of text that arrives in arbitrary pieces. Append splits a piece at line
 * feeds, starts or continues a line, and has addTo filter the bytes into it. The state of the
 * unfinished line (open_, cut_, escape_) carries over from one call to the next, and bytes_ has to
 * equal the summed line sizes, because trim evicts by it.
 */
#include "dap/console.hpp"

namespace zg::dap {

Category CategoryOf(std::string_view outputCategory) {
  if (outputCategory == "stderr") return Category::Error;
  if (outputCategory == "stdout") return Category::Output;
  return Category::Info;
}

// Appends text to the line, leaving out terminal sequences and cutting the line at its limit.
void Console::addTo(ConsoleLine& line, std::string_view text) {
  for (char c : text) {
    // For ESC [31m, '[' selects state 2, the digits are skipped and 'm' ends it. ESC before a byte
    // other than '[' or ']' drops just those two.
    if (escape_ == 1) {
      escape_ = c == '[' ? 2 : c == ']' ? 3 : 0;
      continue;
    }
    if (escape_ == 2) {
      if (c >= 0x40 && c <= 0x7e) escape_ = 0;
      continue;
    }
    if (escape_ == 3) {
      if (c == '\a' || c == '\x1b') escape_ = c == '\x1b' ? 1 : 0;
      continue;
    }
    if (c == '\x1b') {
      escape_ = 1;
      continue;
    }
    if (c == '\r' || cut_) continue;
    std::size_t before = line.Text.size();
    if (c == '\t') {
      line.Text.append(8 - line.Text.size() % 8, ' ');
    } else {
      line.Text += c;
    }
    bytes_ += line.Text.size() - before;
    if (line.Text.size() >= MaxLineBytes) {
      // Cut at a character's start, so the line stays UTF-8.
      std::size_t end = MaxLineBytes;
      while (end > 0 && (static_cast<unsigned char>(line.Text[end]) & 0xc0) == 0x80) --end;
      bytes_ -= line.Text.size() - end;
      line.Text.resize(end);
      line.Text += "…";
      bytes_ += 3;
      cut_ = true;
    }
  }
}

void Console::Append(Category kind, std::string_view text) {
  if (text.empty()) return;
  ++revision_;
  while (!text.empty()) {
    std::size_t newline = text.find('\n');
    std::string_view piece = text.substr(0, newline);
    // A change of category starts a new line even if the last is unfinished, and a new line must
    // not inherit the old one's cut or escape state.
    if (!open_ || lines_.empty() || lines_.back().Kind != kind) {
      lines_.push_back({kind, {}});
      cut_ = false;
      escape_ = 0;
    }
    addTo(lines_.back(), piece);
    open_ = newline == std::string_view::npos;
    text = open_ ? std::string_view() : text.substr(newline + 1);
    trim();
  }
}

void Console::AppendLine(Category kind, std::string_view text) {
  open_ = false;
  Append(kind, text);
  if (text.empty()) {
    ++revision_;
    lines_.push_back({kind, {}});
    trim();
  }
  // Append leaves the line open when text has no final line feed, so it is closed here.
  open_ = false;
}

void Console::Clear() {
  // Cleared lines count as dropped, so line numbers keep rising and are not used again.
  dropped_ += lines_.size();
  lines_.clear();
  bytes_ = 0;
  open_ = false;
  ++revision_;
}

void Console::trim() {
  while (lines_.size() > 1 && (lines_.size() > MaxConsoleLines || bytes_ > MaxConsoleBytes)) {
    bytes_ -= lines_.front().Text.size();
    lines_.pop_front();
    ++dropped_;
  }
}

}  // namespace zg::dap
