// Journal files from arbitrary bytes, as a damaged disk or a hostile file in the state folder
// may leave them: reading never crashes, what is read is a whole journal (its complete frames
// and a counted tail), and replaying it always gives a text. The input is read as it is, and
// also wrapped into frames that check out, so that the payloads themselves are fuzzed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "journal/crc32.hpp"
#include "journal/format.hpp"

namespace {

using namespace zg::journal;

std::string frame(std::string_view payload) {
  std::string out;
  auto put = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(static_cast<std::uint32_t>(payload.size()));
  put(Crc32(payload));
  out += payload;
  return out;
}

void check(std::string_view bytes) {
  auto c = Decode(bytes);
  if (!c) {
    if (c.error().Message().empty()) std::abort();
    return;
  }
  if (c->Whole + c->Torn != bytes.size() || c->Whole < Magic.size()) std::abort();
  std::string text = Replay(*c);
  // The whole part alone reads the same, with nothing torn.
  auto whole = Decode(bytes.substr(0, c->Whole));
  if (!whole || whole->Torn != 0 || whole->Frames.size() != c->Frames.size()) std::abort();
  // Written out again, it keeps the same text.
  std::string again = EncodeStart(c->Header, c->Base) + c->Base;
  for (const auto& f : c->Frames) again += EncodeFrame(f);
  auto reread = Decode(again);
  if (!reread || Replay(*reread) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input);
  // The input's parts between 0xFF bytes as payloads: a header, then batches of changes.
  std::string framed(Magic);
  bool first = true;
  for (std::size_t pos = 0; pos <= input.size();) {
    std::size_t end = input.find('\xff', pos);
    if (end == std::string_view::npos) end = input.size();
    std::string payload(1, first ? 'H' : 'C');
    payload += input.substr(pos, end - pos);
    framed += frame(payload);
    first = false;
    pos = end + 1;
  }
  check(framed);
  return 0;
}
