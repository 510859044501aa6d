#include "lsp/capabilities.hpp"

namespace zg::lsp {

namespace {

TextDocumentSyncKind syncKind(const Json* sync) {
  if (sync && sync->is_object()) sync = decode::Member(*sync, "change");
  if (!sync || !sync->is_number_integer()) return SyncNone;
  auto kind = sync->get<std::int64_t>();
  return kind == SyncFull || kind == SyncIncremental ? static_cast<TextDocumentSyncKind>(kind) : SyncNone;
}

}  // namespace

ServerCapabilities DecodeCapabilities(const Json& initializeResult) {
  ServerCapabilities out;
  const Json* caps = decode::Member(initializeResult, "capabilities");
  if (!caps || !caps->is_object()) return out;
  out.Sync = syncKind(decode::Member(*caps, "textDocumentSync"));
  return out;
}

}  // namespace zg::lsp
