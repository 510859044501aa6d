// Frames of a 200x60 editor-like screen: what an unchanged frame, a keystroke (at the end of a
// line and in its middle), a scroll and a full redraw cost in time and in bytes sent to the
// terminal.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "platform/tty_output.hpp"
#include "platform/unicode.hpp"

namespace {

constexpr int kWidth = 200, kHeight = 60;

// Text in a few styles, like coloured source with a gutter and a status line.
void fill(zg::CellGrid& g, int shift) {
  static const char32_t text[] = U"func main() { let total = sum(values) * 2 // «résumé» 日本 }";
  const zg::Style styles[] = {
      zg::Style{zg::Color::RGB(220, 220, 200), zg::Color::RGB(30, 30, 40), zg::AttrNone},
      zg::Style{zg::Color::RGB(250, 180, 80), zg::Color::RGB(30, 30, 40), zg::AttrBold},
      zg::Style{zg::Color::Palette(6), zg::Color::RGB(30, 30, 40), zg::AttrItalic},
  };
  const std::size_t n = std::size(text) - 1;
  for (int y = 0; y < g.Height(); ++y) {
    std::size_t i = static_cast<std::size_t>(7 * (y + shift)) % n;
    for (int x = 0; x < g.Width(); i = (i + 1) % n) {
      g.Put(x, y, text[i], styles[(i / 6) % 3]);
      x += zg::unicode::DisplayWidth(text[i]);
    }
  }
}

zg::CursorState cursorAt(int x, int y) {
  zg::CursorState c;
  c.visible = true;
  c.x = x;
  c.y = y;
  return c;
}

void BM_UnchangedFrame(benchmark::State& state) {
  zg::TtyOutput out(zg::ColorMode::TrueColor);
  zg::CellGrid g;
  g.Resize(kWidth, kHeight);
  fill(g, 0);
  std::string bytes;
  out.Frame(g, cursorAt(10, 10), bytes);
  for (auto _ : state) {
    bytes.clear();
    out.Frame(g, cursorAt(10, 10), bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

// A character typed: one cell, the cursor one to the right, the position in the status line.
void BM_Keystroke(benchmark::State& state) {
  zg::TtyOutput out(zg::ColorMode::Colors256);
  zg::CellGrid g;
  g.Resize(kWidth, kHeight);
  fill(g, 0);
  std::string bytes;
  out.Frame(g, cursorAt(10, 10), bytes);
  int col = 10;
  std::size_t total = 0;
  for (auto _ : state) {
    g.At(col, 10).rune = 'a' + col % 26;
    ++col;
    if (col >= kWidth - 1) col = 10;
    std::string status = std::to_string(col);
    for (std::size_t i = 0; i < status.size(); ++i) {
      g.At(kWidth - 8 + static_cast<int>(i), kHeight - 1).rune = status[i];
    }
    bytes.clear();
    out.Frame(g, cursorAt(col, 10), bytes);
    total += bytes.size();
  }
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}

// Characters typed in the middle of a line of coloured code in a window: the rest of the line
// moves a cell to the right each time, while the window's frame and the desktop beside it stay.
void BM_TypeInTheMiddle(benchmark::State& state) {
  const zg::Style styles[] = {
      zg::Style{zg::Color::RGB(220, 220, 200), zg::Color::RGB(30, 30, 40), zg::AttrNone},
      zg::Style{zg::Color::RGB(250, 180, 80), zg::Color::RGB(30, 30, 40), zg::AttrBold},
      zg::Style{zg::Color::Palette(6), zg::Color::RGB(30, 30, 40), zg::AttrItalic},
  };
  const zg::Style frame{zg::Color::Palette(15), zg::Color::Palette(4)}, desktop{zg::Color::Palette(8), zg::Color::Palette(0)};
  zg::TtyOutput out(zg::ColorMode::Colors256);
  zg::CellGrid g;
  g.Resize(kWidth, kHeight);
  fill(g, 0);
  const std::u32string start = U"  let total = sum(values) * 2 + count(items) // the sum of both, «doubled»";
  std::u32string line = start;
  constexpr int y = 10, right = kWidth - 3, at = 20;
  auto draw = [&] {
    g.FillRow(0, kWidth, y, U'░', desktop);
    g.Put(0, y, U'│', frame);
    for (int x = 1; x < right; ++x) {
      const std::size_t i = static_cast<std::size_t>(x - 1);
      g.Put(x, y, i < line.size() ? line[i] : U' ', styles[i < line.size() ? line[i] % 3 : 0]);
    }
    g.Put(right, y, U'│', frame);
  };
  std::string bytes;
  draw();
  out.Frame(g, cursorAt(at, y), bytes);
  std::size_t total = 0;
  int typed = 0;
  for (auto _ : state) {
    if (line.size() > start.size() + 40) {
      state.PauseTiming();
      line = start;
      typed = 0;
      draw();
      out.Frame(g, cursorAt(at, y), bytes);
      state.ResumeTiming();
    }
    line.insert(static_cast<std::size_t>(at - 1 + typed), 1, U'a' + typed % 26);
    ++typed;
    draw();
    bytes.clear();
    out.Frame(g, cursorAt(at + typed, y), bytes);
    total += bytes.size();
  }
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}

// Scrolls by state.range(0) rows a frame: one line, or a page with one line kept.
void BM_Scroll(benchmark::State& state) {
  zg::TtyOutput out(zg::ColorMode::Colors256);
  zg::CellGrid g;
  g.Resize(kWidth, kHeight);
  std::string bytes;
  int shift = 0;
  fill(g, shift);
  out.Frame(g, cursorAt(0, 0), bytes);
  std::size_t total = 0;
  for (auto _ : state) {
    fill(g, shift += static_cast<int>(state.range(0)));
    bytes.clear();
    out.Frame(g, cursorAt(0, 0), bytes);
    total += bytes.size();
  }
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}

// Every frame a page of unrelated rows: nothing to scroll, the search for rows to move finds
// nothing, every changed cell is drawn.
void BM_UnrelatedPages(benchmark::State& state) {
  zg::TtyOutput out(zg::ColorMode::Colors256);
  zg::CellGrid g;
  g.Resize(kWidth, kHeight);
  std::mt19937 rng(7);
  const zg::Style style{zg::Color::Palette(7), zg::Color::Palette(4), zg::AttrNone};
  auto page = [&] {
    for (int y = 0; y < kHeight; ++y) {
      const int length = static_cast<int>(rng() % kWidth);
      for (int x = 0; x < kWidth; ++x) g.Put(x, y, x < length ? U'a' + rng() % 26 : U' ', style);
    }
  };
  std::string bytes;
  page();
  out.Frame(g, cursorAt(0, 0), bytes);
  std::size_t total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    page();
    state.ResumeTiming();
    bytes.clear();
    out.Frame(g, cursorAt(0, 0), bytes);
    total += bytes.size();
  }
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
}

void BM_FullRedraw(benchmark::State& state) {
  zg::TtyOutput out(static_cast<zg::ColorMode>(state.range(0)));
  zg::CellGrid g;
  g.Resize(kWidth, kHeight);
  fill(g, 0);
  std::string bytes;
  for (auto _ : state) {
    out.Invalidate();
    bytes.clear();
    out.Frame(g, cursorAt(0, 0), bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

BENCHMARK(BM_UnchangedFrame);
BENCHMARK(BM_Keystroke);
BENCHMARK(BM_TypeInTheMiddle);
BENCHMARK(BM_Scroll)->Arg(1)->Arg(kHeight - 1);
BENCHMARK(BM_UnrelatedPages);
BENCHMARK(BM_FullRedraw)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
