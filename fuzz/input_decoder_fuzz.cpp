// Arbitrary bytes, cut into reads of varying length with timeouts in between, must decode
// without crashing or looping, at most one event per byte, with only valid characters and
// positions in the events.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/input_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how the rest is cut into reads and where the wait runs out.
  std::uint32_t cut = data[0] | 1u;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  zg::InputDecoder decoder;
  std::vector<zg::Event> events;
  while (!bytes.empty()) {
    cut = cut * 1103515245u + 12345u;
    std::size_t n = std::min<std::size_t>(bytes.size(), 1 + (cut >> 16) % 24);
    decoder.Feed(bytes.substr(0, n), events);
    bytes.remove_prefix(n);
    if ((cut >> 8) % 5 == 0) decoder.Flush(events);
  }
  decoder.Flush(events);
  if (decoder.Pending() || events.size() > size - 1) std::abort();
  for (const auto& e : events) {
    if (auto* k = std::get_if<zg::KeyEvent>(&e)) {
      bool rune = k->key == zg::Key::Rune;
      if (rune && (k->ch > 0x10FFFF || (k->ch >= 0xD800 && k->ch <= 0xDFFF))) std::abort();
      if (!rune && k->ch != 0) std::abort();
    } else if (auto* m = std::get_if<zg::MouseEvent>(&e)) {
      if (m->x < 0 || m->y < 0) std::abort();
    }
  }
  return 0;
}
