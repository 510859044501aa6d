#pragma once
// What the server said it offers, in the answer to "initialize", as far as the editor asks.

#include "lsp/protocol.hpp"
#include "platform/json.hpp"

namespace zg::lsp {

struct ServerCapabilities {
  // "textDocumentSync": a kind, or an object whose "change" is one; none when absent.
  TextDocumentSyncKind Sync = SyncNone;
};

// The capabilities in the "initialize" result; what is missing or malformed is not offered.
ServerCapabilities DecodeCapabilities(const Json& initializeResult);

}  // namespace zg::lsp
