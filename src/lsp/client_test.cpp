/*
 * Plays a language server by hand to check what a client writes and how it reads the replies, from
 * the handshake to broken streams. A blocking call runs on a second thread through Async, while
 * the test thread takes the request from the wire, answers it and then collects the result.
 * Callback forms return an id at once, and a Heard waits for their outcome. The tests start with a
 * client that is connected but not initialised, so those that send requests call Handshake first,
 * and those that need other timeouts call Connect again before it. Messages are taken in the order
 * they were sent.
 */
#include "lsp/client.hpp"

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "lsp/framing.hpp"
#include "lsp/test_support.hpp"
#include "lsp/uri.hpp"

namespace zg::lsp {
namespace {

using namespace std::chrono_literals;

// Shortens these two limits and leaves any others at their defaults. Tests in which the server
// stays silent use it to end soon.
Timeouts quick(std::chrono::milliseconds request, std::chrono::milliseconds initialize) {
  Timeouts t;
  t.Request = request;
  t.Initialize = initialize;
  return t;
}

// The client under test against a server the test plays by hand; the client's calls run on
// other threads.
class ClientTest : public ::testing::Test {
 protected:
  // Gives each test its own server and client. The handshake is left to the test, because several
  // look at the state before it.
  void SetUp() override { Connect(Timeouts{}); }

  void Connect(Timeouts timeouts) {
    // The old server is taken down before the new one is built, so the two do not run side by
    // side. A plain assignment would build the new one first.
    peer_.reset();
    peer_ = std::make_unique<testing::ScriptedServer>(timeouts);
    client_ = peer_->client;
  }

  std::string NextRaw() { return peer_->NextRaw(); }
  Json Next() { return peer_->Next(); }
  void Send(const Json& message) { peer_->Send(message); }
  void SendRaw(std::string_view bytes) { peer_->SendRaw(bytes); }
  void Reply(const Json& request, const Json& result) { peer_->Reply(request, result); }
  // Returns the request it has answered, so that a test can check its parameters afterwards.
  // Within the fixture this name hides the callback type, which is why the tests below write
  // lsp::Answer for that one.
  Json Answer(std::string_view method, const Json& result) { return peer_->Answer(method, result); }
  void Handshake() { peer_->Handshake(); }

  template <class F>
  auto Async(F f) {
    // The launch policy is needed: by default the library may put f off until get(), and a test
    // waiting in Next for the request would wait for a call that has not begun. The future also
    // joins the thread when it is destroyed.
    return std::async(std::launch::async, std::move(f));
  }

