#pragma once
// The language server's framing: a block of "Name: value" header lines ended by an empty line,
// of which "Content-Length" gives the size of the JSON body that follows.

#include <cstddef>
#include <string>
#include <string_view>

#include "jsonrpc/framer.hpp"
#include "platform/error.hpp"

namespace zg::lsp {

// The largest body accepted: 64 MiB.
inline constexpr std::int64_t MaxMessageBytes = 67108864;
// The largest header block accepted. Real headers take a few dozen bytes; the limit only keeps
// a peer that never ends its header from filling memory.
inline constexpr std::size_t MaxHeaderBytes = 1 << 20;

extern const Error ErrMessageTooLarge;  // "lsp: message too large"

class Framing final : public jsonrpc::Framer {
 public:
  // Errors: jsonrpc::ErrEOF when the stream ends cleanly before a header; "lsp: reading the
  // header: %w"; "lsp: the frame has no Content-Length header"; "lsp: Content-Length is %q,
  // which is not a size"; ErrMessageTooLarge with the size; "lsp: reading a %d-byte body: %w".
  Result<std::string> ReadMessage(jsonrpc::BufferedReader& reader) override;
  // "Content-Length: <n>\r\n\r\n", then the body in a second write.
  Result<void> WriteMessage(jsonrpc::Stream& writer, std::string_view body) override;
};

}  // namespace zg::lsp
