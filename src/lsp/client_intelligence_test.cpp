// The requests only some servers offer, against a server the test plays by hand: what each
// sends, every form of answer it decodes (refusals and empty answers among them), and the
// edits the server asks the editor to apply.
#include <future>

#include <gtest/gtest.h>

#include "lsp/client.hpp"
#include "lsp/test_support.hpp"
#include "lsp/uri.hpp"

namespace zg::lsp {
namespace {

using namespace std::chrono_literals;

// What a callback heard, handed over to the test thread.
template <class T>
struct Heard {
  std::promise<Result<T>> promise;
  // Must stay below promise: members are initialised in the order of their declaration, and this
  // one is taken from the promise.
  std::future<Result<T>> future = promise.get_future();
  // The callback points at this Heard, which therefore has to outlive the request. A second call
  // would make set_value throw, so an answer given twice does not go unnoticed.
  Answer<T> Callback() {
    return [this](Result<T> outcome) { promise.set_value(std::move(outcome)); };
  }
  Result<T> Get() {
    // A callback that is not called within ten seconds becomes a failed result, so the test fails
    // instead of hanging. Getting the value uses the future up, so Get works once per Heard.
    if (future.wait_for(10s) != std::future_status::ready) return Fail(Error("no answer"));
    return future.get();
  }
};

// A range within one line, as the server would write it: range(1, 5, 9) starts at 1:5 and ends at
// 1:9. rangeOf builds the decoded counterpart from the same arguments, so the two must change
// together.
Json range(int line, int from, int to) {
  return {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}};
}
Range rangeOf(int line, int from, int to) { return {{line, from}, {line, to}}; }

// Mixes the forms in which a provider can be announced: a plain true, an object with details and
// an empty object, which counts as offered too. The 7 among the code action kinds is no string and
// is expected to be skipped.
const Json everything = {
    {"renameProvider", {{"prepareProvider", true}}},
    {"documentFormattingProvider", true},
    {"documentRangeFormattingProvider", Json::object()},
    {"codeActionProvider", {{"codeActionKinds", {"quickfix", "refactor.extract", 7}}}},
    {"executeCommandProvider", {{"commands", {"golo.fix"}}}},
    {"signatureHelpProvider", {{"triggerCharacters", {"(", ","}}, {"retriggerCharacters", {")"}}}},
    {"documentHighlightProvider", true},
};

// Each test calls Connect first, since client_ is empty until then. Most then make their round
// trips with Through, which needs no second thread because the callback forms return before the
// answer is there.
class Intelligence : public ::testing::Test {
 protected:
  // A server with the capabilities, its handshake done.
  void Connect(const Json& capabilities = everything) {
    // The handshake has to finish first: it brings the capabilities that decide which requests go
    // out.
    server_ = std::make_unique<testing::ScriptedServer>();
    server_->Handshake(capabilities);
    client_ = server_->client;
  }
  // Sends one request through ask, answers it with the reply (a result, or an error object
  // when it has "code"), and gives the request and what the callback heard.
  template <class T, class Ask>
  std::pair<Json, Result<T>> Through(Ask ask, const Json& reply) {
    // Lives on this stack while the client's callback points at it, which is why Get waits for the
    // answer before the function returns.
    Heard<T> heard;
    auto id = ask(heard.Callback());
    EXPECT_TRUE(id) << (id ? "" : id.error().Message());
    // A refused request puts nothing on the wire, so waiting for it with Next would be in vain.
    if (!id) return {Json(), Fail(id.error())};
    Json request = server_->Next();
    // The test looks at the top level only: a list whose elements have a "code", such as
    // diagnostics, still goes out as a result. A result that is itself an object with "code"
    // cannot be sent this way.
    if (reply.is_object() && reply.contains("code")) {
      server_->Send({{"jsonrpc", "2.0"}, {"id", request["id"]}, {"error", reply}});
    } else {
      server_->Reply(request, reply);
    }
    return {request, heard.Get()};
  }

