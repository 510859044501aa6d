/*
 * Decodes the workspace edits a server sends, from JSON into the variant values the header
 * declares. The decoder for WorkspaceEdit passes each entry of "documentChanges" to
 * documentChange, which chooses the variant by the entry's kind, while the older "changes" map is
 * turned into document edits without a version. Malformed input is reported by throwing
 * DecodeError.
 */
#include "lsp/workspace_edit.hpp"

namespace zg::lsp {

namespace {

// An absent member counts as false; one of another type throws, so "true" in quotes is refused.
bool flag(const Json& j, const char* name) {
  const Json* m = decode::Member(j, name);
  if (!m) return false;
  if (!m->is_boolean()) throw DecodeError(fmt::format("\"{}\" is not a boolean", name));
  return m->get<bool>();
}

std::vector<TextEdit> textEdits(const Json& j, const char* name) { return decode::List<TextEdit>(j, name); }

DocumentChange documentChange(const Json& j) {
  decode::Object(j, "the document change");
  std::string kind = decode::String(j, "kind");
  // Stands in for absent options, so that all flags come out false. It is static because options
  // only refers to it.
  static const Json none;
  const Json* given = decode::Member(j, "options");
  const Json& options = given ? decode::Object(*given, "\"options\"") : none;
  if (kind == "create") {
    return CreateFile{decode::String(j, "uri"), flag(options, "overwrite"), flag(options, "ignoreIfExists")};
  }
  if (kind == "rename") {
    return RenameFile{decode::String(j, "oldUri"), decode::String(j, "newUri"), flag(options, "overwrite"),
                      flag(options, "ignoreIfExists")};
  }
  if (kind == "delete") {
    return DeleteFile{decode::String(j, "uri"), flag(options, "recursive"), flag(options, "ignoreIfNotExists")};
  }
  // An empty kind means a document edit and falls through to the code below.
  if (!kind.empty()) throw DecodeError(fmt::format("unknown kind of change {}", Json(kind).dump()));
  const Json* document = decode::Member(j, "textDocument");
  if (!document) throw DecodeError("a document edit names no document");
  decode::Object(*document, "\"textDocument\"");
  DocumentEdit edit{decode::String(*document, "uri"), std::nullopt, textEdits(j, "edits")};
  if (decode::Member(*document, "version")) edit.Version = decode::Int(*document, "version");
  return edit;
}

}  // namespace

void from_json(const Json& j, TextEdit& out) {
  decode::Object(j, "the text edit");
  out.Range = decode::Value<Range>(j, "range");
  out.NewText = decode::String(j, "newText");
}

void from_json(const Json& j, WorkspaceEdit& out) {
  decode::Object(j, "the workspace edit");
  // Drops what a reused object held. A throw partway leaves the changes decoded so far in out.
  out.Changes.clear();
  if (const Json* changes = decode::Member(j, "documentChanges")) {
    if (!changes->is_array()) throw DecodeError("\"documentChanges\" is not a list");
    for (const Json& c : *changes) out.Changes.push_back(documentChange(c));
    // "changes" is not read after this, even if the list was empty.
    return;
  }
  if (const Json* changes = decode::Member(j, "changes")) {
    decode::Object(*changes, "\"changes\"");
    for (const auto& [uri, edits] : changes->items()) {
      if (!edits.is_array()) throw DecodeError("the edits of a document are not a list");
      std::vector<TextEdit> list;
      for (const Json& e : edits) from_json(e, list.emplace_back());
      out.Changes.push_back(DocumentEdit{uri, std::nullopt, std::move(list)});
    }
  }
}

}  // namespace zg::lsp
