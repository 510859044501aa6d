// Drawing an editor view after a keystroke, in a file of a million lines and in a small one:
// the frame should cost the same in both, whatever the file's size.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <string>


#include "buffer/buffer.hpp"
#include "editor/view.hpp"
#include "gololang/colourer.hpp"
#include "platform/screen.hpp"
#include "theme/theme.hpp"
#include "ui/painter.hpp"

namespace {

using namespace zg;

// A Golo text of n lines with the constructs that carry state across lines (documentation
// blocks, multi-line strings) between ordinary code.
std::string GoloText(int n) {
  static const char* const shapes[] = {
      "module bench.Sample",
      "",
      "import java.util.List",
      "----",
      "Documentation of the next function, over two lines",
      "----",
      "function compute = |a, b| {",
      "  let total = a + b * 42 # the answer",
      "  var name = \"value \" + total",
      "  let block = \"\"\"",
      "    a multi-line string",
      "  \"\"\"",
      "  foreach item in list[1, 2, 3] {",
      "    println(item: toString() + 'c')",
      "  }",
      "  return total",
      "}",
  };
  std::string text;
  text.reserve(static_cast<std::size_t>(n) * 32);
  for (int i = 0; i < n; ++i) {
    text += shapes[i % std::size(shapes)];
    text += '\n';
  }
  return text;
}

// Bytes of heap in use.
double HeapBytes() {
  struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

struct Frame {
  MemoryScreen screen{100, 41};
  theme::Theme theme = theme::Default("");
  std::shared_ptr<editor::View> view;

  Frame(int lines, int cursorLine) : Frame("/nonexistent-dir/bench.golo", GoloText(lines), cursorLine) {}
  // The text in a buffer with that path (none: not coloured), the cursor at the end of a line.
  Frame(const std::string& path, const std::string& text, int cursorLine) {
    gololang::Register();
    buffer::Buffer buf;
    if (!path.empty()) buf = *buffer::Buffer::Open(path);
    buf.SetText(text);
    view = editor::View::NewView(std::move(buf), std::make_shared<editor::Clipboard>());
    view->SetBounds({0, 0, 100, 41});  // 40 text rows
    view->GoToLine(cursorLine + 1);
    view->Buffer().MoveLineEnd();
    Draw();  // the first frame colours everything above the window once
  }
  void Draw() { view->Draw(ui::Painter(screen), theme); }
};

// One keystroke and the frame after it. The keystrokes alternate between typing a character
// and deleting it again, so the line stays as long as it was.
void keystrokes(benchmark::State& state, Frame& f) {
  bool typed = false;
  for (auto _ : state) {
    f.view->HandleKey(typed ? KeyEvent::Of(Key::Backspace) : KeyEvent::Char(U'x'));
    typed = !typed;
    f.Draw();
    benchmark::DoNotOptimize(f.screen.GetCell(0, 0));
  }
}

void typeAndDraw(benchmark::State& state, int lines, int cursorLine) {
  double before = HeapBytes();
  Frame f(lines, cursorLine);
  state.counters["heap_MiB"] = (HeapBytes() - before) / (1 << 20);
  keystrokes(state, f);
}

void BM_TypeAndDraw_1M_AtEnd(benchmark::State& state) { typeAndDraw(state, 1'000'000, 999'999); }
void BM_TypeAndDraw_1M_InMiddle(benchmark::State& state) { typeAndDraw(state, 1'000'000, 500'000); }
void BM_TypeAndDraw_40Lines(benchmark::State& state) { typeAndDraw(state, 40, 20); }

// A frame with nothing changed since the last one.
void BM_Redraw_1M_InMiddle(benchmark::State& state) {
  Frame f(1'000'000, 500'000);
  for (auto _ : state) {
    f.Draw();
    benchmark::DoNotOptimize(f.screen.GetCell(0, 0));
  }
}

// An edit that changes how every later line is coloured: opening a documentation block
// above the window, then closing it again.
void BM_ToggleBlockAboveAndDraw_1M(benchmark::State& state) {
  Frame f(1'000'000, 500'000);
  buffer::Buffer& buf = f.view->Buffer();
  bool open = false;
  for (auto _ : state) {
    if (open) {
      buf.Undo();
    } else {
      buf.ReplaceRange({499'990, 0}, {499'990, 0}, "----\n");
    }
    open = !open;
    buf.SetCursor({500'000, 0});
    f.Draw();
    benchmark::DoNotOptimize(f.screen.GetCell(0, 0));
  }
}

// The first frame at the end of the file, or after the language changed: every line above
// the window is coloured once to learn the state the window starts in.
void BM_FirstFrameAtEnd_1M(benchmark::State& state) {
  Frame f(1'000'000, 999'999);
  for (auto _ : state) {
    f.view->RefreshSyntax();
    f.Draw();
    benchmark::DoNotOptimize(f.screen.GetCell(0, 0));
  }
}

// A whole 120x40 frame of lines that fill the view, with nothing changed since the last frame:
// plain ASCII, and the same amount of text mixing ASCII, CJK, emoji and combining accents.
void fullFrame(benchmark::State& state, std::string_view piece) {
  MemoryScreen screen{120, 40};
  theme::Theme theme = theme::Default("");
  std::string line;
  while (line.size() < 400) line += piece;
  std::string text;
  for (int i = 0; i < 60; ++i) text += line + "\n";
  buffer::Buffer buf;
  buf.SetText(text);
  auto view = editor::View::NewView(std::move(buf), std::make_shared<editor::Clipboard>());
  view->SetBounds({0, 0, 120, 40});
  view->GoToLine(20);
  for (auto _ : state) {
    view->Draw(ui::Painter(screen), theme);
    benchmark::DoNotOptimize(screen.GetCell(0, 0));
  }
}

void BM_FullFrame_ASCII(benchmark::State& state) { fullFrame(state, "let total = a + b * 42 # the answer "); }
void BM_FullFrame_Mixed(benchmark::State& state) {
  fullFrame(state, "let \xe5\x90\x8d\xe5\x89\x8d = \"\xe5\x80\xa4\xf0\x9f\x98\x80\" + cafe\xcc\x81 # \xe3\x82\xb3\xe3\x83\xa1 ");
}

// One line of 50 MB with the cursor at its end: a frame with nothing changed, and a keystroke
// at the end of the line with the frame after it.
std::string hugeLine() {
  std::string text;
  text.reserve(50 << 20);
  while (text.size() < (50 << 20)) text += "let total = a + b * 42 # the answer ";
  return text;
}

void BM_Redraw_50MBLine_AtEnd(benchmark::State& state) {
  Frame f("", hugeLine(), 0);
  for (auto _ : state) {
    f.Draw();
    benchmark::DoNotOptimize(f.screen.GetCell(0, 0));
  }
}

void BM_TypeAndDraw_50MBLine_AtEnd(benchmark::State& state) {
  Frame f("", hugeLine(), 0);
  keystrokes(state, f);
}

// Every rune after the cursor moves with each keystroke.
void BM_TypeAndDraw_50MBLine_AtStart(benchmark::State& state) {
  Frame f("", hugeLine(), 0);
  f.view->Buffer().MoveLineStart();
  f.Draw();
  keystrokes(state, f);
}

BENCHMARK(BM_TypeAndDraw_1M_AtEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeAndDraw_1M_InMiddle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeAndDraw_40Lines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Redraw_1M_InMiddle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToggleBlockAboveAndDraw_1M)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstFrameAtEnd_1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullFrame_ASCII)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFrame_Mixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Redraw_50MBLine_AtEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeAndDraw_50MBLine_AtEnd)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TypeAndDraw_50MBLine_AtStart)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
