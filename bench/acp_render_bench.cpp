// Rendering a conversation for the agent view: the whole of it (a new width), and the kept
// rendering brought up to date after one streamed chunk (what an agent window pays per update).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "acp/render.hpp"
#include "gololang/colourer.hpp"

namespace {

using namespace zg;

std::vector<acp::Entry> conversation(int turns) {
  std::string prose;
  for (int i = 0; i < 40; ++i) prose += "The function reads its arguments and returns the area of the shape. ";
  std::string code = "```golo\n";
  for (int i = 0; i < 60; ++i) code += "function area" + std::to_string(i) + " = |w, h| { return w * h } # area\n";
  code += "```\n";
  std::vector<acp::Entry> entries;
  for (int t = 0; t < turns; ++t) {
    entries.push_back({acp::EntryUser, "You", "Please fix the area functions in main.golo"});
    entries.push_back({acp::EntryAgent, "Agent", prose + "\n\n" + code + prose});
  }
  return entries;
}

void BM_Lines(benchmark::State& state) {
  gololang::Register();
  auto entries = conversation(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (const auto& e : entries) bytes += e.Text.size();
  for (auto _ : state) benchmark::DoNotOptimize(acp::Lines(entries, "Agent", 100));
  state.counters["transcript_kB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_Lines)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_StreamedChunk(benchmark::State& state) {
  gololang::Register();
  auto entries = conversation(static_cast<int>(state.range(0)));
  acp::RenderedLines kept;
  kept.Update(entries, "Agent", 100);
  for (auto _ : state) {
    entries.back().Text += "more words ";
    benchmark::DoNotOptimize(kept.Update(entries, "Agent", 100));
  }
}
BENCHMARK(BM_StreamedChunk)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
