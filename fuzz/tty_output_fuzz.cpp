// Drives the renderer with scripts of changes to a small grid of cells: characters of every
// awkward kind put, marks combined, parts of rows shifted sideways as typing does, rows filled
// and moved up or down as scrolling does, resizes and forced redraws, on a terminal as large as
// the grid or larger. After every frame the model terminal must show exactly the grid (and
// nothing past it), with the cursor in place, and a frame without changes must write nothing.
// The first byte chooses the colour mode and whether the terminal is larger.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/model_terminal.hpp"
#include "platform/tty_output.hpp"

namespace {

using zg::CellGrid;
using zg::Color;
using zg::Style;

constexpr char32_t kRunes[] = {'a', 'Z', ' ', U'é', 0x0301, U'日', U'本', 0xFF21, 0x1F600, 0x200B, 0x01,
                               0x1B, 0x7F, 0x9B, 0xD800, U'…', 0x00AD, 0x0323, 0xFE0F, U'░', U'║'};
const Style kStyles[] = {Style{}, Style{Color::Palette(3), {}, zg::AttrBold},
                         Style{Color::RGB(10, 200, 30), Color::Palette(236), zg::AttrNone},
                         Style{{}, Color::RGB(40, 40, 40), zg::AttrReverse | zg::AttrUnderline},
                         Style{Color::Palette(9), Color::Palette(4), zg::AttrStrike},
                         Style{Color::Palette(7), Color::Palette(4), zg::AttrNone}};

// Reads the script a byte at a time; past its end every byte is 0.
struct Script {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool More() const { return at < size; }
  int Next(int below) { return below <= 0 ? 0 : (at < size ? data[at++] : 0) % below; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Script s{data, size};
  const int setup = s.Next(256);
  const auto mode = static_cast<zg::ColorMode>(setup % 3);
  const int margin = setup / 3 % 2 * 3;
  int w = 12, h = 5;
  zg::TtyOutput out(mode);
  CellGrid g;
  g.Resize(w, h);
  zg::testing::Terminal t(w + margin, h + margin);
  out.SetTerminalSize(w + margin, h + margin);
  auto rune = [&] { return kRunes[s.Next(std::size(kRunes))]; };
  auto style = [&] { return kStyles[s.Next(std::size(kStyles))]; };
  while (s.More()) {
    switch (s.Next(8)) {
      // The bytes are read in order: one declaration at a time, never two arguments of a call.
      case 0: case 1: {
        const int x = s.Next(w), y = s.Next(h);
        const char32_t r = rune();
        g.Put(x, y, r, style());
        break;
      }
      case 2: {
        const int x = s.Next(w), y = s.Next(h);
        g.Combine(x, y, rune());
        break;
      }
      case 3: {
        const int y = s.Next(h), at = s.Next(w), end = at + 1 + s.Next(w - at), by = 1 + s.Next(4);
        const int signedBy = s.Next(2) ? by : -by;
        const char32_t fill = rune();
        zg::testing::ShiftText(g, y, at, end, signedBy, fill, style());
        break;
      }
      case 4: {
        const int y = s.Next(h), from = s.Next(w), to = from + 1 + s.Next(w - from);
        const char32_t r = rune();
        g.FillRow(from, to, y, r, style());
        break;
      }
      case 5: {
        // Rows move up or down by one within a band, as a scrolled window's do.
        const int top = s.Next(h), bottom = top + s.Next(h - top);
        const bool up = s.Next(2) == 0;
        for (int k = 0; k < bottom - top; ++k) {
          const int y = up ? top + k : bottom - k, from = up ? y + 1 : y - 1;
          for (int x = 0; x < w; ++x) g.At(x, y) = g.At(x, from);
        }
        break;
      }
      case 6:
        if (s.Next(4) == 0) {
          // A terminal of another size shows what it likes until the renderer draws it again.
          const int nw = 4 + s.Next(20), nh = 2 + s.Next(8);
          if (nw == w && nh == h) break;
          w = nw;
          h = nh;
          g.Resize(w, h);
          // As the screen does, the renderer hears of every size: a resize and back between two
          // frames leaves it to draw everything again.
          t = zg::testing::Resized(t, w + margin, h + margin);
          out.SetTerminalSize(w + margin, h + margin);
        } else {
          out.Invalidate();
        }
        break;
      default: {
        zg::CursorState cursor;
        cursor.visible = s.Next(3) != 0;
        cursor.x = s.Next(w);
        cursor.y = s.Next(h);
        if (auto err = zg::testing::SendFrame(out, g, t, cursor, mode); !err.empty()) {
          std::fprintf(stderr, "the terminal differs from the grid: %s\n", err.c_str());
          std::abort();
        }
      }
    }
  }
  return 0;
}
