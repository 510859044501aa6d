#include "lsp/client.hpp"

#include "lsp/answers.hpp"
#include "lsp/columns.hpp"
#include "lsp/framing.hpp"
#include "lsp/uri.hpp"

namespace zg::lsp {

const Error ErrNotReady = Error::Identity("lsp: the server is not ready yet");

namespace {

using answers::decodeList;
using answers::decodeWith;
using answers::list;

// Names a document without a version; DidOpen and DidChange build their own object because theirs
// carries one.
Json documentId(const std::string& path) { return {{"uri", PathToURI(path)}}; }

// The flat form: each entry names its container and carries its own location.
std::vector<Symbol> flatSymbols(const Json& j) {
  std::vector<Symbol> out;
  out.reserve(list(j).size());
  for (const Json& e : j) {
    decode::Object(e, "the symbol");
    // Depth is 0 throughout, because this form has no tree. A missing containerName leaves the
    // container empty.
    out.push_back(Symbol{decode::String(e, "name"), static_cast<SymbolKind>(decode::Int(e, "kind")),
                         decode::String(e, "containerName"), 0, decode::Value<Location>(e, "location")});
  }
  return out;
}

// The nested form, flattened depth first with each parent before its children. Every symbol
// lies in the requested document; a child's depth and container come from its place in the
// tree. An explicit stack keeps a deeply nested answer off the call stack.
std::vector<Symbol> nestedSymbols(const Json& j, const std::string& uri) {
  // node points into the answer, which outlives the walk. container is a copy, because the
  // parent's Symbol has moved into the output by the time the child is popped.
  struct Pending {
    const Json* node;
    int depth;
    std::string container;
  };
  std::vector<Symbol> out;
  std::vector<Pending> stack;
  // Pushed back to front, so that the first entry is on top and comes out first.
  for (auto it = list(j).rbegin(); it != j.rend(); ++it) stack.push_back({&*it, 0, {}});
  while (!stack.empty()) {
    // Moved out before the pop; a reference into the stack would dangle once children are pushed.
    Pending p = std::move(stack.back());
    stack.pop_back();
    const Json& node = decode::Object(*p.node, "the symbol");
    Symbol s;
    s.Name = decode::String(node, "name");
    s.Kind = static_cast<SymbolKind>(decode::Int(node, "kind"));
    s.Container = std::move(p.container);
    s.Depth = p.depth;
    s.Location.URI = uri;
    s.Location.Range = decode::Value<Range>(node, "selectionRange");
    if (s.Location.Range == Range{}) s.Location.Range = decode::Value<Range>(node, "range");
    if (const Json* children = decode::Member(node, "children")) {
      // Children go on top of the siblings still waiting, so a whole subtree is finished before
      // the next sibling: Shape, its child Area, Area's child r, then Shape's second child Name.
      for (auto it = list(*children).rbegin(); it != children->rend(); ++it) {
        stack.push_back({&*it, p.depth + 1, s.Name});
      }
    }
    // Must come after the loop above, which still copies s.Name into the children.
    out.push_back(std::move(s));
  }
  return out;
}

// The first entry decides, by having a selectionRange. Everything else, an empty list and wrong
// shapes included, goes to flatSymbols, whose checks then give the error: [1,2] fails there
// because 1 is not an object.
bool isNestedForm(const Json& j) {
  if (!j.is_array() || j.empty()) return false;
  for (const Json& e : j) {
    if (!e.is_object() && !e.is_null()) return false;
  }
  return j.front().is_object() && j.front().contains("selectionRange");
}

// The answers, from the raw result or the error that came instead; shared by both forms of
// each request.

Result<std::vector<CompletionItem>> completionItems(const Result<Json>& raw) {
  if (!raw) return Fail(raw.error());
  return decodeWith("completion result", [&] {
    if (raw->is_null()) return std::vector<CompletionItem>();
    if (raw->is_array()) return decodeList<CompletionItem>(*raw);
    if (!raw->is_object()) throw DecodeError("the result is neither a list nor an object");
    if (const Json* incomplete = decode::Member(*raw, "isIncomplete"); incomplete && !incomplete->is_boolean()) {
      throw DecodeError("\"isIncomplete\" is not a boolean");
    }
    return decode::List<CompletionItem>(*raw, "items");
  });
}

Result<std::string> hoverText(const Result<Json>& raw) {
  if (!raw) return Fail(raw.error());
  lsp::Hover hover;
  try {
    if (!raw->is_null()) raw->get_to(hover);
  } catch (const std::exception& e) {
    return Fail(jsonrpc::UnreadableResult(e.what()));
  }
  return hover.Contents.Value;
}

Result<std::vector<Location>> locations(const Result<Json>& raw) {
  if (!raw) return Fail(raw.error());
  return decodeWith("definition result", [&] {
    if (raw->is_null()) return std::vector<Location>();
    if (raw->is_array()) return decodeList<Location>(*raw);
    std::vector<Location> one(1);
    from_json(*raw, one[0]);
    return one;
  });
}

auto documentSymbols(std::string uri) {
  return [uri = std::move(uri)](const Result<Json>& raw) -> Result<std::vector<Symbol>> {
    if (!raw) return Fail(raw.error());
    return decodeWith("document symbols", [&] {
      if (raw->is_null()) return std::vector<Symbol>();
      return isNestedForm(*raw) ? nestedSymbols(*raw, uri) : flatSymbols(*raw);
    });
  };
}

Result<std::vector<Symbol>> workspaceSymbols(const Result<Json>& raw) {
  if (!raw) return Fail(raw.error());
  return decodeWith("workspace symbols", [&] {
    if (raw->is_null()) return std::vector<Symbol>();
    return flatSymbols(*raw);
  });
}

Json referenceParams(Json params, bool includeDeclaration) {
  params["context"] = {{"includeDeclaration", includeDeclaration}};
  return params;
}

}  // namespace

// Both handlers hold a plain this, so the client must stay at one address for as long as the
// connection reads.
Client::Client(std::shared_ptr<jsonrpc::Stream> stream, std::string root, std::string name, Timeouts timeouts)
    : root_(std::move(root)),
      name_(name.empty() ? "zarvo-editors" : std::move(name)),
      timeouts_(timeouts),
      conn_(std::move(stream), std::make_unique<Framing>(),
            [this](const std::string& method, const Json& params) { handleNotification(method, params); },
            [this](jsonrpc::Request request) { handleRequest(std::move(request)); }) {}

Result<void> Client::Run() { return conn_.Run(); }

// Once true it stays true, also after Shutdown; from then on the closed connection gives the
// error.
bool Client::Ready() const {
  std::lock_guard lock(mu_);
  return ready_;
}

ServerCapabilities Client::Capabilities() const {
  std::lock_guard lock(mu_);
  return capabilities_;
}

std::optional<int> Client::Version(const std::string& path) const {
  std::lock_guard lock(mu_);
  auto it = versions_.find(path);
  if (it == versions_.end()) return std::nullopt;
  return it->second;
}

// The reading thread may have copied the old callback just before the swap and still run it after
// this returns, so what that callback captured must live on for a while.
void Client::SetOnDiagnostics(DiagnosticsFunc f) {
  std::lock_guard lock(mu_);
  onDiagnostics_ = std::move(f);
}

void Client::SetOnLog(LogFunc f) {
  std::lock_guard lock(mu_);
  onLog_ = std::move(f);
}

Result<void> Client::Initialize(const Context& ctx) {
  Json params = {
      {"processId", nullptr},
      {"rootUri", PathToURI(root_)},
      {"capabilities",
       {{"textDocument",
         {{"synchronization", {{"didSave", true}}},
          {"completion", {{"completionItem", {{"snippetSupport", false}, {"documentationFormat", {"plaintext"}}}}}},
          {"hover", {{"contentFormat", {"plaintext", "markdown"}}}},
          {"references", Json::object()},
          {"implementation", Json::object()},
          {"typeDefinition", Json::object()},
          {"publishDiagnostics", Json::object()},
          {"rename", {{"prepareSupport", true}}},
          {"formatting", Json::object()},
          {"rangeFormatting", Json::object()},
          {"codeAction",
           {{"codeActionLiteralSupport",
             {{"codeActionKind",
               {{"valueSet", {"", "quickfix", "refactor", "refactor.extract", "refactor.inline", "refactor.rewrite",
                              "source", "source.organizeImports", "source.fixAll"}}}}}},
            {"isPreferredSupport", true},
            {"disabledSupport", true}}},
          {"signatureHelp",
           {{"signatureInformation",
             {{"documentationFormat", {"plaintext"}},
              {"parameterInformation", {{"labelOffsetSupport", true}}},
              {"activeParameterSupport", true}}}}},
          {"documentHighlight", Json::object()}}},
        {"workspace",
         {{"configuration", true},
          {"applyEdit", true},
          {"workspaceEdit", {{"documentChanges", true}, {"resourceOperations", {"create", "rename", "delete"}}}},
          {"executeCommand", Json::object()}}}}},
      {"clientInfo", {{"name", name_}}},
  };
  auto answered = conn_.Call(ctx.WithTimeout(timeouts_.Initialize), "initialize", params);
  if (!answered) return Fail(Wrapf(answered.error(), "lsp: initialize"));
  if (auto sent = conn_.Notify("initialized", Json::object()); !sent) {
    return Fail(Wrapf(sent.error(), "lsp: initialized"));
  }
  std::lock_guard lock(mu_);
  capabilities_ = DecodeCapabilities(*answered);
  ready_ = true;
  return {};
}

Result<void> Client::DidOpen(const std::string& path, const std::string& text) {
  {
    std::lock_guard lock(mu_);
    // Assigned rather than inserted: opening a file again restarts its count, in step with the
    // fixed version 1 in the message.
    versions_[path] = 1;
  }
  return conn_.Notify("textDocument/didOpen",
                      Json{{"textDocument", {{"uri", PathToURI(path)}, {"languageId", "go"}, {"version", 1}, {"text", text}}}});
}

Result<void> Client::didChange(const std::string& path, Json contentChanges) {
  int version;
  {
    std::lock_guard lock(mu_);
    version = ++versions_[path];
  }
  return conn_.Notify("textDocument/didChange",
                      Json{{"textDocument", {{"uri", PathToURI(path)}, {"version", version}}},
                           {"contentChanges", std::move(contentChanges)}});
}

Result<void> Client::DidChange(const std::string& path, const std::string& text) {
  return didChange(path, Json::array({{{"text", text}}}));
}

Result<void> Client::DidChange(const std::string& path, const std::vector<ContentChange>& changes) {
  Json list = Json::array();
  for (const auto& c : changes) list.push_back({{"range", ToJson(c.Range)}, {"text", c.Text}});
  return didChange(path, std::move(list));
}

Result<void> Client::DidSave(const std::string& path, const std::string& text) {
  Json params = {{"textDocument", documentId(path)}};
  // Empty text counts as none given, and the key is left out.
  if (!text.empty()) params["text"] = text;
  return conn_.Notify("textDocument/didSave", params);
}

Result<void> Client::DidClose(const std::string& path) {
  {
    std::lock_guard lock(mu_);
    // Forgets the count, so the map does not grow with every file ever edited.
    versions_.erase(path);
  }
  return conn_.Notify("textDocument/didClose", Json{{"textDocument", documentId(path)}});
}

Result<void> Client::FileCreated(const std::string& path) {
  // The qualifier is needed: inside the class the plain name means this method, not the constant.
  return conn_.Notify("workspace/didChangeWatchedFiles",
                      Json{{"changes", Json::array({{{"uri", PathToURI(path)}, {"type", lsp::FileCreated}}})}});
}

Result<Json> Client::request(const Context& ctx, std::string_view method, Json params) {
  // Checked before the call, so nothing is written to a server that has not finished the
  // handshake.
  if (!Ready()) return Fail(ErrNotReady);
  return conn_.Call(ctx.WithTimeout(timeouts_.Request), method, std::move(params));
}

// lineText must be the text of that same line, since the conversion counts its characters. With an
// emoji followed by "pri", rune column 2 becomes character 3, because the emoji takes two UTF-16
// units.
Json Client::positionParams(const std::string& path, int line, int runeColumn, std::string_view lineText) const {
  return {{"textDocument", documentId(path)},
          {"position", ToJson(Position{line, RuneToUTF16(lineText, runeColumn)})}};
}

void Client::Cancel(RequestID id) {
  if (conn_.Cancel(id)) (void)conn_.Notify("$/cancelRequest", Json{{"id", id}});
}

Result<std::vector<CompletionItem>> Client::Complete(const Context& ctx, const std::string& path, int line,
                                                     int runeColumn, std::string_view lineText) {
  return completionItems(request(ctx, "textDocument/completion", positionParams(path, line, runeColumn, lineText)));
}

Result<RequestID> Client::Complete(const std::string& path, int line, int runeColumn, std::string_view lineText,
                                   Answer<std::vector<CompletionItem>> onAnswer) {
  return ask("textDocument/completion", positionParams(path, line, runeColumn, lineText), completionItems,
             std::move(onAnswer));
}

Result<std::string> Client::Hover(const Context& ctx, const std::string& path, int line, int runeColumn,
                                  std::string_view lineText) {
  return hoverText(request(ctx, "textDocument/hover", positionParams(path, line, runeColumn, lineText)));
}

Result<RequestID> Client::Hover(const std::string& path, int line, int runeColumn, std::string_view lineText,
                                Answer<std::string> onAnswer) {
  return ask("textDocument/hover", positionParams(path, line, runeColumn, lineText), hoverText, std::move(onAnswer));
}

Result<std::vector<Location>> Client::Definition(const Context& ctx, const std::string& path, int line,
                                                 int runeColumn, std::string_view lineText) {
  return locations(request(ctx, "textDocument/definition", positionParams(path, line, runeColumn, lineText)));
}

Result<RequestID> Client::Definition(const std::string& path, int line, int runeColumn, std::string_view lineText,
                                     Answer<std::vector<Location>> onAnswer) {
  return ask("textDocument/definition", positionParams(path, line, runeColumn, lineText), locations, std::move(onAnswer));
}

Result<std::vector<Location>> Client::TypeDefinition(const Context& ctx, const std::string& path, int line,
                                                     int runeColumn, std::string_view lineText) {
  return locations(request(ctx, "textDocument/typeDefinition", positionParams(path, line, runeColumn, lineText)));
}

Result<RequestID> Client::TypeDefinition(const std::string& path, int line, int runeColumn, std::string_view lineText,
                                         Answer<std::vector<Location>> onAnswer) {
  return ask("textDocument/typeDefinition", positionParams(path, line, runeColumn, lineText), locations,
             std::move(onAnswer));
}

Result<std::vector<Location>> Client::Implementation(const Context& ctx, const std::string& path, int line,
                                                     int runeColumn, std::string_view lineText) {
  return locations(request(ctx, "textDocument/implementation", positionParams(path, line, runeColumn, lineText)));
}

Result<RequestID> Client::Implementation(const std::string& path, int line, int runeColumn, std::string_view lineText,
                                         Answer<std::vector<Location>> onAnswer) {
  return ask("textDocument/implementation", positionParams(path, line, runeColumn, lineText), locations,
             std::move(onAnswer));
}

Result<std::vector<Location>> Client::References(const Context& ctx, const std::string& path, int line,
                                                 int runeColumn, std::string_view lineText,
                                                 bool includeDeclaration) {
  return locations(request(ctx, "textDocument/references",
                           referenceParams(positionParams(path, line, runeColumn, lineText), includeDeclaration)));
}

Result<RequestID> Client::References(const std::string& path, int line, int runeColumn, std::string_view lineText,
                                     bool includeDeclaration, Answer<std::vector<Location>> onAnswer) {
  return ask("textDocument/references",
             referenceParams(positionParams(path, line, runeColumn, lineText), includeDeclaration), locations,
             std::move(onAnswer));
}

Result<std::vector<Symbol>> Client::DocumentSymbols(const Context& ctx, const std::string& path) {
  std::string uri = PathToURI(path);
  return documentSymbols(uri)(request(ctx, "textDocument/documentSymbol", Json{{"textDocument", {{"uri", uri}}}}));
}

Result<RequestID> Client::DocumentSymbols(const std::string& path, Answer<std::vector<Symbol>> onAnswer) {
  std::string uri = PathToURI(path);
  return ask("textDocument/documentSymbol", Json{{"textDocument", {{"uri", uri}}}}, documentSymbols(uri),
             std::move(onAnswer));
}

Result<std::vector<Symbol>> Client::WorkspaceSymbols(const Context& ctx, const std::string& query) {
  return workspaceSymbols(request(ctx, "workspace/symbol", Json{{"query", query}}));
}

Result<RequestID> Client::WorkspaceSymbols(const std::string& query, Answer<std::vector<Symbol>> onAnswer) {
  return ask("workspace/symbol", Json{{"query", query}}, workspaceSymbols, std::move(onAnswer));
}

Result<void> Client::Shutdown(const Context& ctx) {
  // Skips the readiness gate, so a client whose handshake failed can still be shut down. nullopt
  // leaves "params" out of the message altogether.
  auto answered = conn_.Call(ctx.WithTimeout(timeouts_.Request), "shutdown", std::nullopt);
  // A failure to send is ignored, since the connection is closed next in either case.
  if (answered) (void)conn_.Notify("exit", std::nullopt);
  auto closed = conn_.Close();
  if (!answered) return Fail(answered.error());
  return closed;
}

void Client::Close() { (void)conn_.Close(); }

// Runs on the reading thread, so a receiver that waits for an answer from this client would hold
// up the very loop that has to deliver it, until the deadline.
void Client::handleNotification(const std::string& method, const Json& params) {
  if (method == "textDocument/publishDiagnostics") {
    DiagnosticsFunc receiver;
    {
      std::lock_guard lock(mu_);
      // Copied under the lock and called without it, so a receiver may itself set callbacks.
      receiver = onDiagnostics_;
    }
    if (!receiver) return;
    std::string uri;
    std::vector<Diagnostic> diagnostics;
    try {
      decode::Object(params, "the parameters");
      uri = decode::String(params, "uri");
      // The whole list is decoded before the receiver is called, so it never sees a partial one.
      diagnostics = decode::List<Diagnostic>(params, "diagnostics");
    } catch (const std::exception&) {
      return;  // a message that does not decode is dropped
    }
    receiver(URIToPath(uri), diagnostics);
  } else if (method == "window/logMessage" || method == "window/showMessage") {
    // Logged and shown messages share one callback; their "type" is not passed on. Methods
    // matching neither branch are ignored.
    LogFunc receiver;
    {
      std::lock_guard lock(mu_);
      receiver = onLog_;
    }
    if (!receiver) return;
    std::string message;
    try {
      message = decode::String(decode::Object(params, "the parameters"), "message");
    } catch (const std::exception&) {
      return;
    }
    if (!message.empty()) receiver(message);
  }
}

void Client::handleRequest(jsonrpc::Request request) {
  const std::string& method = request.Method;
  if (method == "workspace/applyEdit") {
    applyEdit(std::move(request));
  } else if (method == "workspace/configuration") {
    // The editor has no settings to give: one empty object per item asked for.
    std::size_t items = 0;
    if (const Json* asked = decode::Member(request.Params, "items"); asked && asked->is_array()) {
      items = asked->size();
    }
    request.Reply(Json(std::vector<Json>(std::max<std::size_t>(items, 1), Json::object())));
  } else if (method == "client/registerCapability" || method == "client/unregisterCapability" ||
             method == "window/workDoneProgress/create") {
    request.Reply(Json(nullptr));
  } else {
    request.Reply(Fail(jsonrpc::ResponseError{CodeMethodNotFound, method, {}}.ToError()));
  }
}

}  // namespace zg::lsp