  std::unique_ptr<testing::ScriptedServer> peer_;
  std::shared_ptr<Client> client_;
  // A context without a deadline of its own, so the client's timeouts decide when a request ends.
  Context bg_ = Context::Background();
};

TEST_F(ClientTest, HandshakeSendsTheCapabilitiesInKeyOrder) {
  // Initialize does not return until the server has answered, so it has to run beside the test
  // thread.
  auto done = Async([&] { return client_->Initialize(bg_); });
  // Compared as text and not as Json, so the order of the keys counts as well. Inside params they
  // are alphabetical, from capabilities to rootUri; the envelope around them keeps its own order
  // of jsonrpc, id, method and params. A new capability has to be added here in its alphabetical
  // place.
  EXPECT_EQ(NextRaw(),
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{"textDocument":{)"
            R"("codeAction":{"codeActionLiteralSupport":{"codeActionKind":{"valueSet":["","quickfix","refactor",)"
            R"("refactor.extract","refactor.inline","refactor.rewrite","source","source.organizeImports",)"
            R"("source.fixAll"]}},"disabledSupport":true,"isPreferredSupport":true},)"
            R"("completion":{"completionItem":{"documentationFormat":["plaintext"],"snippetSupport":false}},)"
            R"("documentHighlight":{},"formatting":{},"hover":{"contentFormat":["plaintext","markdown"]},)"
            R"("implementation":{},"publishDiagnostics":{},"rangeFormatting":{},"references":{},)"
            R"("rename":{"prepareSupport":true},"signatureHelp":{"signatureInformation":{"activeParameterSupport":true,)"
            R"("documentationFormat":["plaintext"],"parameterInformation":{"labelOffsetSupport":true}}},)"
            R"("synchronization":{"didSave":true},"typeDefinition":{}},)"
            R"("workspace":{"applyEdit":true,"configuration":true,"executeCommand":{},)"
            R"("workspaceEdit":{"documentChanges":true,"resourceOperations":["create","rename","delete"]}}},)"
            R"("clientInfo":{"name":"Zarvo Golo"},"processId":null,)"
            R"("rootUri":")" + PathToURI("/project") + R"("}})");
  // Sending the request is not enough: readiness needs the server's reply.
  EXPECT_FALSE(client_->Ready());
  Send({{"jsonrpc", "2.0"}, {"id", 1}, {"result", {{"capabilities", Json::object()}}}});
  // Read before the result is collected: the client confirms the handshake to the server with this
  // notification, which has no id and gets no reply.
  EXPECT_EQ(NextRaw(), R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
  ASSERT_TRUE(done.get());
  EXPECT_TRUE(client_->Ready());
}

// A server's odd answer here must not spoil the handshake: an unknown number, a number written as
// a string, capabilities that are a list and a null result all come out as SyncNone. The object
// form counts only through its "change", so openClose alone gives SyncNone too.
TEST(Capabilities, SyncKindAsANumberOrInAnObject) {
  struct Case {
    std::string result;
    TextDocumentSyncKind sync;
  } cases[] = {
      {R"({"capabilities":{"textDocumentSync":2}})", SyncIncremental},
      {R"({"capabilities":{"textDocumentSync":{"openClose":true,"change":1}}})", SyncFull},
      {R"({"capabilities":{"textDocumentSync":{"openClose":true}}})", SyncNone},
      {R"({"capabilities":{"textDocumentSync":7}})", SyncNone},
      {R"({"capabilities":{"textDocumentSync":"2"}})", SyncNone},
      {R"({"capabilities":{}})", SyncNone},
      {R"({"capabilities":[1]})", SyncNone},
      {R"(null)", SyncNone},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeCapabilities(Json::parse(c.result)).Sync, c.sync) << c.result;
}

TEST_F(ClientTest, HandshakeKeepsTheServersCapabilities) {
  // Before the handshake the client has no capabilities to show, and the default is SyncNone.
  EXPECT_EQ(client_->Capabilities().Sync, SyncNone);
  peer_->Handshake({{"textDocumentSync", {{"change", 2}}}});
  EXPECT_EQ(client_->Capabilities().Sync, SyncIncremental);
}

TEST_F(ClientTest, HandshakeFailures) {
  // Both limits are short, but initialize has its own, and that is the one the first call runs
  // into.
  Connect(quick(100ms, 150ms));
  // Can run on the test thread, because it ends by its own deadline without needing a reply.
  auto slow = client_->Initialize(bg_);  // nobody answers
  ASSERT_FALSE(slow);
  // The wrapping adds the name of the step to the message and leaves the cause recognisable to Is.
  EXPECT_EQ(slow.error().Message(), "lsp: initialize: context deadline exceeded");
  EXPECT_TRUE(Is(slow.error(), ErrDeadlineExceeded));
  EXPECT_FALSE(client_->Ready());

  // A failed handshake can be tried again on the same connection.
  auto refused = Async([&] { return client_->Initialize(bg_); });
  // The server has not read the request that timed out, so it is still first in the stream. It
  // must be taken off before the second can be read and answered by its id.
  Json request = Next();  // the first, abandoned request
  request = Next();
  Send({{"jsonrpc", "2.0"}, {"id", request["id"]}, {"error", {{"code", -32002}, {"message", "not now"}}}});
  // The server's own refusal is passed on with its code and text, behind the same prefix as the
  // timeout.
  EXPECT_EQ(refused.get().error().Message(), "lsp: initialize: jsonrpc: peer error -32002: not now");
  EXPECT_FALSE(client_->Ready());
}

// Before the handshake, requests give ErrNotReady without sending anything; notifications go.
TEST_F(ClientTest, RequestsWaitForTheHandshake) {
  // No second thread is needed, since the refusal comes without a round trip.
  auto got = client_->Complete(bg_, "/project/a.golo", 0, 0, "");
  ASSERT_FALSE(got);
  EXPECT_TRUE(Is(got.error(), ErrNotReady));
  EXPECT_EQ(got.error().Message(), "lsp: the server is not ready yet");
  EXPECT_TRUE(Is(client_->DocumentSymbols(bg_, "/project/a.golo").error(), ErrNotReady));
  // Sent as a marker: as it is the first message the server sees, neither of the two requests
  // above can have left the client.
  ASSERT_TRUE(client_->DidClose("/project/a.golo"));
  EXPECT_EQ(Next()["method"], "textDocument/didClose");
}

TEST_F(ClientTest, DocumentVersionsFollowOpenChangeAndClose) {
  const std::string a = "/project/a.golo", b = "/project/b.golo";
  // The steps build on each other through the versions the client keeps for each path, so their
  // order is part of the test. Opening sets the version to 1 and each change adds 1. Closing
  // forgets it, which is why a change after that begins at 1 again, just like one to a file that
  // was not opened.
  struct Step {
    std::function<Result<void>()> send;
    std::string path;
    int version;  // 0: the message carries none
  } steps[] = {
      {[&] { return client_->DidOpen(a, "one"); }, a, 1},
      {[&] { return client_->DidChange(a, "two"); }, a, 2},
      {[&] { return client_->DidChange(a, "three"); }, a, 3},
      {[&] { return client_->DidOpen(a, "again"); }, a, 1},  // a second open starts over
      {[&] { return client_->DidChange(a, "four"); }, a, 2},
      {[&] { return client_->DidClose(a); }, a, 0},
      {[&] { return client_->DidChange(a, "after close"); }, a, 1},
      {[&] { return client_->DidChange(b, "never opened"); }, b, 1},
  };
  // Reads each message before the next step is sent, so a step is compared with its own
  // notification.
  for (const auto& s : steps) {
    ASSERT_TRUE(s.send());
    Json params = Next()["params"];
    EXPECT_EQ(params["textDocument"]["uri"], PathToURI(s.path));
    if (s.version != 0) {
      EXPECT_EQ(params["textDocument"]["version"], s.version) << params.dump();
    } else {
      // A close names the document only; a version in it would mean the message was built like a
      // change.
      EXPECT_FALSE(params["textDocument"].contains("version"));
    }
  }
}

TEST_F(ClientTest, NotificationBodies) {
  // The blank in the name makes sure that the path goes through the conversion to a URI and is not
  // just given a prefix.
  const std::string path = "/project/a b.golo";
  const std::string uri = PathToURI(path);
  ASSERT_TRUE(client_->DidOpen(path, "text\n"));
  EXPECT_EQ(Next()["params"], Json({{"textDocument", {{"uri", uri}, {"languageId", "go"}, {"version", 1}, {"text", "text\n"}}}}));
  ASSERT_TRUE(client_->DidChange(path, "whole"));
  // The text form of a change sends the whole document and no range, which tells the server to
  // replace all of it.
  EXPECT_EQ(Next()["params"], Json({{"textDocument", {{"uri", uri}, {"version", 2}}},
                                    {"contentChanges", Json::array({{{"text", "whole"}}})}}));
  std::vector<ContentChange> changes = {{{{0, 1}, {0, 3}}, "é"}, {{{1, 0}, {1, 0}}, "new\nline"}};
  ASSERT_TRUE(client_->DidChange(path, changes));
  EXPECT_EQ(Next()["params"], Json({{"textDocument", {{"uri", uri}, {"version", 3}}},
                                    {"contentChanges", Json::array({
                                         {{"range", {{"start", {{"line", 0}, {"character", 1}}}, {"end", {{"line", 0}, {"character", 3}}}}}, {"text", "é"}},
                                         {{"range", {{"start", {{"line", 1}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 0}}}}}, {"text", "new\nline"}},
                                     })}}));
  // Saving carries no version, and an empty text leaves the key out altogether, as the call after
  // this one shows.
  ASSERT_TRUE(client_->DidSave(path, "saved"));
  EXPECT_EQ(Next()["params"], Json({{"textDocument", {{"uri", uri}}}, {"text", "saved"}}));
  ASSERT_TRUE(client_->DidSave(path, ""));
  EXPECT_EQ(Next()["params"], Json({{"textDocument", {{"uri", uri}}}}));
  ASSERT_TRUE(client_->FileCreated(path));
  Json created = Next();
  EXPECT_EQ(created["method"], "workspace/didChangeWatchedFiles");
  EXPECT_EQ(created["params"], Json({{"changes", Json::array({{{"uri", uri}, {"type", 1}}})}}));
}

TEST_F(ClientTest, CompletionResultsInEveryForm) {
  Handshake();
  // An empty error means success. Null, an empty list and null items all give no completions, and
  // both the bare list and the object with items are accepted. A field of the wrong type fails the
  // whole answer, even isIncomplete beside an empty list.
  struct Case {
    std::string result;
    std::vector<std::string> labels;
    std::string error;
  } cases[] = {
      {"null", {}, ""},
      {"[]", {}, ""},
      {R"({"isIncomplete":true,"items":[{"label":"println","kind":3},{"label":"print"}]})", {"println", "print"}, ""},
      {R"j([{"label":"Process","insertText":"Process(${1:x})","documentation":{"kind":"markdown","value":"?"}}])j",
       {"Process"}, ""},
      {R"({"items":null})", {}, ""},
      {"5", {}, "lsp: unreadable completion result: the result is neither a list nor an object"},
      {R"([{"label":7}])", {}, "lsp: unreadable completion result: \"label\" is not a string"},
      {R"({"isIncomplete":"yes","items":[]})", {}, "lsp: unreadable completion result: \"isIncomplete\" is not a boolean"},
  };
  for (const auto& c : cases) {
    // The cursor sits after an emoji, which counts two UTF-16 units.
    auto got = Async([&] { return client_->Complete(bg_, "/project/a.golo", 4, 2, "\xf0\x9f\x98\x80pri"); });
    // Waits for the request of the other thread, so the reply cannot come too early.
    Json request = Answer("textDocument/completion", Json::parse(c.result));
    // Column 2 lies behind the emoji and the "p": two units for the one and one for the other make
    // character 3.
    EXPECT_EQ(request["params"], Json({{"textDocument", {{"uri", PathToURI("/project/a.golo")}}},
                                      {"position", {{"line", 4}, {"character", 3}}}}));
    auto items = got.get();
    if (!c.error.empty()) {
      ASSERT_FALSE(items) << c.result;
      EXPECT_EQ(items.error().Message(), c.error);
      // A failed result has no items, so the comparison of labels below must be skipped.
      continue;
    }
    ASSERT_TRUE(items) << c.result << ": " << items.error().Message();
    std::vector<std::string> labels;
    for (const auto& item : *items) labels.push_back(item.Label);
    EXPECT_EQ(labels, c.labels) << c.result;
  }
}

TEST_F(ClientTest, HoverGivesTheMarkupValue) {
  Handshake();
  // Just the text of the markup is returned; its kind and the range are not. Null means there is
  // nothing to show and gives an empty text with no error, while contents of another shape are an
  // error.
  struct Case {
    std::string result, text, error;
  } cases[] = {
      {R"j({"contents":{"kind":"markdown","value":"func Println()"},"range":{"start":{"line":1},"end":{"line":1}}})j",
       "func Println()", ""},
      {"null", "", ""},
      {R"({"contents":"a bare string"})", "", "jsonrpc: unreadable result: \"contents\" is not an object"},
  };
  for (const auto& c : cases) {
    auto got = Async([&] { return client_->Hover(bg_, "/project/a.golo", 0, 1, "x"); });
    Answer("textDocument/hover", Json::parse(c.result));
    auto text = got.get();
    if (c.error.empty()) {
      ASSERT_TRUE(text) << text.error().Message();
      EXPECT_EQ(*text, c.text);
    } else {
      ASSERT_FALSE(text);
      EXPECT_EQ(text.error().Message(), c.error);
    }
  }
}

TEST_F(ClientTest, LocationRequests) {
  Handshake();
  Json one = {{"uri", "file:///project/b.golo"}, {"range", {{"start", {{"line", 3}, {"character", 4}}}, {"end", {{"line", 3}, {"character", 9}}}}}};
  Location want{"file:///project/b.golo", {{3, 4}, {3, 9}}};
  using Ask = std::function<Result<std::vector<Location>>()>;
  const std::string path = "/project/a.golo";
  // The four requests share their position and their result type, so each row tries another form
  // of reply: a single location, a list, null and an empty list.
  struct Case {
    std::string method;
    Ask ask;
    Json result;
    std::size_t count;
  } cases[] = {
      {"textDocument/definition", [&] { return client_->Definition(bg_, path, 1, 2, "abc"); }, one, 1},
      {"textDocument/typeDefinition", [&] { return client_->TypeDefinition(bg_, path, 1, 2, "abc"); }, Json::array({one, one}), 2},
      {"textDocument/implementation", [&] { return client_->Implementation(bg_, path, 1, 2, "abc"); }, nullptr, 0},
      {"textDocument/references", [&] { return client_->References(bg_, path, 1, 2, "abc", true); }, Json::array(), 0},
  };
  for (const auto& c : cases) {
    auto got = Async(c.ask);
    Json request = Answer(c.method, c.result);
    EXPECT_EQ(request["params"]["position"], Json({{"line", 1}, {"character", 2}}));
    // The context belongs to references alone; the other three must not send it.
    EXPECT_EQ(request["params"].contains("context"), c.method == "textDocument/references");
    auto locations = got.get();
    ASSERT_TRUE(locations) << c.method;
    ASSERT_EQ(locations->size(), c.count) << c.method;
    for (const auto& l : *locations) EXPECT_EQ(l, want);
  }
  auto got = Async([&] { return client_->References(bg_, path, 0, 0, "", false); });
  // The reply is a string, where a location or a list is expected. The message speaks of a
  // definition result although references were asked for, as it does not depend on which of these
  // requests was made.
  Json request = Answer("textDocument/references", "nonsense");
  EXPECT_EQ(request["params"]["context"], Json({{"includeDeclaration", false}}));
  EXPECT_EQ(got.get().error().Message(), "lsp: unreadable definition result: the location is not an object");
}

// The JSON of a range within one line: range(3, 1, 2) goes from 3:1 to 3:2.
Json range(int line, int from, int to) {
  return {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}};
}

TEST_F(ClientTest, DocumentSymbolsNestedAndFlat) {
  Handshake();
  const std::string path = "/project/a.golo";
  const std::string uri = PathToURI(path);
  // Three levels deep, with a sibling after the deepest symbol, so that both going down and coming
  // back up are covered.
  Json nested = Json::array({
      {{"name", "Shape"}, {"kind", 23}, {"range", range(0, 0, 40)}, {"selectionRange", range(0, 5, 10)},
       {"children", Json::array({
            {{"name", "Area"}, {"kind", 6}, {"range", range(2, 0, 20)}, {"selectionRange", range(0, 0, 0)},
             {"children", Json::array({{{"name", "r"}, {"kind", 13}, {"range", range(3, 1, 2)}, {"selectionRange", range(3, 1, 2)}}})}},
            {{"name", "Name"}, {"kind", 8}, {"range", range(5, 0, 9)}, {"selectionRange", range(5, 1, 5)}},
        })}},
      {{"name", "main"}, {"kind", 12}, {"range", range(9, 0, 30)}, {"selectionRange", range(9, 5, 9)}},
  });
  auto got = Async([&] { return client_->DocumentSymbols(bg_, path); });
  Json request = Answer("textDocument/documentSymbol", nested);
  EXPECT_EQ(request["params"], Json({{"textDocument", {{"uri", uri}}}}));
  auto symbols = got.get();
  ASSERT_TRUE(symbols) << symbols.error().Message();
  // The tree comes out as a list with each parent before its children: Shape, Area, r, Name, main.
  // A child takes its parent's name as container and a depth one greater. The place is the
  // selection, 0:5 to 0:10 for Shape, and not the full range up to 40; the URI is that of the
  // document asked for.
  std::vector<Symbol> want = {
      {"Shape", SymbolStruct, "", 0, {uri, {{0, 5}, {0, 10}}}},
      {"Area", SymbolMethod, "Shape", 1, {uri, {{2, 0}, {2, 20}}}},  // zero selection: the full range
      {"r", SymbolVariable, "Area", 2, {uri, {{3, 1}, {3, 2}}}},
      {"Name", SymbolField, "Shape", 1, {uri, {{5, 1}, {5, 5}}}},
      {"main", SymbolFunction, "", 0, {uri, {{9, 5}, {9, 9}}}},
  };
  EXPECT_EQ(*symbols, want);

  // The flat form brings its own location and container. The URI is therefore the one in the
  // reply, here another file than the one asked about, and the depth is 0.
  Json flat = Json::array({{{"name", "Println"}, {"kind", 12}, {"containerName", "fmt"},
                            {"location", {{"uri", "file:///lib/fmt.golo"}, {"range", range(7, 5, 12)}}}}});
  got = Async([&] { return client_->DocumentSymbols(bg_, path); });
  Answer("textDocument/documentSymbol", flat);
  symbols = got.get();
  ASSERT_TRUE(symbols);
  EXPECT_EQ(*symbols, (std::vector<Symbol>{{"Println", SymbolFunction, "fmt", 0, {"file:///lib/fmt.golo", {{7, 5}, {7, 12}}}}}));

  // An object in place of a list, a list of numbers and children that are no list. Only the start
  // of the message is compared, so the wording of the detail may change.
  for (std::string bad : {R"({"name":"x"})", R"([1,2])", R"([{"name":"x","selectionRange":{},"children":7}])"}) {
    got = Async([&] { return client_->DocumentSymbols(bg_, path); });
    Answer("textDocument/documentSymbol", Json::parse(bad));
    auto failed = got.get();
    ASSERT_FALSE(failed) << bad;
    EXPECT_TRUE(failed.error().Message().starts_with("lsp: unreadable document symbols: ")) << failed.error().Message();
  }
}

TEST_F(ClientTest, WorkspaceSymbolsAreFlat) {
  Handshake();
  auto got = Async([&] { return client_->WorkspaceSymbols(bg_, "Pri"); });
  Json request = Answer("workspace/symbol",
                        Json::array({{{"name", "Print"}, {"kind", 12}, {"location", {{"uri", "file:///p/a.golo"}, {"range", range(1, 2, 3)}}}}}));
  // The query is sent as typed, and the whole workspace is meant, so there is no document in the
  // parameters.
  EXPECT_EQ(request["params"], Json({{"query", "Pri"}}));
  auto symbols = got.get();
  ASSERT_TRUE(symbols);
  // A symbol without a containerName gets an empty one.
  EXPECT_EQ(*symbols, (std::vector<Symbol>{{"Print", SymbolFunction, "", 0, {"file:///p/a.golo", {{1, 2}, {1, 3}}}}}));

  got = Async([&] { return client_->WorkspaceSymbols(bg_, "x"); });
  Answer("workspace/symbol", {{"name", "not a list"}});
  EXPECT_EQ(got.get().error().Message(), "lsp: unreadable workspace symbols: the result is not a list");
}

// What a callback heard, handed over to the test thread.
template <class T>
struct Heard {
  // The promise carries the outcome from the thread that runs the callback to the one that waits
  // in Get, and it can be set just once.
  std::promise<Result<T>> promise;
  std::future<Result<T>> future = promise.get_future();
  lsp::Answer<T> Callback() {
    // Captures this, so a Heard must stay where it is until its request has ended, by an answer, a
    // cancellation or a deadline.
    return [this](Result<T> outcome) { promise.set_value(std::move(outcome)); };
  }
  Result<T> Get() {
    // The limit is well above the timeouts the tests set, so "no answer" points to a callback that
    // was forgotten and not to a slow one.
    if (future.wait_for(10s) != std::future_status::ready) return Fail(Error("no answer"));
    return future.get();
  }
};

// Each request's callback form sends what the blocking form sends and hears the answer
// decoded the same way, errors included.
TEST_F(ClientTest, CallbackFormsSendAndDecodeLikeTheBlockingOnes) {
  const std::string path = "/project/a.golo", uri = PathToURI(path);
  // This callback is handed over and not called: the refusal is reported by the return value.
  Heard<std::vector<CompletionItem>> early;
  auto refused = client_->Complete(path, 0, 0, "", early.Callback());
  EXPECT_TRUE(Is(refused.error(), ErrNotReady));  // before the handshake nothing is sent
  Handshake();

  Json location = {{"uri", "file:///project/b.golo"}, {"range", range(3, 4, 9)}};
  // Turns any outcome into one line of text, so that results of different types can be compared in
  // the same way. if constexpr is needed because each branch uses members that the other element
  // types do not have, and a plain if would have to compile for all of them.
  auto summary = [](const auto& outcome) -> std::string {
    if (!outcome) return "error: " + outcome.error().Message();
    using T = std::decay_t<decltype(*outcome)>;
    if constexpr (std::is_same_v<T, std::string>) {
      return *outcome;
    } else {
      std::string names;
      for (const auto& e : *outcome) {
        if constexpr (std::is_same_v<typename T::value_type, Location>) {
          names += fmt::format("{}:{} ", e.URI, e.Range.Start.Line);
        } else if constexpr (std::is_same_v<typename T::value_type, CompletionItem>) {
          names += e.Label + " ";
        } else {
          names += fmt::format("{}@{} ", e.Name, e.Depth);
        }
      }
      return names;
    }
  };
  // Sends one request through its callback form and gives the request and the summary of what
  // the callback heard when the server answered with result.
  auto through = [&](auto ask, const Json& result, auto type) {
    Heard<decltype(type)> heard;
    auto id = ask(heard.Callback());
    EXPECT_TRUE(id) << (id ? "" : id.error().Message());
    Json request = Next();
    // Guards the dereference: after a failed request there is no id to compare. The id the caller
    // gets has to be the one on the wire, as Cancel refers to it.
    if (id) {
      EXPECT_EQ(request["id"], *id);
    }
    Reply(request, result);
    return std::pair{request, summary(heard.Get())};
  };
  using Items = std::vector<CompletionItem>;
  using Places = std::vector<Location>;
  using Symbols = std::vector<Symbol>;
  // The same line and column as in the blocking test, so the emoji is counted in the same way
  // here: character 3.
  auto [completion, items] = through([&](auto cb) { return client_->Complete(path, 4, 2, "\xf0\x9f\x98\x80pri", cb); },
                                     Json{{"items", {{{"label", "print"}}, {{"label", "println"}}}}}, Items{});
  EXPECT_EQ(completion["method"], "textDocument/completion");
  EXPECT_EQ(completion["params"]["position"], Json({{"line", 4}, {"character", 3}}));
  EXPECT_EQ(items, "print println ");
  // A reply that cannot be decoded reaches the callback as an error, with the wording the blocking
  // form gives.
  EXPECT_EQ(through([&](auto cb) { return client_->Complete(path, 0, 0, "", cb); }, 5, Items{}).second,
            "error: lsp: unreadable completion result: the result is neither a list nor an object");

  auto [hover, text] = through([&](auto cb) { return client_->Hover(path, 1, 1, "x", cb); },
                               Json{{"contents", {{"kind", "plaintext"}, {"value", "func X()"}}}}, std::string{});
  EXPECT_EQ(hover["method"], "textDocument/hover");
  EXPECT_EQ(text, "func X()");
  EXPECT_EQ(through([&](auto cb) { return client_->Hover(path, 1, 1, "x", cb); }, nullptr, std::string{}).second, "");
  EXPECT_EQ(through([&](auto cb) { return client_->Hover(path, 1, 1, "x", cb); }, Json{{"contents", 1}}, std::string{}).second,
            "error: jsonrpc: unreadable result: \"contents\" is not an object");

  // std::function lets lambdas of different types share one table, and its parameter fixes the
  // type that auto cb stands for.
  struct Where {
    std::string method;
    std::function<Result<RequestID>(lsp::Answer<Places>)> ask;
  } wheres[] = {
      {"textDocument/definition", [&](auto cb) { return client_->Definition(path, 1, 2, "abc", cb); }},
      {"textDocument/typeDefinition", [&](auto cb) { return client_->TypeDefinition(path, 1, 2, "abc", cb); }},
      {"textDocument/implementation", [&](auto cb) { return client_->Implementation(path, 1, 2, "abc", cb); }},
      {"textDocument/references", [&](auto cb) { return client_->References(path, 1, 2, "abc", false, cb); }},
  };
  // All four get the same single location, which each must accept without a list around it.
  for (const auto& w : wheres) {
    auto [request, places] = through(w.ask, location, Places{});
    EXPECT_EQ(request["method"], w.method);
    EXPECT_EQ(request["params"]["position"], Json({{"line", 1}, {"character", 2}}));
    EXPECT_EQ(places, "file:///project/b.golo:3 ") << w.method;
  }
  // Asks for the references once more to look at the context: the false given in the table must be
  // sent, not left out.
  EXPECT_EQ(through(wheres[3].ask, nullptr, Places{}).first["params"]["context"], Json({{"includeDeclaration", false}}));

  // The child has a selectionRange and no "range", which is enough for it to be accepted, at depth
  // 1.
  Json nested = Json::array({{{"name", "Shape"}, {"kind", 23}, {"range", range(0, 0, 9)}, {"selectionRange", range(0, 5, 9)},
                              {"children", Json::array({{{"name", "w"}, {"kind", 8}, {"selectionRange", range(1, 1, 2)}}})}}});
  auto [outline, names] = through([&](auto cb) { return client_->DocumentSymbols(path, cb); }, nested, Symbols{});
  EXPECT_EQ(outline["params"], Json({{"textDocument", {{"uri", uri}}}}));
  EXPECT_EQ(names, "Shape@0 w@1 ");
  auto [query, found] = through([&](auto cb) { return client_->WorkspaceSymbols("Sh", cb); },
                                Json::array({{{"name", "Shape"}, {"kind", 23}, {"location", location}}}), Symbols{});
  EXPECT_EQ(query["params"], Json({{"query", "Sh"}}));
  EXPECT_EQ(found, "Shape@0 ");
  EXPECT_EQ(through([&](auto cb) { return client_->WorkspaceSymbols("x", cb); }, Json{{"a", 1}}, Symbols{}).second,
            "error: lsp: unreadable workspace symbols: the result is not a list");
}

// Cancelling tells the server and ends the request at once; the deadline ends a request the
// server never answers. Either way the callback hears once, and the server's late answer is
// dropped.
TEST_F(ClientTest, CallbackRequestsEndByCancelOrDeadline) {
  // Only the request limit is short; the handshake keeps five seconds so that a slow machine does
  // not fail it.
  Connect(quick(200ms, 5s));
  Handshake();
  Heard<std::vector<CompletionItem>> cancelled;
  auto id = client_->Complete("/project/a.golo", 0, 0, "", cancelled.Callback());
  ASSERT_TRUE(id);
  // The request is read first, so the next message can only be the cancellation.
  Json request = Next();
  client_->Cancel(*id);
  // A notification without an id of its own; the request it ends is named in the parameters.
  EXPECT_EQ(Next(), Json({{"jsonrpc", "2.0"}, {"method", "$/cancelRequest"}, {"params", {{"id", *id}}}}));
  // Comes without a reply from the server, which has not answered yet at this point.
  EXPECT_TRUE(Is(cancelled.Get().error(), ErrCanceled));
  Reply(request, Json::array({{{"label", "late"}}}));  // dropped: the promise would throw if set twice
  client_->Cancel(*id);                                // no longer waiting: nothing is sent

  Heard<std::string> unanswered;
  // Taken before the request is sent, so the measured time cannot be shorter than the request's
  // own waiting. The check for at least 200 ms would catch a request that ended too early.
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(client_->Hover("/project/a.golo", 0, 0, "", unanswered.Callback()));
  Json hover = Next();
  EXPECT_TRUE(Is(unanswered.Get().error(), ErrDeadlineExceeded));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
  // The answer to a request that has already ended: it must neither reach the callback again nor
  // disturb the connection, which the last request puts to the test.
  Reply(hover, nullptr);
  // The next thing the server hears is this request: no second cancellation went out.
  Heard<std::string> after;
  ASSERT_TRUE(client_->Hover("/project/a.golo", 0, 0, "", after.Callback()));
  Answer("textDocument/hover", {{"contents", {{"kind", "plaintext"}, {"value", "still here"}}}});
  EXPECT_EQ(after.Get().value_or(""), "still here");
}

TEST_F(ClientTest, ServerNotifications) {
  // The receivers run on another thread than the test, so both vectors are touched only with this
  // lock held, and the condition variable wakes the test after each addition.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::pair<std::string, std::vector<Diagnostic>>> published;
  std::vector<std::string> logged;
  client_->SetOnDiagnostics([&](const std::string& path, const std::vector<Diagnostic>& d) {
    std::lock_guard lock(mu);
    published.emplace_back(path, d);
    cv.notify_all();
  });
  client_->SetOnLog([&](const std::string& message) {
    std::lock_guard lock(mu);
    logged.push_back(message);
    cv.notify_all();
  });
  auto note = [](std::string method, Json params) {
    return Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
  };
  Send(note("textDocument/publishDiagnostics", {{"uri", "file:///p/a%20b.golo"}, {"diagnostics", "oops"}}));  // dropped
  Send(note("window/logMessage", {{"type", 3}, {"message", ""}}));  // empty: not passed on
  // Sent after two messages that must not get through, so this one also shows that the client
  // reads on after a bad notification.
  Send(note("textDocument/publishDiagnostics",
            {{"uri", "file:///p/a%20b.golo"},
             {"diagnostics", Json::array({{{"range", range(4, 1, 3)}, {"severity", 1}, {"source", "golo"}, {"message", "undefined: x"}},
                                          {{"range", range(6, 0, 1)}, {"message", "no severity"}}})}}));
  // An empty list is passed on, unlike an empty log message: it tells the editor that the file has
  // no problems left.
  Send(note("textDocument/publishDiagnostics", {{"uri", "file:///p/c.golo"}, {"diagnostics", Json::array()}}));
  Send(note("window/showMessage", {{"type", 1}, {"message", "indexing done"}}));
  // A notification the client has no receiver for; it must not show up in either vector.
  Send(note("$/progress", {{"token", 1}}));
  std::unique_lock lock(mu);
  // Waits for the exact counts, so a message that should have been dropped but arrives earlier
  // makes the wait fail. The lock is held from here to the end, which covers the reads below.
  ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return published.size() == 2 && logged.size() == 1; }));
  // The URI is turned back into a path, with %20 as a blank.
  EXPECT_EQ(published[0].first, "/p/a b.golo");
  // What the server left out takes the empty value: no severity gives Severity{}, no source an
  // empty text.
  EXPECT_EQ(published[0].second,
            (std::vector<Diagnostic>{{{{4, 1}, {4, 3}}, SeverityError, "golo", "undefined: x"},
                                     {{{6, 0}, {6, 1}}, Severity{}, "", "no severity"}}));
  EXPECT_EQ(published[1].first, "/p/c.golo");
  EXPECT_TRUE(published[1].second.empty());
  // Messages to be shown and messages to be logged both go to the log receiver, so this list would
  // also reveal the empty one.
  EXPECT_EQ(logged, std::vector<std::string>{"indexing done"});
}

