// Arbitrary messages from a debug adapter to a session: each piece of the input (split at NUL
// bytes) is framed as one message and sent. Whatever comes, the session must end with the
// stream, never crash or hang, and keep its state usable: the trees' rows are looked at, opened
// and fetched, and the user's commands run against whatever state the messages left.
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "dap/session.hpp"
#include "dap/test_support.hpp"

namespace {

using namespace zg;

// Serves the framed input, then the end; swallows what the session writes.
class Adapter final : public jsonrpc::Stream {
 public:
  explicit Adapter(std::string data) : data_(std::move(data)) {}
  Result<std::size_t> Read(char* out, std::size_t size) override {
    std::lock_guard lock(mu_);
    std::size_t n = std::min(size, data_.size() - pos_);
    std::copy_n(data_.data() + pos_, n, out);
    pos_ += n;
    return n;
  }
  Result<void> Write(std::string_view) override { return {}; }
  Result<void> Close() override { return {}; }

 private:
  std::mutex mu_;
  std::string data_;
  std::size_t pos_ = 0;
};

void poke(dap::Session& s) {
  dap::VarTree& vars = s.Variables();
  vars.Need(0, 40);
  for (std::int64_t r = 0; r < std::min<std::int64_t>(vars.RowCount(), 40); ++r) {
    if (dap::VarNode* n = vars.At(r).Node) {
      vars.Expand(*n);
      if (vars.RowOf(*n) != r) std::abort();
    }
  }
  if (!s.Threads().empty()) s.SelectThread(s.Threads().back().Id);
  if (s.Frames().size() > 1) s.SelectFrame(1);
  s.MoreFrames();
  s.Next();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string framed;
  for (std::size_t at = 0; at <= input.size();) {
    std::size_t end = std::min(input.find('\0', at), input.size());
    std::string_view piece = input.substr(at, end - at);
    framed += "Content-Length: " + std::to_string(piece.size()) + "\r\n\r\n";
    framed += piece;
    at = end + 1;
  }
  dap::testing::Loop loop;
  auto breakpoints = std::make_shared<dap::Breakpoints>();
  breakpoints->Toggle("/p/main.py", 3);
  dap::SessionOptions o;
  o.Post = loop.Post();
  o.Breakpoints = breakpoints;
  o.Watches = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"x"});
  dap::Configuration c;
  c.Name = "fuzz";
  c.Adapter = {"fuzz"};
  auto session = dap::Session::Open(std::make_shared<Adapter>(std::move(framed)), c, o);
  bool ended = loop.RunUntil([&] {
    if (session->State() == dap::State::Stopped) poke(*session);
    return session->State() == dap::State::Ended;
  }, std::chrono::seconds(20));
  if (!ended) std::abort();
  return 0;
}
