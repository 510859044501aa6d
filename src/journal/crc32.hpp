#pragma once
// CRC-32 (the polynomial of zlib, gzip and PNG), which tells a frame written whole from one
// cut short or damaged.

#include <cstdint>
#include <string_view>

namespace zg::journal {

std::uint32_t Crc32(std::string_view data);

}  // namespace zg::journal