TEST_F(ClientTest, ServerRequestsAreAnswered) {
  // Configuration gets one empty object for each item asked for, so two items give two; an empty
  // list or unreadable parameters still get one. Registrations and progress tokens are
  // acknowledged with null. A method the client does not handle gets an error that names it, so
  // the server is not left waiting.
  struct Case {
    std::string request, reply;
  } cases[] = {
      {R"({"jsonrpc":"2.0","id":1,"method":"workspace/configuration","params":{"items":[{"section":"golo"},{}]}})",
       R"({"jsonrpc":"2.0","id":1,"result":[{},{}]})"},
      {R"({"jsonrpc":"2.0","id":2,"method":"workspace/configuration","params":{"items":[]}})",
       R"({"jsonrpc":"2.0","id":2,"result":[{}]})"},
      {R"({"jsonrpc":"2.0","id":3,"method":"workspace/configuration","params":"odd"})",
       R"({"jsonrpc":"2.0","id":3,"result":[{}]})"},
      {R"({"jsonrpc":"2.0","id":"r","method":"client/registerCapability","params":{"registrations":[]}})",
       R"({"jsonrpc":"2.0","id":"r","result":null})"},
      {R"({"jsonrpc":"2.0","id":5,"method":"client/unregisterCapability"})", R"({"jsonrpc":"2.0","id":5,"result":null})"},
      {R"({"jsonrpc":"2.0","id":6,"method":"window/workDoneProgress/create","params":{"token":"t"}})",
       R"({"jsonrpc":"2.0","id":6,"result":null})"},
      {R"({"jsonrpc":"2.0","id":7,"method":"workspace/applyEdit","params":{}})",  // nobody to apply it
       R"({"jsonrpc":"2.0","id":7,"result":{"applied":false,"failureReason":"the editor applies no edits"}})"},
      {R"({"jsonrpc":"2.0","id":8,"method":"window/showDocument","params":{}})",
       R"({"jsonrpc":"2.0","id":8,"error":{"code":-32601,"message":"window/showDocument"}})"},
  };
  // No handshake comes first: the client answers the server's requests before it is ready itself.
  // Comparing the raw text also checks that a numeric id stays a number and "r" a string.
  for (const auto& c : cases) {
    Send(Json::parse(c.request));
    EXPECT_EQ(NextRaw(), c.reply);
  }
}

