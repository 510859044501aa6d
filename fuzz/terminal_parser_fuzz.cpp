// Drives the terminal parser and screen with arbitrary bytes and resizes. The first bytes choose
// the screen: width, height, scrollback limit and how many resizes happen between the pieces of
// the rest. The same input also goes through a second parser one byte per write, and both must
// end with the same screen and have given the same answers, never more than the bound at a time:
// the run-at-a-time paths may never differ from the state machine.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/parser.hpp"
#include "terminal/screen.hpp"

using zg::terminal::Parser;
using zg::terminal::Screen;

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void checkShape(const Screen& s, int maxScrollback) {
  auto [width, height] = s.Size();
  check(width >= 1 && height >= 1);
  auto cursor = s.CursorPos();
  check(cursor.Row >= 0 && cursor.Row < height && cursor.Col >= 0 && cursor.Col < width);
  for (int r = 0; r < height; ++r) check(s.Row(r).Width() == width);
  check(s.ScrollbackLen() <= maxScrollback);
}

void checkSame(const Screen& a, const Screen& b, const Parser& pa, const Parser& pb) {
  check(a.Size() == b.Size());
  check(a.CursorPos() == b.CursorPos());
  check(a.WrapPending() == b.WrapPending());
  check(a.CurrentStyle() == b.CurrentStyle());
  check(pa.Title() == pb.Title());
  for (int r = 0; r < a.Height(); ++r) {
    for (int c = 0; c < a.Width(); ++c) check(a.CellAt(r, c) == b.CellAt(r, c));
  }
  check(a.ScrollbackLen() == b.ScrollbackLen());
  for (int i = 0; i < a.ScrollbackLen(); ++i) {
    const auto& la = a.ScrollbackLine(i);
    const auto& lb = b.ScrollbackLine(i);
    check(la.Width() == lb.Width());
    for (int c = 0; c < la.Width(); ++c) check(la.At(c) == lb.At(c));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  int width = 1 + data[0] % 100;
  int height = 1 + data[1] % 40;
  int maxScrollback = data[2] % 40;
  int resizes = data[3] % 4;
  data += 4;
  size -= 4;
  if (size < static_cast<std::size_t>(2 * resizes)) return 0;
  const std::uint8_t* sizes = data;
  data += 2 * resizes;
  size -= 2 * resizes;
  std::string_view input(reinterpret_cast<const char*>(data), size);

  Screen whole(width, height, maxScrollback), bytes(width, height, maxScrollback);
  Parser wholeParser(whole), bytesParser(bytes);
  std::size_t piece = input.size() / static_cast<std::size_t>(resizes + 1) + 1;
  std::string wholeAnswers, bytesAnswers;
  auto take = [](Parser& p, std::string& into) {
    std::string answers = p.TakeReplies();
    check(answers.size() <= zg::terminal::maxReplies);
    into += answers;
  };
  for (int step = 0; step <= resizes; ++step) {
    std::string_view part = input.substr(std::min(input.size(), piece * static_cast<std::size_t>(step)), piece);
    wholeParser.Write(part);
    for (char b : part) bytesParser.Write(std::string_view(&b, 1));
    take(wholeParser, wholeAnswers);
    take(bytesParser, bytesAnswers);
    checkShape(whole, maxScrollback);
    check(wholeParser.Title().size() <= zg::terminal::maxOSC);
    if (step < resizes) {
      // Sizes from -4 to 130 wide and -4 to 60 high: below 1 must be taken as 1.
      int w = sizes[2 * step] % 135 - 4;
      int h = sizes[2 * step + 1] % 65 - 4;
      whole.Resize(w, h);
      bytes.Resize(w, h);
      checkShape(whole, maxScrollback);
    }
  }
  checkSame(whole, bytes, wholeParser, bytesParser);
  check(wholeAnswers == bytesAnswers);
  return 0;
}
