#pragma once
// The agents' framing: one JSON message per line.

#include <cstddef>
#include <string>
#include <string_view>

#include "jsonrpc/framer.hpp"
#include "platform/error.hpp"

namespace zg::acp {

// The longest line accepted: 64 MiB.
inline constexpr std::size_t MaxMessageBytes = 67108864;

extern const Error ErrMessageTooLarge;  // "acp: message too large"

class Framing final : public jsonrpc::Framer {
 public:
  // The next non-empty line without its line end (a carriage return before the newline goes
  // too). A last line without newline still counts; jsonrpc::ErrEOF when nothing is left.
  // ErrMessageTooLarge "over 67108864 bytes with no newline".
  Result<std::string> ReadMessage(jsonrpc::BufferedReader& reader) override;
  // The body and a newline in one write; "acp: writing a message: %w".
  Result<void> WriteMessage(jsonrpc::Stream& writer, std::string_view body) override;
};

}  // namespace zg::acp
