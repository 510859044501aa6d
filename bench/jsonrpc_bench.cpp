// Round trips of a small request through a connection to an in-process echo peer over real
// pipes, and the cost of sending a 10 MB "didChange" to a language server that drains its
// input.
#include <unistd.h>

#include <thread>

#include <benchmark/benchmark.h>

#include "jsonrpc/conn.hpp"
#include "lsp/client.hpp"
#include "lsp/framing.hpp"

namespace {

using namespace zg;

struct Pipes {
  std::shared_ptr<jsonrpc::PipeStream> ours, theirs;
};

Pipes connect() {
  auto toUs = MakePipe();
  auto toThem = MakePipe();
  auto ours = jsonrpc::PipeStream::New(std::move(toUs->Read), std::move(toThem->Write));
  auto theirs = jsonrpc::PipeStream::New(std::move(toThem->Read), std::move(toUs->Write));
  return {*ours, *theirs};
}

void RoundTrip(benchmark::State& state) {
  Pipes p = connect();
  jsonrpc::Conn client(p.ours, std::make_unique<lsp::Framing>(), nullptr, nullptr);
  jsonrpc::Conn peer(p.theirs, std::make_unique<lsp::Framing>(), nullptr,
                     [](jsonrpc::Request r) { r.Reply(r.Params); });
  std::jthread clientReader([&] { (void)client.Run(); });
  std::jthread peerReader([&] { (void)peer.Run(); });
  Json params = {{"textDocument", {{"uri", "file:///p/a.golo"}}}, {"position", {{"line", 10}, {"character", 4}}}};
  Context ctx = Context::Background();
  for (auto _ : state) {
    auto got = client.Call(ctx, "textDocument/hover", params);
    if (!got) state.SkipWithError(got.error().Message().c_str());
    benchmark::DoNotOptimize(got);
  }
  state.SetItemsProcessed(state.iterations());
  (void)client.Close();
  (void)peer.Close();
}
BENCHMARK(RoundTrip)->UseRealTime();

void DidChange10MB(benchmark::State& state) {
  Pipes p = connect();
  lsp::Client client(p.ours, "/p", "bench");
  // The server side reads everything as fast as a pipe allows.
  std::jthread drain([theirs = p.theirs] {
    std::vector<char> buf(1 << 20);
    while (true) {
      auto n = theirs->Read(buf.data(), buf.size());
      if (!n || *n == 0) break;
    }
  });
  std::string text;
  while (text.size() < 10'000'000) text += "func main() { println(\"h\xc3\xa9llo, world\") }  // \xf0\x9f\x98\x80 a line of code\n";
  for (auto _ : state) {
    if (auto sent = client.DidChange("/p/a.golo", text); !sent) state.SkipWithError(sent.error().Message().c_str());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  (void)p.ours->Close();
  (void)p.theirs->Close();
}
BENCHMARK(DidChange10MB)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
