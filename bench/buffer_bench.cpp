// The buffer on a generated source file of 1,000,000 lines (about 24 MB of ASCII): opening,
// memory held, single edits at the start, middle and end, the whole text, and a search that
// wraps round the whole file. Then the same kinds of edit on one line of 50 MB (a minified
// script), where each should cost what the edit costs, not what the line holds.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "buffer/buffer.hpp"

namespace {

using zg::buffer::Buffer;
using zg::buffer::Position;

constexpr int kLines = 1'000'000;

// A generated file in a temporary folder, written once and removed at exit.
class TempFile {
 public:
  TempFile(const std::string& name, const std::string& text) {
    char dir[] = "/tmp/buffer-bench-XXXXXX";
    if (::mkdtemp(dir) == nullptr) std::abort();
    dir_ = dir;
    path_ = dir_ + "/" + name;
    std::ofstream(path_, std::ios::binary) << text;
    size_ = text.size();
  }
  ~TempFile() { std::filesystem::remove_all(dir_); }
  const std::string& path() const { return path_; }
  std::size_t size() const { return size_; }

 private:
  std::string dir_, path_;
  std::size_t size_ = 0;
};

// Code-like lines, 24 bytes each on average with the line feed.
std::string sourceText() {
  static constexpr const char* words[] = {"let", "x", "=", "value", "(", ")", "+", "1", "return",
                                          "if", "else", "{", "}", "count", "name", ".", ",", "fn"};
  std::mt19937 rng(1);
  std::string text;
  text.reserve(static_cast<std::size_t>(kLines) * 25);
  for (int i = 0; i < kLines; ++i) {
    std::size_t start = text.size();
    text.append(static_cast<std::size_t>(rng() % 4) * 2, ' ');
    std::size_t length = 8 + rng() % 31;  // 8 to 38 bytes, 23 on average
    while (text.size() - start < length) {
      text += words[rng() % 18];
      text += ' ';
    }
    text.resize(start + length);
    text += '\n';
  }
  return text;
}

const TempFile& source() {
  static TempFile file("big.golo", sourceText());
  return file;
}

Buffer& shared() {
  static Buffer buf = *Buffer::Open(source().path());
  return buf;
}

// Bytes the allocator has handed out, large blocks (which it maps on their own) included.
std::size_t allocated() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Times opening the file, then reports the memory held by one open buffer: what the allocator
// hands out while it lives.
void timeOpen(benchmark::State& state, const TempFile& file) {
  for (auto _ : state) {
    auto buf = Buffer::Open(file.path());
    benchmark::DoNotOptimize(buf->LineCount());
  }
  std::size_t before = allocated();
  auto buf = Buffer::Open(file.path());
  std::size_t held = allocated() - before;
  state.counters["text_MB"] = static_cast<double>(file.size()) / 1e6;
  state.counters["held_MB"] = static_cast<double>(held) / 1e6;
  state.counters["held_per_text_byte"] = static_cast<double>(held) / static_cast<double>(file.size());
  state.counters["lines"] = buf->LineCount();
}

void BM_Open(benchmark::State& state) { timeOpen(state, source()); }
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

// The line of the file at the start, middle or end.
int lineAt(int where) { return where == 0 ? 3 : where == 1 ? kLines / 2 : kLines - 3; }
const char* whereName(int where) { return where == 0 ? "start" : where == 1 ? "middle" : "end"; }

// Times `batch` calls of op after untimed `setup`, then undoes them untimed with `cleanup`, so
// that every batch runs on the same text.
template <class Setup, class Op, class Cleanup>
void timeBatches(benchmark::State& state, Buffer& buf, int batch, Setup setup, Op op, Cleanup cleanup) {
  for (auto _ : state) {
    setup(buf);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < batch; ++i) op(buf);
    auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    state.SetIterationTime(elapsed.count());
    cleanup(buf);
  }
  state.counters["per_op"] = benchmark::Counter(batch, benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
  state.SetLabel(whereName(static_cast<int>(state.range(0))));
}

// Types n runes at p, each its own undo step: moving the cursor breaks the typing group.
void typeApart(Buffer& buf, Position p, int n) {
  for (int i = 0; i < n; ++i) {
    buf.SetCursor(p);
    buf.InsertRune('x');
  }
}

void undoAll(Buffer& buf) {
  while (buf.Undo()) {
  }
}

void BM_InsertRune(benchmark::State& state) {
  int line = lineAt(static_cast<int>(state.range(0)));
  timeBatches(state, shared(), 50, [&](Buffer& b) { b.SetCursor({line, 4}); }, [](Buffer& b) { b.InsertRune('x'); }, undoAll);
}

void BM_Backspace(benchmark::State& state) {
  int line = lineAt(static_cast<int>(state.range(0)));
  timeBatches(state, shared(), 6, [&](Buffer& b) { b.SetCursor({line, 6}); }, [](Buffer& b) { b.Backspace(); }, undoAll);
}

void BM_InsertNewlineAndIndent(benchmark::State& state) {
  int line = lineAt(static_cast<int>(state.range(0)));
  timeBatches(state, shared(), 50, [&](Buffer& b) { b.SetCursor({line, 4}); },
              [](Buffer& b) { b.InsertNewlineAndIndent(); }, undoAll);
}

void BM_UndoNewline(benchmark::State& state) {
  int line = lineAt(static_cast<int>(state.range(0)));
  timeBatches(
      state, shared(), 50,
      [&](Buffer& b) {
        b.SetCursor({line, 4});
        for (int i = 0; i < 50; ++i) b.InsertNewlineAndIndent();
      },
      [](Buffer& b) { b.Undo(); }, undoAll);
}

void BM_UndoTyping(benchmark::State& state) {
  int line = lineAt(static_cast<int>(state.range(0)));
  timeBatches(
      state, shared(), 50,
      [&](Buffer& b) { typeApart(b, {line, 4}, 50); },
      [](Buffer& b) { b.Undo(); }, undoAll);
}

#define AT_EACH_PLACE(bm) BENCHMARK(bm)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond)
AT_EACH_PLACE(BM_InsertRune);
AT_EACH_PLACE(BM_Backspace);
AT_EACH_PLACE(BM_InsertNewlineAndIndent);
AT_EACH_PLACE(BM_UndoNewline);
AT_EACH_PLACE(BM_UndoTyping);

// For comparison: one line inserted at the start of a flat vector of 1,000,000 lines, the
// container the chunked line store replaces.
void BM_FlatVectorInsertAtStart(benchmark::State& state) {
  std::vector<zg::buffer::PackedLine> lines(kLines);
  for (auto _ : state) {
    lines.insert(lines.begin(), zg::buffer::PackedLine());
    lines.erase(lines.begin());
  }
  state.counters["per_op"] = benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlatVectorInsertAtStart)->Unit(benchmark::kMicrosecond);

void BM_Text(benchmark::State& state) {
  Buffer& buf = shared();
  for (auto _ : state) benchmark::DoNotOptimize(buf.Text());
}
BENCHMARK(BM_Text)->Unit(benchmark::kMillisecond);

void BM_ValidText(benchmark::State& state) {
  Buffer& buf = shared();
  for (auto _ : state) benchmark::DoNotOptimize(buf.ValidText());
}
BENCHMARK(BM_ValidText)->Unit(benchmark::kMillisecond);

// A needle that is nowhere in the file: the search goes round the whole of it.
void BM_FindWrapping(benchmark::State& state) {
  Buffer& buf = shared();
  bool matchCase = state.range(0) != 0;
  for (auto _ : state) {
    auto found = buf.Find("absent_needle", {kLines / 2, 0}, matchCase);
    if (found) state.SkipWithError("the needle was found");
  }
  state.SetLabel(matchCase ? "match case" : "any case");
}
BENCHMARK(BM_FindWrapping)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_FindPreviousWrapping(benchmark::State& state) {
  Buffer& buf = shared();
  for (auto _ : state) {
    auto found = buf.FindPrevious("absent_needle", {kLines / 2, 0}, false);
    if (found) state.SkipWithError("the needle was found");
  }
}
BENCHMARK(BM_FindPreviousWrapping)->Unit(benchmark::kMillisecond);

// ---- One line of 50 MB ----

// Minified script, as bench/large_file.sh makes it: one line of `bytes` bytes.
std::string minifiedLine(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 100);
  for (int i = 0; text.size() < bytes; ++i) {
    text += fmt::format("var a{0}=function(b,c){{return b+\"s{0}\"/*c*/+c[{1}]||/x+/.test(b);}};", i, i % 97);
  }
  text += '\n';
  return text;
}

