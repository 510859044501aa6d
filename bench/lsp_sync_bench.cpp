// What one key typed into a large file costs on the wire to the language server: the whole text
// (full synchronisation) against the edited range (incremental), on 5,000 and 50,000 lines of
// Go-like source, typing at the end of the middle line. Reports the bytes written per key and
// the time the client takes to make and write the notification.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "lsp/client.hpp"
#include "lsp/columns.hpp"

namespace {

using namespace zg;

// Counts what is written and drops it, as a server that reads at once would.
class Counting final : public jsonrpc::Stream {
 public:
  Result<std::size_t> Read(char*, std::size_t) override { return std::size_t{0}; }
  Result<void> Write(std::string_view data) override {
    written += data.size();
    return {};
  }
  Result<void> Close() override { return {}; }
  std::size_t written = 0;
};

struct Source {
  std::vector<std::string> lines;
  std::string Text() const {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
  }
};

Source goLike(int count) {
  Source s;
  for (int i = 0; i < count; ++i) {
    s.lines.push_back(i % 10 == 0 ? fmt::format("func handler{}(w http.ResponseWriter, r *http.Request) {{", i)
                                  : fmt::format("\tresult{} := compute(value{}, other) // step {}", i, i, i));
  }
  return s;
}

void TypingAKey(benchmark::State& state) {
  int lineCount = static_cast<int>(state.range(0));
  bool incremental = state.range(1) != 0;
  auto stream = std::make_shared<Counting>();
  lsp::Client client(stream, "/p", "bench");
  Source source = goLike(lineCount);
  const std::string path = "/p/main.go";
  (void)client.DidOpen(path, source.Text());
  std::size_t before = stream->written;
  int line = lineCount / 2;
  std::int64_t keys = 0;
  for (auto _ : state) {
    std::string& text = source.lines[static_cast<std::size_t>(line)];
    int col = lsp::RuneToUTF16(text, static_cast<int>(text.size()));
    text += 'x';
    if (incremental) {
      (void)client.DidChange(path, std::vector<lsp::ContentChange>{{{{line, col}, {line, col}}, "x"}});
    } else {
      (void)client.DidChange(path, source.Text());
    }
    ++keys;
  }
  state.counters["bytes_per_key"] = static_cast<double>(stream->written - before) / static_cast<double>(keys);
  state.SetLabel(fmt::format("{} lines, {}", lineCount, incremental ? "incremental" : "full"));
}
BENCHMARK(TypingAKey)->ArgsProduct({{5000, 50000}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
