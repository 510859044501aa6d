#pragma once
// What the server said it offers, in the answer to "initialize", as far as the editor asks.
// The requests of the first features (completion, hover, definitions, references, symbols)
// are made whatever the server says; the others only when it offers them.

#include <string>
#include <vector>

#include "lsp/protocol.hpp"
#include "platform/json.hpp"

namespace zg::lsp {

struct ServerCapabilities {
  // "textDocumentSync": a kind, or an object whose "change" is one; none when absent.
  TextDocumentSyncKind Sync = SyncNone;
  bool Rename = false;
  bool PrepareRename = false;  // "renameProvider": {"prepareProvider": true}
  bool Formatting = false;
  bool RangeFormatting = false;
  bool CodeActions = false;
  std::vector<std::string> CodeActionKinds;  // empty when the server did not list them
  bool ExecuteCommand = false;
  std::vector<std::string> Commands;  // the commands it names; empty when it names none
  bool SignatureHelp = false;
  // Typing one of these asks for signature help; the second list only while it is shown.
  std::vector<std::string> SignatureTriggers, SignatureRetriggers;
  bool DocumentHighlight = false;
};

// The capabilities in the "initialize" result; what is missing or malformed is not offered.
ServerCapabilities DecodeCapabilities(const Json& initializeResult);

}  // namespace zg::lsp
