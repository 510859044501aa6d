// Throughput of the terminal emulator on three kinds of output, fed in the 8192-byte chunks a
// terminal view reads: a stream of short lines (seq 1 3000000, as a terminal delivers it with
// CR LF), colourful text with SGR sequences every few characters, and full-screen redraws
// (cursor moves and erases on the alternate screen). When libvterm is installed the same streams
// go through it too, for comparison; it keeps no scrollback of its own, while ours keeps 2000
// lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "terminal/parser.hpp"
#include "terminal/screen.hpp"

#ifdef ZG_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

using zg::terminal::Parser;
using zg::terminal::Screen;

constexpr std::size_t chunk = 8192;
constexpr std::size_t streamBytes = 20 << 20;

const std::string& seqStream() {
  static const std::string s = [] {
    std::string out;
    out.reserve(27 << 20);
    for (int i = 1; i <= 3000000; ++i) {
      out += std::to_string(i);
      out += "\r\n";
    }
    return out;
  }();
  return s;
}

const std::string& colourStream() {
  static const std::string s = [] {
    std::mt19937 rng(1);
    std::string out;
    out.reserve(streamBytes + 256);
    int column = 0;
    while (out.size() < streamBytes) {
      switch (rng() % 6) {
        case 0: out += fmt::format("\x1b[38;5;{}m", rng() % 256); break;
        case 1: out += fmt::format("\x1b[{};{}m", 30 + rng() % 8, 40 + rng() % 8); break;
        case 2: out += fmt::format("\x1b[38;2;{};{};{}m", rng() % 256, rng() % 256, rng() % 256); break;
        case 3: out += "\x1b[1m"; break;
        case 4: out += "\x1b[0m"; break;
        default: out += "\x1b[4;93m"; break;
      }
      int word = 2 + static_cast<int>(rng() % 7);
      for (int i = 0; i < word; ++i) out += static_cast<char>('a' + rng() % 26);
      out += ' ';
      column += word + 1;
      if (column > 70) {
        out += "\r\n";
        column = 0;
      }
    }
    return out;
  }();
  return s;
}

// Frames of a full-screen program: each row addressed, rewritten and cleared to its end, a
// reverse-video status line, a full clear every tenth frame.
std::string redrawStream(int width, int height) {
  std::mt19937 rng(2);
  std::string out = "\x1b[?1049h";
  out.reserve(streamBytes + 4096);
  for (int frame = 0; out.size() < streamBytes; ++frame) {
    if (frame % 10 == 0) out += "\x1b[H\x1b[2J";
    for (int row = 1; row < height; ++row) {
      out += fmt::format("\x1b[{};1H", row);
      int len = static_cast<int>(rng() % static_cast<unsigned>(width));
      if (row % 3 == 0) out += fmt::format("\x1b[3{}m", rng() % 8);
      for (int i = 0; i < len; ++i) out += static_cast<char>(' ' + rng() % 95);
      if (row % 3 == 0) out += "\x1b[m";
      out += "\x1b[K";
    }
    out += fmt::format("\x1b[{};1H\x1b[7m frame {} \x1b[m\x1b[K", height, frame);
  }
  out += "\x1b[?1049l";
  return out;
}

const std::string& redrawFor(int width) {
  static const std::string small = redrawStream(80, 24);
  static const std::string large = redrawStream(200, 60);
  return width == 80 ? small : large;
}

template <class Feed>
void feedChunks(const std::string& stream, Feed&& feed) {
  for (std::size_t at = 0; at < stream.size(); at += chunk) {
    feed(std::string_view(stream).substr(at, chunk));
  }
}

void runOurs(benchmark::State& state, const std::string& stream) {
  int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  for (auto _ : state) {
    Screen screen(width, height);
    Parser parser(screen);
    feedChunks(stream, [&](std::string_view part) { parser.Write(part); });
    benchmark::DoNotOptimize(screen.CellAt(0, 0));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

void BM_Seq(benchmark::State& state) {
  runOurs(state, seqStream());
  // What the benchmark drove must be what a terminal shows after seq.
  Screen screen(80, 24);
  Parser parser(screen);
  parser.Write(seqStream());
  if (screen.CellAt(22, 0).rune != U'3' || screen.CellAt(22, 6).rune != U'0' ||
      screen.ScrollbackLen() != zg::terminal::DefaultScrollback) {
    state.SkipWithError("unexpected screen after seq");
  }
}
void BM_Colour(benchmark::State& state) { runOurs(state, colourStream()); }
void BM_Redraw(benchmark::State& state) { runOurs(state, redrawFor(static_cast<int>(state.range(0)))); }

BENCHMARK(BM_Seq)->Args({80, 24})->Args({200, 60})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Colour)->Args({80, 24})->Args({200, 60})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw)->Args({80, 24})->Args({200, 60})->Unit(benchmark::kMillisecond);

#ifdef ZG_HAVE_VTERM
void runVterm(benchmark::State& state, const std::string& stream) {
  int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  for (auto _ : state) {
    VTerm* vt = vterm_new(height, width);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    feedChunks(stream, [&](std::string_view part) { vterm_input_write(vt, part.data(), part.size()); });
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
    benchmark::DoNotOptimize(cell);
    vterm_free(vt);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

void BM_Seq_libvterm(benchmark::State& state) { runVterm(state, seqStream()); }
void BM_Colour_libvterm(benchmark::State& state) { runVterm(state, colourStream()); }
void BM_Redraw_libvterm(benchmark::State& state) { runVterm(state, redrawFor(static_cast<int>(state.range(0)))); }

BENCHMARK(BM_Seq_libvterm)->Args({80, 24})->Args({200, 60})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Colour_libvterm)->Args({80, 24})->Args({200, 60})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw_libvterm)->Args({80, 24})->Args({200, 60})->Unit(benchmark::kMillisecond);
#endif

}  // namespace
