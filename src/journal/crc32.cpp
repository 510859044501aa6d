/*
 * Computes CRC-32 a byte at a time from a table built at compile time.
 */
#include "journal/crc32.hpp"

#include <array>

namespace zg::journal {

namespace {

constexpr std::array<std::uint32_t, 256> makeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr auto table = makeTable();

}  // namespace

std::uint32_t Crc32(std::string_view data, std::uint32_t before) {
  // This undoes the final inversion of the earlier result, so Crc32(b, Crc32(a)) equals the CRC of
  // a followed by b.
  std::uint32_t c = before ^ 0xFFFFFFFFu;
  for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace zg::journal