// A request whose id nests a hundred thousand deep is refused, not echoed back (writing it
// out would recurse once per level), and the server is still heard.
TEST_F(ClientTest, ADeeplyNestedIdIsRefused) {
  Handshake();
  // One bracket closes each that was opened, so the message is valid JSON and is refused for its
  // depth, not for its syntax.
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The length counts the bytes of the body, as the protocol wants it. The frame is built by hand
  // so that the test need not hold a Json value nested this deep.
  auto frame = [](const std::string& body) { return fmt::format("Content-Length: {}\r\n\r\n{}", body.size(), body); };
  SendRaw(frame(R"({"jsonrpc":"2.0","id":)" + deep + R"(,"method":"workspace/configuration"})"));
  // The reply has a null id, since the real one is not repeated. The limit is 512 levels, far
  // below the depth sent here.
  EXPECT_EQ(NextRaw(), R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"jsonrpc: message nested deeper than 512 levels"}})");
  // An ordinary request proves that only the one message was refused and the connection has stayed
  // open.
  auto got = Async([&] { return client_->Hover(bg_, "/p/a.golo", 0, 0, ""); });
  Answer("textDocument/hover", {{"contents", {{"kind", "plaintext"}, {"value", "still here"}}}});
  EXPECT_EQ(got.get().value_or(""), "still here");
}

