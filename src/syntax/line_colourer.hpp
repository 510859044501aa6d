#pragma once
// A colourer as a function of one line and the state carried in from the line before.
//
// Every colourer is written as such a line function; colouring a whole text runs it over the
// lines in order, and the colouring cache runs it from any line whose start state it knows.

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "syntax/line_scanner.hpp"
#include "syntax/span.hpp"

namespace zg::syntax {

// The state carried across a line break, in one form for every colourer: cheap to copy, store
// and compare. A colourer's own state takes at most the low LeafStateBits bits, so that a
// colourer hosting another language (a fenced block coloured as its language) can keep the
// guest's whole state beside its own in the bits above.
struct LineState {
  std::uint64_t bits = 0;
  friend bool operator==(LineState, LineState) = default;
};
inline constexpr int LeafStateBits = 48;

// How far into a line colouring goes, in code points. The rest of a longer line has no spans,
// and the state carried into the next line is the state at this point, so one huge line (a
// minified script) costs no more to colour than a screenful of ordinary ones.
inline constexpr std::int64_t MaxColouredColumns = 3000;

// Appends the spans of `line` to `spans` and returns the state carried into the next line.
using LineFunction = LineState (*)(std::u32string_view line, LineState carry, SpanList& spans);

struct LineColourer {
  LineFunction Scan = nullptr;
  LineState Initial;  // the state the first line of a text starts in
  explicit operator bool() const { return Scan != nullptr; }

  // Scan over the first MaxColouredColumns code points of `line`: how every text is coloured,
  // whole or line by line.
  LineState Colour(std::u32string_view line, LineState carry, SpanList& spans) const {
    return Scan(line.substr(0, std::min<std::size_t>(line.size(), MaxColouredColumns)), carry, spans);
  }
};

// A colourer's carry type is an enumeration or unsigned integer stored as it is, or a type that
// converts itself with Pack() and a static Unpack(LineState).
template <class S>
concept PackedCarry = requires(const S s, LineState st) {
  { s.Pack() } -> std::same_as<LineState>;
  { S::Unpack(st) } -> std::same_as<S>;
};

template <class S>
struct carryBits {
  using type = std::make_unsigned_t<S>;
};
template <class S>
  requires std::is_enum_v<S>
struct carryBits<S> {
  using type = std::make_unsigned_t<std::underlying_type_t<S>>;
};

template <class S>
LineState PackCarry(S s) {
  if constexpr (PackedCarry<S>) {
    return s.Pack();
  } else {
    static_assert(std::is_enum_v<S> || std::is_unsigned_v<S>);
    static_assert(sizeof(S) * 8 <= LeafStateBits);
    return {static_cast<typename carryBits<S>::type>(s)};
  }
}

template <class S>
S UnpackCarry(LineState st) {
  if constexpr (PackedCarry<S>) {
    return S::Unpack(st);
  } else {
    return static_cast<S>(static_cast<typename carryBits<S>::type>(st.bits));
  }
}

// The line colourer of a scan function over a typed carry; every text starts in S{}.
template <class S, S (*ScanLine)(LineScanner&, S)>
LineColourer MakeLineColourer() {
  return {[](std::u32string_view line, LineState carry, SpanList& spans) {
            LineScanner s(line, spans);
            return PackCarry(ScanLine(s, UnpackCarry<S>(carry)));
          },
          PackCarry(S{})};
}

// The line colourer of a scan function that carries nothing across lines.
template <void (*ScanLine)(LineScanner&)>
LineColourer MakeLineColourer() {
  return {[](std::u32string_view line, LineState, SpanList& spans) {
            LineScanner s(line, spans);
            ScanLine(s);
            return LineState{};
          },
          {}};
}

}  // namespace zg::syntax