  const std::string path_ = "/project/a.golo";
  const std::string uri_ = PathToURI("/project/a.golo");
  std::unique_ptr<testing::ScriptedServer> server_;
  std::shared_ptr<Client> client_;
};

TEST_F(Intelligence, TheCapabilitiesSayWhatIsOffered) {
  Connect();
  ServerCapabilities c = client_->Capabilities();
  // One expectation covers all eight flags, so a failure here does not tell which one is missing.
  EXPECT_TRUE(c.Rename && c.PrepareRename && c.Formatting && c.RangeFormatting && c.CodeActions && c.ExecuteCommand &&
              c.SignatureHelp && c.DocumentHighlight);
  // The 7 in the announced list is dropped while the two strings around it keep their order.
  EXPECT_EQ(c.CodeActionKinds, (std::vector<std::string>{"quickfix", "refactor.extract"}));
  EXPECT_EQ(c.Commands, std::vector<std::string>{"golo.fix"});
  EXPECT_EQ(c.SignatureTriggers, (std::vector<std::string>{"(", ","}));
  EXPECT_EQ(c.SignatureRetriggers, std::vector<std::string>{")"});
  // A rename without preparation, providers said no to, and ones not named at all.
  c = DecodeCapabilities({{"capabilities", {{"renameProvider", true}, {"documentFormattingProvider", false}}}});
  EXPECT_TRUE(c.Rename);
  // Here false and absent come to the same: formatting was refused outright, the others were not
  // mentioned, and preparation needs more than a plain true for renaming.
  EXPECT_FALSE(c.PrepareRename || c.Formatting || c.CodeActions || c.SignatureHelp || c.DocumentHighlight);
}

// Nothing is sent for what the server does not offer; the caller hears so at once.
TEST_F(Intelligence, WhatIsNotOfferedIsNotAsked) {
  // The handshake is done, with empty capabilities, so the refusals below are about what is
  // offered and not about readiness.
  Connect(Json::object());
  // Generic, so that one lambda converts to the callback type of each request in the table. It
  // does nothing, as a refusal arrives through the return value.
  auto never = [](auto) {};
  struct Case {
    std::string method;
    std::function<Result<RequestID>()> ask;
  } cases[] = {
      {"textDocument/prepareRename", [&] { return client_->PrepareRename(path_, 0, 0, "", never); }},
      {"textDocument/rename", [&] { return client_->Rename(path_, 0, 0, "", "x", never); }},
      {"textDocument/formatting", [&] { return client_->Format(path_, {}, never); }},
      {"textDocument/rangeFormatting", [&] { return client_->FormatRange(path_, {}, {}, never); }},
      {"textDocument/codeAction", [&] { return client_->CodeActions(path_, {}, {}, never); }},
      {"workspace/executeCommand", [&] { return client_->ExecuteCommand({"Fix", "golo.fix", {}}, never); }},
      {"textDocument/signatureHelp", [&] { return client_->SignatureHelp(path_, 0, 0, "", never); }},
      {"textDocument/documentHighlight", [&] { return client_->DocumentHighlights(path_, 0, 0, "", never); }},
  };
  for (const auto& c : cases) {
    auto refused = c.ask();
    ASSERT_FALSE(refused) << c.method;
    // The message differs from method to method, but the identity underneath is the same, and that
    // is what callers can rely on.
    EXPECT_TRUE(Is(refused.error(), ErrNotOffered));
    EXPECT_EQ(refused.error().Message(), "lsp: the server does not offer " + c.method);
  }
  // A notification that needs no capability serves as a marker: had one of the eight requests gone
  // out, Next would return that request in its place.
  ASSERT_TRUE(client_->DidClose(path_));
  EXPECT_EQ(server_->Next()["method"], "textDocument/didClose");  // the first thing sent
}

TEST_F(Intelligence, PrepareRenameInEveryForm) {
  Connect();
  using Prepared = std::optional<PrepareRename>;
  // Replies with a "code" are sent as errors by Through, the others as results. The error texts
  // show the difference: a server's refusal keeps its own message, an answer that cannot be
  // decoded is called unreadable.
  struct Case {
    Json reply;
    std::string heard;  // "none", "range L:S-E placeholder", or the error
  } cases[] = {
      {range(1, 5, 9), "range 1:5-9 "},
      {{{"range", range(2, 0, 3)}, {"placeholder", "area"}}, "range 2:0-3 area"},
      {{{"defaultBehavior", true}}, "default"},
      {nullptr, "none"},
      {{{"code", -32803}, {"message", "cannot rename a keyword"}}, "jsonrpc: peer error -32803: cannot rename a keyword"},
      {{{"defaultBehavior", false}}, "lsp: unreadable rename preparation: the result is neither a range nor the default behaviour"},
  };
  for (const auto& c : cases) {
    // The line is plain ASCII, so rune column 6 is also character 6 in the request.
    auto [request, got] = Through<Prepared>([&](auto cb) { return client_->PrepareRename(path_, 1, 6, "func area()", cb); }, c.reply);
    EXPECT_EQ(request["method"], "textDocument/prepareRename");
    EXPECT_EQ(request["params"]["position"], Json({{"line", 1}, {"character", 6}}));
    std::string said;
    // The order matters: first failure, then the empty optional, then a missing Range. Each later
    // check dereferences what the earlier one has found to be there.
    if (!got) {
      said = got.error().Message();
    } else if (!*got) {
      said = "none";
    } else if (!(*got)->Range) {
      said = "default";
    } else {
      const Range& r = *(*got)->Range;
      // A bare range has no placeholder, which leaves a trailing blank: "range 1:5-9 " in the
      // table is no slip.
      said = fmt::format("range {}:{}-{} {}", r.Start.Line, r.Start.Character, r.End.Character, (*got)->Placeholder);
    }
    EXPECT_EQ(said, c.heard) << c.reply.dump();
  }
}

// A rename answers with edits of documents (by version or not) and with file operations, in
// either of the protocol's forms.
TEST_F(Intelligence, RenameDecodesWorkspaceEdits) {
  Connect();
  // The changes depend on their order: b.golo is renamed to c.golo before c.golo is edited, so the
  // decoder has to keep the sequence. One edit carries a version, another a null version, and the
  // last edit an annotation.
  Json versioned = {
      {"documentChanges",
       Json::array({
           {{"textDocument", {{"uri", uri_}, {"version", 4}}},
            {"edits", Json::array({{{"range", range(1, 5, 9)}, {"newText", "size"}}, {{"range", range(7, 2, 6)}, {"newText", "size"}}})}},
           {{"kind", "create"}, {"uri", "file:///project/new.golo"}, {"options", {{"ignoreIfExists", true}}}},
           {{"kind", "rename"}, {"oldUri", "file:///project/b.golo"}, {"newUri", "file:///project/c.golo"}, {"options", {{"overwrite", true}}}},
           {{"textDocument", {{"uri", "file:///project/c.golo"}, {"version", nullptr}}},
            {"edits", Json::array({{{"range", range(0, 0, 0)}, {"newText", "// moved\n"}, {"annotationId", "a"}}})}},
           {{"kind", "delete"}, {"uri", "file:///project/old"}, {"options", {{"recursive", true}, {"ignoreIfNotExists", true}}}},
       })},
      {"changes", {{"file:///ignored", Json::array()}}},  // documentChanges win
  };
  auto [request, edit] = Through<WorkspaceEdit>([&](auto cb) { return client_->Rename(path_, 1, 6, "func area()", "size", cb); }, versioned);
  EXPECT_EQ(request["method"], "textDocument/rename");
  EXPECT_EQ(request["params"]["newName"], "size");
  ASSERT_TRUE(edit) << edit.error().Message();
  // A null version becomes nullopt, an option that was not sent becomes false, and the annotation
  // leaves no trace. CreateFile ends in false, true because only ignoreIfExists was given;
  // RenameFile ends in true, false because only overwrite was.
  WorkspaceEdit want{{
      DocumentEdit{uri_, 4, {{rangeOf(1, 5, 9), "size"}, {rangeOf(7, 2, 6), "size"}}},
      CreateFile{"file:///project/new.golo", false, true},
      RenameFile{"file:///project/b.golo", "file:///project/c.golo", true, false},
      DocumentEdit{"file:///project/c.golo", std::nullopt, {{rangeOf(0, 0, 0), "// moved\n"}}},
      DeleteFile{"file:///project/old", true, true},
  }};
  EXPECT_EQ(*edit, want);

  // The older form, a map from URI to edits. It names b.golo first, yet a.golo is expected first,
  // as the documents come out in order of their URI; a document with an empty list of edits is
  // kept.
  Json plain = {{"changes", {{"file:///p/b.golo", Json::array({{{"range", range(0, 1, 2)}, {"newText", "x"}}})},
                             {"file:///p/a.golo", Json::array()}}}};
  auto [r2, byURI] = Through<WorkspaceEdit>([&](auto cb) { return client_->Rename(path_, 0, 0, "", "x", cb); }, plain);
  ASSERT_TRUE(byURI);
  EXPECT_EQ(*byURI, (WorkspaceEdit{{DocumentEdit{"file:///p/a.golo", std::nullopt, {}},
                                    DocumentEdit{"file:///p/b.golo", std::nullopt, {{rangeOf(0, 1, 2), "x"}}}}}));

  // Null and an empty object both mean that nothing changes and count as success. The other
  // replies must fail as a whole, with no partly decoded edit handed over.
  struct Case {
    Json reply;
    std::string error;  // empty: an empty edit
  } cases[] = {
      {nullptr, ""},
      {Json::object(), ""},
      {{{"code", -32600}, {"message", "no identifier here"}}, "jsonrpc: peer error -32600: no identifier here"},
      {{{"documentChanges", Json::array({{{"kind", "copy"}, {"uri", "x"}}})}}, "lsp: unreadable rename result: unknown kind of change \"copy\""},
      {{{"documentChanges", Json::array({{{"edits", Json::array()}}})}}, "lsp: unreadable rename result: a document edit names no document"},
      {{{"changes", {{"file:///a", "nope"}}}}, "lsp: unreadable rename result: the edits of a document are not a list"},
  };
  for (const auto& c : cases) {
    auto [r, got] = Through<WorkspaceEdit>([&](auto cb) { return client_->Rename(path_, 0, 0, "", "x", cb); }, c.reply);
    if (c.error.empty()) {
      ASSERT_TRUE(got) << c.reply.dump();
      EXPECT_TRUE(got->Changes.empty());
    } else {
      ASSERT_FALSE(got) << c.reply.dump();
      EXPECT_EQ(got.error().Message(), c.error);
    }
  }
}

TEST_F(Intelligence, FormattingAndHighlights) {
  Connect();
  using Edits = std::vector<TextEdit>;
  // Edits go through unchanged: the range 0:0-0:2 replaced by a tab arrives as one TextEdit with
  // the same numbers.
  Json edits = Json::array({{{"range", range(0, 0, 2)}, {"newText", "\t"}}});
  auto [whole, formatted] = Through<Edits>([&](auto cb) { return client_->Format(path_, {4, true}, cb); }, edits);
  EXPECT_EQ(whole["method"], "textDocument/formatting");
  EXPECT_EQ(whole["params"], Json({{"textDocument", {{"uri", uri_}}}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}}));
  // value_or turns a failed result into an empty list, which cannot equal the one expected edit,
  // so a failure still shows.
  EXPECT_EQ(formatted.value_or(Edits{}), (Edits{{rangeOf(0, 0, 2), "\t"}}));