TEST_F(ClientTest, RequestsEndAtTheirDeadline) {
  Connect(quick(100ms, 5s));
  Handshake();
  auto started = std::chrono::steady_clock::now();
  // Runs on the test thread: with nobody to answer, the deadline has to bring it back.
  auto got = client_->Definition(bg_, "/project/a.golo", 0, 0, "");  // never answered
  ASSERT_FALSE(got);
  EXPECT_TRUE(Is(got.error(), ErrDeadlineExceeded));
  // Five seconds is the limit for initialize, so ending sooner shows that the request's own limit
  // was applied.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // The caller's own, shorter deadline wins.
  auto shorter = bg_.WithTimeout(10ms);
  EXPECT_TRUE(Is(client_->Hover(shorter, "/project/a.golo", 0, 0, "").error(), ErrDeadlineExceeded));
}

TEST_F(ClientTest, ShutdownThenExitThenClosed) {
  Handshake();
  auto done = Async([&] { return client_->Shutdown(bg_); });
  Json request = Answer("shutdown", nullptr);
  // Shutdown takes no parameters, and the key must be absent and not null.
  EXPECT_FALSE(request.contains("params"));
  // Sent only after the server has answered the shutdown, never along with it.
  EXPECT_EQ(NextRaw(), R"({"jsonrpc":"2.0","method":"exit"})");
  EXPECT_TRUE(done.get());
  // After "exit" the client closes its side, which the server sees as the end of the stream.
  EXPECT_EQ(NextRaw(), "<EOF>");
  EXPECT_TRUE(Is(client_->Complete(bg_, "/p/a.golo", 0, 0, "").error(), ErrClosed));
  EXPECT_TRUE(client_->Ready());  // readiness stays; the closed connection answers instead
}

