#pragma once
// What the debugger shows in an editor view: breakpoint marks, in a gutter column of their own
// left of the line numbers, and the line where the program stopped, marked in the gutter and
// drawn across the text area in its own style.

#include <cstdint>
#include <map>
#include <string_view>

namespace zg::editor {

enum class BreakpointState : std::uint8_t {
  Set,         // a breakpoint the adapter took, or one while no session runs
  Unverified,  // sent, but the adapter could not place it (yet)
  Disabled,
};

struct BreakpointMark {
  BreakpointState State = BreakpointState::Set;
  // It has a condition, a hit count or a log message.
  bool Special = false;
  bool operator==(const BreakpointMark&) const = default;
};

struct DebugMarks {
  std::map<int, BreakpointMark> Breakpoints;  // by line index
  int Stopped = -1;                           // the line the program stopped on, -1 for none
  bool Empty() const { return Breakpoints.empty() && Stopped < 0; }
  bool operator==(const DebugMarks&) const = default;
};

inline constexpr char32_t StoppedGlyph = U'►';

constexpr char32_t BreakpointGlyph(BreakpointMark m) {
  if (m.State == BreakpointState::Disabled) return m.Special ? U'◇' : U'○';
  return m.Special ? U'◆' : U'●';
}

constexpr std::string_view BreakpointStyleKey(BreakpointState s) {
  switch (s) {
    case BreakpointState::Unverified: return "debug.breakpoint.unverified";
    case BreakpointState::Disabled: return "debug.breakpoint.disabled";
    default: return "debug.breakpoint";
  }
}

}  // namespace zg::editor
