#pragma once
// How messages are cut out of a byte stream and put onto it; each protocol brings its own.

#include <string>
#include <string_view>

#include "jsonrpc/buffered_reader.hpp"
#include "jsonrpc/stream.hpp"
#include "platform/error.hpp"

namespace zg::jsonrpc {

class Framer {
 public:
  virtual ~Framer() = default;
  // One whole message; ErrEOF (possibly wrapped) when the stream ends between messages.
  virtual Result<std::string> ReadMessage(BufferedReader& reader) = 0;
  // Writes one message with the protocol's framing.
  virtual Result<void> WriteMessage(Stream& writer, std::string_view body) = 0;
};

}  // namespace zg::jsonrpc