TEST_F(ClientTest, RefusedShutdownSendsNoExit) {
  Handshake();
  auto done = Async([&] { return client_->Shutdown(bg_); });
  Json request = Next();
  // The server answers, but with an error, so the client must not go on to "exit".
  Send({{"jsonrpc", "2.0"}, {"id", request["id"]}, {"error", {{"code", -32603}, {"message", "busy"}}}});
  EXPECT_EQ(done.get().error().Message(), "jsonrpc: peer error -32603: busy");
  // The connection is closed all the same: a server that refuses to shut down does not keep the
  // client attached.
  EXPECT_EQ(NextRaw(), "<EOF>");  // closed without "exit"
}

// Whatever a broken server sends, a waiting request ends with ErrClosed and the reading loop
// says why.
TEST_F(ClientTest, HostileServersEndTheConnection) {
  // The broken streams fail at different stages: a header line without a colon, headers without a
  // length, a length one byte above 64 MiB that is refused with no body sent, a body of 11 bytes
  // where 100 were announced, and a complete frame that is not JSON. The last sends nothing and
  // just ends.
  struct Case {
    std::string bytes, error;  // error: "" for a quiet end
  } cases[] = {
      {"garbage\r\n\r\n", "lsp: reading the header: malformed MIME header line: garbage"},
      {"Content-Type: x\r\n\r\n{}", "lsp: the frame has no Content-Length header"},
      {"Content-Length: 67108865\r\n\r\n", "lsp: message too large: 67108865 bytes"},
      {"Content-Length: 100\r\n\r\n{\"jsonrpc\":", "lsp: reading a 100-byte body: unexpected EOF"},
      {"Content-Length: 5\r\n\r\nhello", "jsonrpc: unreadable message: "},
      {"", ""},  // the server dies mid-call
  };
  for (const auto& c : cases) {
    // A new connection for each case, because each of them ends the one it uses.
    Connect(Timeouts{});
    Handshake();
    auto got = Async([&] { return client_->Complete(bg_, "/p/a.golo", 0, 0, ""); });
    // Taking the request first makes sure that it is already waiting when the connection breaks.
    Next();
    SendRaw(c.bytes);
    // Needed by the case with the short body and by the empty one: without the end of the stream
    // the client would go on waiting for more bytes.
    peer_->HangUp();
    auto items = got.get();
    ASSERT_FALSE(items);
    // The caller hears the same error whatever went wrong; the details are in the result of the
    // reading loop, checked below.
    EXPECT_TRUE(Is(items.error(), ErrClosed)) << c.bytes << ": " << items.error().Message();
    // Gives the outcome of the reading loop once it has finished. An end between two messages
    // counts as success, anything else as a failure with its cause.
    auto ended = peer_->Join();
    if (c.error.empty()) {
      EXPECT_TRUE(ended);
    } else {
      ASSERT_FALSE(ended) << c.bytes;
      // Just the beginning is compared, since the text after "unreadable message" depends on the
      // parser.
      EXPECT_TRUE(ended.error().Message().starts_with(c.error)) << ended.error().Message();
    }
    // Requests made after the end are refused in the same way, so they do not wait for a deadline.
    EXPECT_TRUE(Is(client_->WorkspaceSymbols(bg_, "x").error(), ErrClosed));
  }
}