  // Null from the server means nothing to format, and it has to arrive as a successful empty list.
  // The tab size of 8 and false for spaces differ from the call above, so options left over from
  // it would be seen.
  auto [part, none] = Through<Edits>([&](auto cb) { return client_->FormatRange(path_, rangeOf(3, 0, 9), {8, false}, cb); }, nullptr);
  EXPECT_EQ(part["method"], "textDocument/rangeFormatting");
  EXPECT_EQ(part["params"]["range"], range(3, 0, 9));
  EXPECT_EQ(part["params"]["options"], Json({{"tabSize", 8}, {"insertSpaces", false}}));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(Through<Edits>([&](auto cb) { return client_->Format(path_, {}, cb); }, {{"code", -32603}, {"message", "syntax error"}})
                .second.error().Message(),
            "jsonrpc: peer error -32603: syntax error");
  // This object has no "code", so Through sends it as a result, and the decoder refuses it because
  // it is not a list.
  EXPECT_EQ(Through<Edits>([&](auto cb) { return client_->Format(path_, {}, cb); }, {{"range", 1}}).second.error().Message(),
            "lsp: unreadable formatting result: the result is not a list");

  using Highlights = std::vector<DocumentHighlight>;
  // Kind 3 is decoded as a write; the entry without a kind and the one with the unknown 9 both
  // fall back to text instead of failing the list.
  Json found = Json::array({{{"range", range(1, 5, 9)}, {"kind", 3}}, {{"range", range(4, 2, 6)}}, {{"range", range(6, 0, 4)}, {"kind", 9}}});
  auto [asked, highlights] = Through<Highlights>([&](auto cb) { return client_->DocumentHighlights(path_, 4, 3, "  area()", cb); }, found);
  EXPECT_EQ(asked["method"], "textDocument/documentHighlight");
  EXPECT_EQ(highlights.value_or(Highlights{}),
            (Highlights{{rangeOf(1, 5, 9), HighlightWrite}, {rangeOf(4, 2, 6), HighlightText}, {rangeOf(6, 0, 4), HighlightText}}));
  EXPECT_TRUE(Through<Highlights>([&](auto cb) { return client_->DocumentHighlights(path_, 0, 0, "", cb); }, nullptr).second->empty());
}

