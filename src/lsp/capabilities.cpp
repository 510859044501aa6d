#include "lsp/capabilities.hpp"

namespace zg::lsp {

namespace {

TextDocumentSyncKind syncKind(const Json* sync) {
  if (sync && sync->is_object()) sync = decode::Member(*sync, "change");
  if (!sync || !sync->is_number_integer()) return SyncNone;
  auto kind = sync->get<std::int64_t>();
  return kind == SyncFull || kind == SyncIncremental ? static_cast<TextDocumentSyncKind>(kind) : SyncNone;
}

// A provider given as true or as its options.
bool offered(const Json& caps, const char* name) {
  const Json* p = decode::Member(caps, name);
  return p && ((p->is_boolean() && p->get<bool>()) || p->is_object());
}

// The strings of a list member of the provider's options; what is not a string is left out.
std::vector<std::string> strings(const Json& caps, const char* provider, const char* name) {
  std::vector<std::string> out;
  const Json* p = decode::Member(caps, provider);
  const Json* list = p ? decode::Member(*p, name) : nullptr;
  if (!list || !list->is_array()) return out;
  for (const Json& s : *list) {
    if (s.is_string()) out.push_back(s.get<std::string>());
  }
  return out;
}

bool option(const Json& caps, const char* provider, const char* name) {
  const Json* p = decode::Member(caps, provider);
  const Json* o = p ? decode::Member(*p, name) : nullptr;
  return o && o->is_boolean() && o->get<bool>();
}

}  // namespace

ServerCapabilities DecodeCapabilities(const Json& initializeResult) {
  ServerCapabilities out;
  const Json* found = decode::Member(initializeResult, "capabilities");
  if (!found || !found->is_object()) return out;
  const Json& caps = *found;
  out.Sync = syncKind(decode::Member(caps, "textDocumentSync"));
  out.Rename = offered(caps, "renameProvider");
  out.PrepareRename = option(caps, "renameProvider", "prepareProvider");
  out.Formatting = offered(caps, "documentFormattingProvider");
  out.RangeFormatting = offered(caps, "documentRangeFormattingProvider");
  out.CodeActions = offered(caps, "codeActionProvider");
  out.CodeActionKinds = strings(caps, "codeActionProvider", "codeActionKinds");
  out.ExecuteCommand = offered(caps, "executeCommandProvider");
  out.Commands = strings(caps, "executeCommandProvider", "commands");
  out.SignatureHelp = offered(caps, "signatureHelpProvider");
  out.SignatureTriggers = strings(caps, "signatureHelpProvider", "triggerCharacters");
  out.SignatureRetriggers = strings(caps, "signatureHelpProvider", "retriggerCharacters");
  out.DocumentHighlight = offered(caps, "documentHighlightProvider");
  return out;
}

}  // namespace zg::lsp
