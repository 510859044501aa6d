// The requests a server offers or not: renaming, formatting, code actions and their commands,
// signature help, highlights; and the edits the server asks the editor to apply.
#include "lsp/answers.hpp"
#include "lsp/client.hpp"
#include "lsp/uri.hpp"

namespace zg::lsp {

// The identity that notOffered wraps: callers test for it with Is, while the message also names
// the method.
const Error ErrNotOffered = Error::Identity("lsp: the server does not offer it");

namespace {

using answers::decodeWith;
using answers::listOf;

// Callers add their own keys, such as options or range, to the object this returns.
Json documentParams(const std::string& path) { return {{"textDocument", {{"uri", PathToURI(path)}}}}; }

Json formattingOptions(const FormattingOptions& o) {
  return {{"tabSize", o.TabSize}, {"insertSpaces", o.InsertSpaces}};
}

// A single record, or its empty value for a null answer.
template <class T>
auto recordOf(std::string_view what) {
  // The lambda keeps a view of what, not a copy, so the text must outlive the request; the callers
  // here pass string literals. A failed answer passes through as it is, so a server's error is not
  // reported as an unreadable result.
  return [what](const Result<Json>& raw) -> Result<T> {
    if (!raw) return Fail(raw.error());
    return decodeWith(what, [&] {
      T out{};
      // Null leaves T{} untouched: a rename then has no changes and signature help no signatures.
      if (!raw->is_null()) from_json(decode::Object(*raw, "the result"), out);
      return out;
    });
  };
}

// A range, a range with a placeholder, or the server's leave to work the name out; null when
// nothing can be renamed there.
Result<std::optional<PrepareRename>> prepared(const Result<Json>& raw) {
  if (!raw) return Fail(raw.error());
  return decodeWith("rename preparation", [&]() -> std::optional<PrepareRename> {
    // Nullopt means nothing can be renamed here; a PrepareRename without a Range means the server
    // works the name out itself.
    if (raw->is_null()) return std::nullopt;
    decode::Object(*raw, "the result");
    PrepareRename out;
    // A bare range has no wrapper, so its own start key gives it away; the whole object is then
    // read as the range and the placeholder stays empty.
    if (raw->contains("start")) {
      out.Range = raw->get<Range>();
    } else if (decode::Member(*raw, "range")) {
      out.Range = decode::Value<Range>(*raw, "range");
      out.Placeholder = decode::String(*raw, "placeholder");
    } else if (const Json* d = decode::Member(*raw, "defaultBehavior"); !d || !d->is_boolean() || !d->get<bool>()) {
      // Reached when defaultBehavior is missing, not a boolean or false; decodeWith turns the
      // exception into a failed result.
      throw DecodeError("the result is neither a range nor the default behaviour");
    }
    return out;
  });
}

}  // namespace

Error Client::notOffered(std::string_view method) {
  return Error(fmt::format("lsp: the server does not offer {}", method), ErrNotOffered);
}

Result<RequestID> Client::PrepareRename(const std::string& path, int line, int runeColumn, std::string_view lineText,
                                        Answer<std::optional<lsp::PrepareRename>> onAnswer) {
  return askIfOffered(&ServerCapabilities::PrepareRename, "textDocument/prepareRename",
                      positionParams(path, line, runeColumn, lineText), prepared, std::move(onAnswer));
}

Result<RequestID> Client::Rename(const std::string& path, int line, int runeColumn, std::string_view lineText,
                                 const std::string& newName, Answer<WorkspaceEdit> onAnswer) {
  Json params = positionParams(path, line, runeColumn, lineText);
  // The new name joins the document and position as given; a server that refuses it answers with
  // an error.
  params["newName"] = newName;
  return askIfOffered(&ServerCapabilities::Rename, "textDocument/rename", std::move(params),
                      recordOf<WorkspaceEdit>("rename result"), std::move(onAnswer));
}

Result<RequestID> Client::Format(const std::string& path, const FormattingOptions& options,
                                 Answer<std::vector<TextEdit>> onAnswer) {
  Json params = documentParams(path);
  params["options"] = formattingOptions(options);
  return askIfOffered(&ServerCapabilities::Formatting, "textDocument/formatting", std::move(params),
                      listOf<TextEdit>("formatting result"), std::move(onAnswer));
}

Result<RequestID> Client::FormatRange(const std::string& path, const Range& range, const FormattingOptions& options,
                                      Answer<std::vector<TextEdit>> onAnswer) {
  Json params = documentParams(path);
  params["range"] = ToJson(range);
  params["options"] = formattingOptions(options);
  return askIfOffered(&ServerCapabilities::RangeFormatting, "textDocument/rangeFormatting", std::move(params),
                      listOf<TextEdit>("formatting result"), std::move(onAnswer));
}

Result<RequestID> Client::CodeActions(const std::string& path, const Range& range,
                                      const std::vector<Diagnostic>& diagnostics,
                                      Answer<std::vector<CodeAction>> onAnswer) {
  // An explicit array, because a default Json is null: without diagnostics the server gets [] and
  // not null.
  Json given = Json::array();
  for (const auto& d : diagnostics) given.push_back(ToJson(d));
  Json params = documentParams(path);
  params["range"] = ToJson(range);
  params["context"] = {{"diagnostics", std::move(given)}};
  return askIfOffered(&ServerCapabilities::CodeActions, "textDocument/codeAction", std::move(params),
                      listOf<CodeAction>("code actions"), std::move(onAnswer));
}

Result<RequestID> Client::ExecuteCommand(const lsp::Command& command, Answer<Json> onAnswer) {
  Json params = {{"command", command.Name}};
  // Null stands for no arguments, and the key is then left out. The command's title is not sent.
  if (!command.Arguments.is_null()) params["arguments"] = command.Arguments;
  // A command's result has no fixed shape, so it reaches the caller undecoded.
  return askIfOffered(&ServerCapabilities::ExecuteCommand, "workspace/executeCommand", std::move(params),
                      [](const Result<Json>& raw) { return raw; }, std::move(onAnswer));
}

Result<RequestID> Client::SignatureHelp(const std::string& path, int line, int runeColumn, std::string_view lineText,
                                        Answer<lsp::SignatureHelp> onAnswer) {
  return askIfOffered(&ServerCapabilities::SignatureHelp, "textDocument/signatureHelp",
                      positionParams(path, line, runeColumn, lineText), recordOf<lsp::SignatureHelp>("signature help"),
                      std::move(onAnswer));
}

Result<RequestID> Client::DocumentHighlights(const std::string& path, int line, int runeColumn,
                                             std::string_view lineText, Answer<std::vector<DocumentHighlight>> onAnswer) {
  return askIfOffered(&ServerCapabilities::DocumentHighlight, "textDocument/documentHighlight",
                      positionParams(path, line, runeColumn, lineText), listOf<DocumentHighlight>("highlights"),
                      std::move(onAnswer));
}

void Client::SetOnApplyEdit(ApplyEditFunc f) {
  // applyEdit reads the receiver under the same lock, so it can be replaced while the connection
  // runs.
  std::lock_guard lock(mu_);
  onApplyEdit_ = std::move(f);
}

void Client::applyEdit(jsonrpc::Request request) {
  ApplyEditFunc receiver;
  {
    // Copied out so that the receiver runs without the lock: a slow one does not keep others from
    // mu_, and it may call SetOnApplyEdit itself.
    std::lock_guard lock(mu_);
    receiver = onApplyEdit_;
  }
  // Holds its own copy of the request, so the receiver may keep it and answer after this method
  // has returned. A reason is sent only with a refusal: with applied true it is dropped.
  auto answer = [request](bool applied, const std::string& reason) {
    Json result = {{"applied", applied}};
    if (!applied && !reason.empty()) result["failureReason"] = reason;
    request.Reply(result);
  };
  // Comes before decoding, so without a receiver even malformed parameters get applied false and
  // not an error.
  if (!receiver) return answer(false, "the editor applies no edits");
  std::string label;
  WorkspaceEdit edit;
  // Everything is decoded before the receiver is called, so it sees a whole edit or none; catching
  // std::exception covers the JSON library's exceptions too.
  try {
    decode::Object(request.Params, "the parameters");
    label = decode::String(request.Params, "label");
    edit = decode::Value<WorkspaceEdit>(request.Params, "edit");
  } catch (const std::exception& e) {
    request.Reply(Fail(jsonrpc::ResponseError{jsonrpc::CodeInvalidParams, e.what(), {}}.ToError()));
    return;
  }
  receiver(label, std::move(edit), answer);
}

}  // namespace zg::lsp
