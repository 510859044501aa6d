#pragma once
// CRC-32 (the polynomial of zlib, gzip and PNG), which tells a frame written whole from one
// cut short or damaged.

#include <cstdint>
#include <string_view>

namespace zg::journal {

// The CRC of data; given the CRC of what came before it, the CRC of both together.
std::uint32_t Crc32(std::string_view data, std::uint32_t before = 0);

}  // namespace zg::journal
