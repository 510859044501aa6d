// Arbitrary messages, one per line, into a connection's reading loop: whatever arrives,
// dispatching must not crash, requests get at most one reply each, and the loop ends when the
// input does.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jsonrpc/conn.hpp"

namespace {

using namespace zg;

class Lines final : public jsonrpc::Framer {
 public:
  Result<std::string> ReadMessage(jsonrpc::BufferedReader& reader) override {
    std::string line;
    if (auto r = reader.ReadUntil('\n', line, 1 << 20); !r) {
      if (zg::Is(r.error(), jsonrpc::ErrEOF) && !line.empty()) return line;
      return Fail(r.error());
    }
    line.pop_back();
    return line;
  }
  Result<void> WriteMessage(jsonrpc::Stream& writer, std::string_view body) override {
    return writer.Write(std::string(body) + "\n");
  }
};

class Input final : public jsonrpc::Stream {
 public:
  explicit Input(std::string_view data) : data_(data) {}
  Result<std::size_t> Read(char* out, std::size_t size) override {
    std::size_t n = std::min(size, data_.size() - pos_);
    data_.copy(out, n, pos_);
    pos_ += n;
    return n;
  }
  Result<void> Write(std::string_view data) override {
    for (char c : data) replies += c == '\n';
    return {};
  }
  Result<void> Close() override { return {}; }
  std::size_t replies = 0;

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto input = std::make_shared<Input>(std::string_view(reinterpret_cast<const char*>(data), size));
  std::size_t requests = 0;
  jsonrpc::Conn conn(
      input, std::make_unique<Lines>(), [](const std::string&, const Json&) {},
      [&requests](jsonrpc::Request r) {
        ++requests;
        // Answer in every way a handler may, including twice.
        switch (r.Method.size() % 4) {
          case 0: r.Reply(r.Params); break;
          case 1: r.Reply(Fail(Error("handler failed"))); break;
          case 2: r.Reply(Fail(jsonrpc::ResponseError{jsonrpc::CodeInvalidParams, r.Method, r.Params}.ToError())); break;
          default: break;  // never answered
        }
        r.Reply(Json("again"));
      });
  (void)conn.Run();
  if (input->replies != requests) std::abort();
  return 0;
}