// The diagnostics of the range go back as the server sent them; the answer mixes actions and
// bare commands; a command runs at the server with its arguments.
TEST_F(Intelligence, CodeActionsAndTheirCommands) {
  Connect();
  // Carries "code" and "data", which the client has to hold on to although it does not act on them
  // here: the request below must contain this object unaltered.
  Json published = {{"range", range(2, 0, 6)}, {"severity", 2}, {"source", "golo"}, {"message", "unused import"},
                    {"code", 1001}, {"data", {{"fix", "remove"}}}};
  Diagnostic diagnostic = published.get<Diagnostic>();
  using Actions = std::vector<CodeAction>;
  // Three shapes in one list. In the first, "command" is a string, which marks a bare command; in
  // the last it is an object inside an action. The second has an edit and no command.
  Json offered = Json::array({
      {{"title", "Organise imports"}, {"command", "golo.organise"}, {"arguments", {uri_}}},
      {{"title", "Remove import"}, {"kind", "quickfix"}, {"isPreferred", true}, {"diagnostics", {published}},
       {"edit", {{"changes", {{uri_, Json::array({{{"range", range(2, 0, 7)}, {"newText", ""}}})}}}}}},
      {{"title", "Extract"}, {"kind", "refactor.extract"}, {"disabled", {{"reason", "select an expression"}}},
       {"command", {{"title", "Extract"}, {"command", "golo.extract"}}}},
  });
  auto [request, actions] = Through<Actions>(
      [&](auto cb) { return client_->CodeActions(path_, rangeOf(2, 0, 6), {diagnostic}, cb); }, offered);
  EXPECT_EQ(request["method"], "textDocument/codeAction");
  // Compares the whole of the parameters, so a diagnostic that lost a field between decoding and
  // sending would fail here.
  EXPECT_EQ(request["params"], Json({{"textDocument", {{"uri", uri_}}}, {"range", range(2, 0, 6)}, {"context", {{"diagnostics", {published}}}}}));
  ASSERT_TRUE(actions) << actions.error().Message();
  ASSERT_EQ(actions->size(), 3u);
  const CodeAction& organise = (*actions)[0];
  EXPECT_EQ(organise.Title, "Organise imports");
  ASSERT_TRUE(organise.Command);
  // A bare command is wrapped in an action of the same title, so callers deal with one type
  // whichever form the server chose.
  EXPECT_EQ(*organise.Command, (Command{"Organise imports", "golo.organise", Json::array({uri_})}));
  EXPECT_FALSE(organise.Edit);
  const CodeAction& remove = (*actions)[1];
  EXPECT_TRUE(remove.IsPreferred);
  EXPECT_EQ(remove.Kind, "quickfix");
  // Equality with the diagnostic that was sent lets an editor match the action to the problem it
  // solves.
  EXPECT_EQ(remove.Diagnostics, std::vector<Diagnostic>{diagnostic});
  ASSERT_TRUE(remove.Edit);
  EXPECT_EQ(*remove.Edit, (WorkspaceEdit{{DocumentEdit{uri_, std::nullopt, {{rangeOf(2, 0, 7), ""}}}}}));
  EXPECT_FALSE(remove.Command);
  // The object with the reason is flattened to its text. A disabled action still keeps its
  // command, so whoever offers the actions has to look at Disabled before running one.
  EXPECT_EQ((*actions)[2].Disabled, "select an expression");
  EXPECT_EQ((*actions)[2].Command->Name, "golo.extract");

  EXPECT_TRUE(Through<Actions>([&](auto cb) { return client_->CodeActions(path_, {}, {}, cb); }, Json::array()).second->empty());
  EXPECT_TRUE(Through<Actions>([&](auto cb) { return client_->CodeActions(path_, {}, {}, cb); }, nullptr).second->empty());
  // A single action with a field of the wrong type makes the whole answer fail; it is not left out
  // of the list.
  EXPECT_EQ(Through<Actions>([&](auto cb) { return client_->CodeActions(path_, {}, {}, cb); },
                             Json::array({{{"title", "x"}, {"isPreferred", "yes"}}}))
                .second.error().Message(),
            "lsp: unreadable code actions: \"isPreferred\" is not a boolean");

  // Runs the command decoded above, so the arguments have made the trip from the server and back.
  // The title stays behind: the parameters hold just the command and its arguments.
  auto [run, answer] = Through<Json>([&](auto cb) { return client_->ExecuteCommand(*organise.Command, cb); }, {{"done", true}});
  EXPECT_EQ(run["method"], "workspace/executeCommand");
  EXPECT_EQ(run["params"], Json({{"command", "golo.organise"}, {"arguments", {uri_}}}));
  EXPECT_EQ(answer.value_or(Json()), Json({{"done", true}}));
  // The empty braces make the arguments a null Json, so the key must be absent from the request
  // and not be sent as null.
  auto [bare, refused] = Through<Json>([&](auto cb) { return client_->ExecuteCommand({"Fix", "golo.fix", {}}, cb); },
                                       {{"code", -32602}, {"message", "unknown command"}});
  EXPECT_FALSE(bare["params"].contains("arguments"));
  EXPECT_EQ(refused.error().Message(), "jsonrpc: peer error -32602: unknown command");
}