const TempFile& longLineSource() {
  static TempFile file("line50.js", minifiedLine(50'000'000));
  return file;
}

Buffer& longLine() {
  static Buffer buf = *Buffer::Open(longLineSource().path());
  return buf;
}

void BM_OpenLongLine(benchmark::State& state) { timeOpen(state, longLineSource()); }
BENCHMARK(BM_OpenLongLine)->Unit(benchmark::kMillisecond);

// A column near the start, in the middle or near the end of the long line, with room around
// it for the batch of edits.
int columnAt(int where) {
  int len = longLine().LineLen(0);
  return where == 0 ? 25 : where == 1 ? len / 2 : len - 25;
}

// Times `batch` edits at a place in the long line, each its own undo step.
template <class Op>
void timeLongLineEdits(benchmark::State& state, Op op) {
  int col = columnAt(static_cast<int>(state.range(0)));
  timeBatches(
      state, longLine(), 20, [&](Buffer& b) { b.SetCursor({0, col}); },
      [&](Buffer& b) {
        op(b);
        b.SetCursor(b.Cursor());  // ends the typing group
      },
      undoAll);
}

void BM_LongLineInsertRune(benchmark::State& state) {
  timeLongLineEdits(state, [](Buffer& b) { b.InsertRune('x'); });
}

