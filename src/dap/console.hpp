#pragma once
// The debug console's text: what the debuggee and the adapter print, the expressions typed in
// and their results, as lines with the category they came in. It keeps a bounded tail: at most
// MaxConsoleLines lines and MaxConsoleBytes bytes, each line cut at MaxLineBytes, so a program
// that prints without end costs bounded memory and a bounded step per piece.
//
// Terminal colour and cursor sequences are taken out, tabs become spaces to the next multiple of
// eight, and a carriage return before a line feed is dropped.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace zg::dap {

inline constexpr std::size_t MaxConsoleLines = 10000;
inline constexpr std::size_t MaxConsoleBytes = 4 << 20;
inline constexpr std::size_t MaxLineBytes = 16 << 10;

// Where a line came from; each is drawn in a style of its own.
enum class Category {
  Output,  // the debuggee's standard output, and what the adapter says in its name
  Error,   // standard error
  Info,    // the adapter's and the session's own messages
  Input,   // an expression typed into the console
  Result,  // what an expression gave
};

// A category of an output event ("stdout", "stderr", "console", "important"...).
Category CategoryOf(std::string_view outputCategory);

struct ConsoleLine {
  Category Kind = Category::Output;
  std::string Text;  // UTF-8, without its line end
};

class Console {
 public:
  // Adds text, which may end in the middle of a line: the next piece of the same category goes
  // on with that line.
  void Append(Category kind, std::string_view text);
  // Adds whole lines, ending one left open.
  void AppendLine(Category kind, std::string_view text);
  void Clear();

  const std::deque<ConsoleLine>& Lines() const { return lines_; }
  // How many lines have been dropped from the front since the start: a view that remembers a
  // line by this count plus its index keeps its place while the front goes.
  std::uint64_t Dropped() const { return dropped_; }
  // Changes with every change.
  std::uint64_t Revision() const { return revision_; }

 private:
  void addTo(ConsoleLine& line, std::string_view text);
  void trim();

  std::deque<ConsoleLine> lines_;
  bool open_ = false;  // the last line has not ended yet
  bool cut_ = false;   // the open line reached MaxLineBytes: the rest of it is dropped
  int escape_ = 0;     // inside a terminal sequence: 1 after ESC, 2 in CSI, 3 in OSC
  std::size_t bytes_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t revision_ = 0;
};

}  // namespace zg::dap