TEST_F(Intelligence, SignatureHelp) {
  Connect();
  // Parameters are labelled either by a text or by a pair of offsets into the signature's label: 5
  // to 10 in "area(w int, h int) int" cuts out "w int".
  Json help = {
      {"signatures",
       Json::array({
           {{"label", "area(w int, h int) int"},
            {"documentation", {{"kind", "markdown"}, {"value", "The **area**."}}},
            {"parameters", Json::array({{{"label", Json::array({5, 10})}}, {{"label", "h int"}, {"documentation", "height"}}})}},
           {{"label", "area(\xf0\x9f\x98\x80 shape)"}, {"parameters", Json::array({{{"label", Json::array({5, 13})}}})}, {"activeParameter", 0}},
       })},
      {"activeSignature", 1},
      {"activeParameter", 1},
  };
  auto [request, got] = Through<lsp::SignatureHelp>([&](auto cb) { return client_->SignatureHelp(path_, 3, 7, "  area(1, ", cb); }, help);
  EXPECT_EQ(request["method"], "textDocument/signatureHelp");
  EXPECT_EQ(request["params"]["position"], Json({{"line", 3}, {"character", 7}}));
  ASSERT_TRUE(got) << got.error().Message();
  // A label given as text has no offsets and gets -1 for both; a signature that names no active
  // parameter of its own gets -1 as well. In the second signature "area(" takes 5 units, the emoji
  // 2 and " shape" 6, which gives the end 13 although the text has fewer characters.
  lsp::SignatureHelp want{
      {{"area(w int, h int) int", "The **area**.", {{"w int", 5, 10, ""}, {"h int", -1, -1, "height"}}, -1},
       // The offsets count the emoji as two units.
       {"area(\xf0\x9f\x98\x80 shape)", "", {{"\xf0\x9f\x98\x80 shape", 5, 13, ""}}, 0}},
      1,
      1};
  EXPECT_EQ(*got, want);
  // No help at this place is not an error: null gives a record without signatures.
  auto [r, nothing] = Through<lsp::SignatureHelp>([&](auto cb) { return client_->SignatureHelp(path_, 0, 0, "", cb); }, nullptr);
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->Signatures.empty());
  auto [r2, bad] = Through<lsp::SignatureHelp>([&](auto cb) { return client_->SignatureHelp(path_, 0, 0, "", cb); },
                                               {{"signatures", Json::array({{{"label", "f(x)"}, {"parameters", Json::array({{{"label", 3}}})}}})}});
  EXPECT_EQ(bad.error().Message(), "lsp: unreadable signature help: a parameter's \"label\" is neither a text nor a range");
}