void BM_LongLineBackspace(benchmark::State& state) {
  timeLongLineEdits(state, [](Buffer& b) { b.Backspace(); });
}

void BM_LongLineDelete(benchmark::State& state) {
  timeLongLineEdits(state, [](Buffer& b) { b.Delete(); });
}

// A paste of 4 KB without a line break.
void BM_LongLinePaste(benchmark::State& state) {
  std::string text = minifiedLine(4096);
  text.pop_back();
  timeLongLineEdits(state, [&](Buffer& b) { b.Insert(text); });
}

// Enter splits the line and its undo joins the halves again: timed as a pair.
void BM_LongLineNewlineAndUndo(benchmark::State& state) {
  timeLongLineEdits(state, [](Buffer& b) {
    b.InsertNewlineAndIndent();
    b.Undo();
  });
}

void BM_LongLineUndoTyping(benchmark::State& state) {
  int col = columnAt(static_cast<int>(state.range(0)));
  timeBatches(
      state, longLine(), 20,
      [&](Buffer& b) { typeApart(b, {0, col}, 20); },
      [](Buffer& b) { b.Undo(); }, undoAll);
}

void BM_LongLineRedoTyping(benchmark::State& state) {
  int col = columnAt(static_cast<int>(state.range(0)));
  timeBatches(
      state, longLine(), 20,
      [&](Buffer& b) {
        typeApart(b, {0, col}, 20);
        undoAll(b);
      },
      [](Buffer& b) { b.Redo(); }, undoAll);
}

AT_EACH_PLACE(BM_LongLineInsertRune);
AT_EACH_PLACE(BM_LongLineBackspace);
AT_EACH_PLACE(BM_LongLineDelete);
AT_EACH_PLACE(BM_LongLinePaste);
AT_EACH_PLACE(BM_LongLineNewlineAndUndo);
AT_EACH_PLACE(BM_LongLineUndoTyping);
AT_EACH_PLACE(BM_LongLineRedoTyping);

}  // namespace
