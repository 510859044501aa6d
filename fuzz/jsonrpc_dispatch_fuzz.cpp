// Arbitrary messages, one per line, into a connection's reading loop: whatever arrives,
// dispatching must not crash, requests get at most one reply each (a request nested too deep
// gets the connection's refusal instead of reaching the handler), nothing written nests deeper
// than a message may, and the loop ends when the input does.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jsonrpc/conn.hpp"
#include "jsonrpc/nesting.hpp"
#include "jsonrpc/test_support.hpp"

namespace {

using namespace zg;

class Lines final : public jsonrpc::Framer {
 public:
  Result<std::string> ReadMessage(jsonrpc::BufferedReader& reader) override {
    std::string line;
    if (auto r = reader.ReadUntil('\n', line, 8 << 20); !r) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto input = std::make_shared<jsonrpc::testing::BytesStream>(std::string(reinterpret_cast<const char*>(data), size),
                                                                size);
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
  const std::string refusal =
      fmt::format(R"(,"error":{{"code":{},"message":"{}"}}}})", jsonrpc::CodeInvalidRequest, jsonrpc::ErrTooDeep.Message()) + "\n";
  std::size_t replies = 0, refused = 0;
  for (const std::string& w : input->writes) {
    replies += static_cast<std::size_t>(std::count(w.begin(), w.end(), '\n'));
    if (w.ends_with(refusal)) ++refused;
    if (jsonrpc::NestedDeeperThan(w, jsonrpc::MaxNestingDepth)) std::abort();
  }
  if (replies != requests + refused) std::abort();
  return 0;
}