// A server that answers the wrong id, or with a string id, leaves the request waiting for its
// deadline; the connection goes on.
TEST_F(ClientTest, RepliesToOtherIdsAreIgnored) {
  Connect(quick(200ms, 5s));
  Handshake();
  auto got = Async([&] { return client_->Hover(bg_, "/p/a.golo", 0, 0, ""); });
  Json request = Next();
  Send({{"jsonrpc", "2.0"}, {"id", 999}, {"result", nullptr}});
  // The right number in the wrong type: if the request had the id 2, this reply has "2", and the
  // two must not be taken for equal.
  Send({{"jsonrpc", "2.0"}, {"id", std::to_string(request["id"].get<int>())}, {"result", nullptr}});
  // The deadline is proof that neither reply was accepted; a null result would have given an empty
  // text and success.
  EXPECT_TRUE(Is(got.get().error(), ErrDeadlineExceeded));
  // The stray replies have left nothing behind: the next request gets its own answer.
  got = Async([&] { return client_->Hover(bg_, "/p/a.golo", 0, 0, ""); });
  Answer("textDocument/hover", {{"contents", {{"kind", "plaintext"}, {"value", "still here"}}}});
  EXPECT_EQ(got.get().value_or(""), "still here");
}

}  // namespace
}  // namespace zg::lsp
