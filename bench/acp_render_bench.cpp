// Rendering a conversation for the agent view: the whole of it (a new width), the kept
// rendering brought up to date after one streamed chunk (what an agent window pays per update),
// and a frame's work while an agent floods tool calls (a thousand new calls a frame).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "acp/render.hpp"
#include "acp/transcript.hpp"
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
  acp::TranscriptCopy copy{.Revision = 1, .Entries = conversation(static_cast<int>(state.range(0))), .AgentName = "Agent"};
  acp::RenderedLines kept;
  kept.Update(copy, 100);
  copy.Changed = {copy.Entries.size() - 1};
  for (auto _ : state) {
    copy.Entries.back().Text += "more words ";
    kept.Update(copy, 100);
    benchmark::DoNotOptimize(kept.Size());
  }
}
BENCHMARK(BM_StreamedChunk)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// A frame after a thousand more tool calls, in a conversation that already holds range(0):
// applying them, refreshing the reader's copy and rendering what changed.
void BM_ToolCallFloodFrame(benchmark::State& state) {
  acp::Transcript transcript;
  acp::TranscriptCopy copy;
  acp::RenderedLines kept;
  std::int64_t next = 0;
  auto add = [&](std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i, ++next) {
      std::string id = std::to_string(next);
      transcript.Apply(acp::Update{
          .SessionUpdate = "tool_call",
          .Content = Json::array({{{"type", "content"}, {"content", {{"type", "text"}, {"text", "contents of " + id}}}}}),
          .ToolCallID = id,
          .Title = "Read file " + id,
          .Status = "completed"});
    }
  };
  add(state.range(0));
  transcript.Refresh(copy);
  kept.Update(copy, 100);
  for (auto _ : state) {
    add(1000);
    transcript.Refresh(copy);
    kept.Update(copy, 100);
    benchmark::DoNotOptimize(kept.Size());
  }
  state.counters["entries"] = static_cast<double>(transcript.Len());
}
BENCHMARK(BM_ToolCallFloodFrame)->Arg(1000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
