// Arbitrary bytes from a language server through the header framing: reading must end in a
// message or an error without crashing, memory must grow only with the bytes that arrived,
// and every message read must survive being written and read again unchanged. Then the same
// bytes go to a client, which must handle whatever they hold (its answers to the server's
// requests, diagnostics, replies to nothing) without crashing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jsonrpc/buffered_reader.hpp"
#include "lsp/client.hpp"
#include "lsp/framing.hpp"

namespace {

using namespace zg;

// Serves the input in reads of varying size, as a pipe would; records writes.
class Bytes final : public jsonrpc::Stream {
 public:
  Bytes(std::string_view data, std::size_t chunk) : data_(data), chunk_(chunk) {}
  Result<std::size_t> Read(char* out, std::size_t size) override {
    std::size_t n = std::min({size, chunk_, data_.size() - pos_});
    std::copy_n(data_.data() + pos_, n, out);
    pos_ += n;
    return n;
  }
  Result<void> Write(std::string_view data) override {
    written += data;
    return {};
  }
  Result<void> Close() override { return {}; }
  std::string written;

 private:
  std::string_view data_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t chunk = 1 + data[0] % 64;
  Bytes in(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), chunk);
  jsonrpc::BufferedReader reader(in, 1 + data[0] % 4096);
  lsp::Framing framing;
  for (;;) {
    auto message = framing.ReadMessage(reader);
    if (!message) break;
    Bytes out("", 1);
    if (!framing.WriteMessage(out, *message)) std::abort();
    Bytes again(out.written, chunk);
    jsonrpc::BufferedReader back(again);
    auto reread = framing.ReadMessage(back);
    if (!reread || *reread != *message) std::abort();
  }

  auto server = std::make_shared<Bytes>(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), chunk);
  lsp::Client client(server, "/p", "fuzz");
  client.SetOnDiagnostics([](const std::string&, const std::vector<lsp::Diagnostic>&) {});
  client.SetOnLog([](const std::string&) {});
  (void)client.Run();
  return 0;
}