// The server's own request to apply an edit reaches the receiver on the reading thread, which
// may answer later from any thread; the server hears the answer once.
TEST_F(Intelligence, TheServerAsksToApplyAnEdit) {
  Connect();
  // Takes what the receiver was given from the reading thread to the test thread, the answer
  // function included, so that the receiver returns before anything is answered.
  std::promise<std::tuple<std::string, WorkspaceEdit, ApplyEditAnswer>> asked;
  client_->SetOnApplyEdit([&](const std::string& label, WorkspaceEdit edit, ApplyEditAnswer answer) {
    asked.set_value({label, std::move(edit), std::move(answer)});
  });
  server_->Send({{"jsonrpc", "2.0"}, {"id", "e1"}, {"method", "workspace/applyEdit"},
                 {"params", {{"label", "Rename"}, {"edit", {{"changes", {{uri_, Json::array({{{"range", range(0, 0, 1)}, {"newText", "y"}}})}}}}}}}});
  // Blocks until the request has gone through the reading thread and the receiver has been called.
  auto [label, edit, answer] = asked.get_future().get();
  EXPECT_EQ(label, "Rename");
  EXPECT_EQ(edit, (WorkspaceEdit{{DocumentEdit{uri_, std::nullopt, {{rangeOf(0, 0, 1), "y"}}}}}));
  // Joined at once, so this answer is certain to come before the one on the next line, and it
  // comes from a thread that is neither the reading thread nor the test's.
  std::jthread([answer = answer] { answer(false, "the document changed"); }).join();
  answer(true, "");  // a second answer is not sent
  // The refusal is the reply that counts, with its reason, and the id goes back as the string it
  // came as.
  EXPECT_EQ(server_->Next(), Json({{"jsonrpc", "2.0"}, {"id", "e1"}, {"result", {{"applied", false}, {"failureReason", "the document changed"}}}}));

  // An edit that does not decode is refused without troubling the receiver.
  server_->Send({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "workspace/applyEdit"}, {"params", {{"edit", {{"documentChanges", 5}}}}}});
  // The message is about documentChanges, although the label is missing too: a label may be left
  // out. Had the receiver been called, its promise would have been set a second time.
  EXPECT_EQ(server_->Next(), Json({{"jsonrpc", "2.0"}, {"id", 2}, {"error", {{"code", -32602}, {"message", "\"documentChanges\" is not a list"}}}}));
}

}  // namespace
}  // namespace zg::lsp
