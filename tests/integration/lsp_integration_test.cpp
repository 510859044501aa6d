// The language server client against a real server built on the reference protocol library
// (golo_lsp_server.js), found the way the editor finds it: a program called golo on PATH,
// started as "golo lsp".
#include <signal.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <map>
#include <mutex>

#include <gtest/gtest.h>

#include "lsp/columns.hpp"
#include "lsp/server.hpp"
#include "lsp/snippet.hpp"
#include "lsp/uri.hpp"
#include "platform/files.hpp"
#include "platform/test_support.hpp"
#include "golo_peer.hpp"

namespace zg::lsp {
namespace {

using namespace std::chrono_literals;

// What the server sent on its own, recorded from the reading thread.
struct Heard {
  // Guards the fields below: the client's callbacks write them while a test thread waits or reads,
  // so every access holds this lock.
  std::mutex mu;
  std::condition_variable cv;
  std::map<std::string, std::vector<Diagnostic>> diagnostics;
  // Counts publications for all files together and never goes back, so a test waits for the next
  // one by asking for a total one higher than before.
  int published = 0;
  std::vector<std::string> logs;

  // Waits until the condition holds, or returns false after 20 seconds. The condition runs with mu
  // held, so it may read the fields directly but must not lock mu again. The lock is released on
  // return, so callers take it anew before looking at the data.
  template <class Pred>
  bool waitFor(Pred pred) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, 20s, [&] { return pred(); });
  }
};

// A toy program in the server's outline language; the last line has an emoji (two UTF-16
// units) before "bad".
const std::string source =
    "type Shape\n"
    "  field width\n"
    "  field height\n"
    "func area\n"
    "  var result\n"
    "  println(width) \xf0\x9f\x98\x80 bad\n";
const std::string lastLine = "  println(width) \xf0\x9f\x98\x80 bad";

// Starts a fresh server for each test, with the source on disk but not yet opened; a test calls
// Open first when it needs the document known to the server.
class RealServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here returns before anything is made, and TearDown still runs, which is why it
    // checks server_ for null.
    if (auto missing = testing::GoloOnPath::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    peer_ = std::make_unique<testing::GoloOnPath>();
    dir_ = peer_->Dir();
    std::string golo = dir_ + "/bin/golo";
    file_ = dir_ + "/project/shapes.golo";
    ASSERT_TRUE(WriteFileAtomic(file_, source));

    auto found = FindServer(profile::Server{"golo", {"lsp"}, "install golo", {"/usr/local/bin"}});
    ASSERT_TRUE(found) << found.error().Message();
    // Proves that the peer's own script was found, not some other golo installed on the machine.
    // The plain string comparison relies on dir_ being canonical.
    ASSERT_EQ(*found, golo);
    auto server = StartServerCommand(Context::Background(), *found, {"lsp"}, dir_ + "/project", "Zarvo Golo");
    ASSERT_TRUE(server) << server.error().Message();
    server_ = std::move(*server);
    client_ = server_->Client();
    // Both callbacks are set before any document is opened, so the reports that opening brings
    // cannot be missed. Each one changes the record under the lock, then wakes waitFor to test its
    // condition again.
    client_->SetOnDiagnostics([this](const std::string& path, const std::vector<Diagnostic>& d) {
      std::lock_guard lock(heard_.mu);
      // Replaces the file's earlier list instead of adding to it, so an empty publication clears
      // the file.
      heard_.diagnostics[path] = d;
      ++heard_.published;
      heard_.cv.notify_all();
    });
    client_->SetOnLog([this](const std::string& message) {
      std::lock_guard lock(heard_.mu);
      heard_.logs.push_back(message);
      heard_.cv.notify_all();
    });
  }

  void TearDown() override {
    // Stops the server while heard_, which the callbacks write to, still exists; members are
    // destroyed only after TearDown.
    if (server_) (void)server_->Stop(Context::Background());
  }

  // Opens the file and waits for the diagnostics of version 1.
  void Open() {
    ASSERT_TRUE(client_->DidOpen(file_, source));
    ASSERT_TRUE(heard_.waitFor([&] { return heard_.published >= 1; }));
  }

  // Declared first and so destroyed last: the temporary directory and the changed PATH outlive the
  // server and client.
  std::unique_ptr<testing::GoloOnPath> peer_;
  std::string dir_, file_;
  std::unique_ptr<Server> server_;
  std::shared_ptr<Client> client_;
  Heard heard_;
  Context bg_ = Context::Background();
};

TEST_F(RealServer, HandshakeAndTheServersOwnRequests) {
  EXPECT_TRUE(client_->Ready());
  // Opening a document makes the server report what it learnt, once its requests for the
  // configuration and a registration were answered: seeing the reports means both got through.
  Open();
  ASSERT_TRUE(heard_.waitFor([&] { return heard_.logs.size() >= 3; })) << heard_.logs.size();
  std::lock_guard lock(heard_.mu);
  // The root and the client name are the last two arguments SetUp gave to StartServerCommand.
  EXPECT_EQ(heard_.logs[0], "root " + PathToURI(dir_ + "/project") + " client Zarvo Golo");
  EXPECT_EQ(heard_.logs[1], "configuration [{},{}]");
  EXPECT_EQ(heard_.logs[2], "registered");
}

TEST_F(RealServer, FullTextSyncAndDiagnostics) {
  Open();
  // The client reports diagnostics under the canonical path, so the map is looked up with that
  // form.
  const std::string path = CanonicalPath(file_);
  {
    std::lock_guard lock(heard_.mu);
    // Indexing a path that was never reported adds an empty list, so a wrong key fails this size
    // check instead of reading out of bounds.
    ASSERT_EQ(heard_.diagnostics[path].size(), 1u);
    const Diagnostic& d = heard_.diagnostics[path][0];
    EXPECT_EQ(d.Message, "bad word in version 1");
    EXPECT_EQ(d.Severity, SeverityError);
    EXPECT_EQ(d.Range.Start, (Position{5, 20}));  // in UTF-16 units, after the emoji
    EXPECT_EQ(UTF16ToRune(lastLine, d.Range.Start.Character), 19);
  }
  // Sends the whole new text, not a difference. The version rises to 2, which the server's message
  // repeats, and "bad" now starts the document, at 0:0.
  ASSERT_TRUE(client_->DidChange(file_, "bad start\nfunc ok\n"));
  ASSERT_TRUE(heard_.waitFor([&] { return heard_.published >= 2; }));
  {
    std::lock_guard lock(heard_.mu);
    ASSERT_EQ(heard_.diagnostics[path].size(), 1u);
    EXPECT_EQ(heard_.diagnostics[path][0].Message, "bad word in version 2");
    EXPECT_EQ(heard_.diagnostics[path][0].Range.Start, (Position{0, 0}));
  }
  ASSERT_TRUE(client_->DidChange(file_, "func ok\n"));
  ASSERT_TRUE(heard_.waitFor([&] { return heard_.published >= 3; }));
  {
    std::lock_guard lock(heard_.mu);
    // The key has held a diagnostic since the first publication, so an empty list here means that
    // the third one really cleared it.
    EXPECT_TRUE(heard_.diagnostics[path].empty());
  }
  ASSERT_TRUE(client_->DidSave(file_, "func ok\n"));
  ASSERT_TRUE(client_->FileCreated(dir_ + "/project/new.golo"));
  ASSERT_TRUE(client_->DidClose(file_));
  // Opening and the two changes account for three publications; the fourth has to follow the
  // notifications just sent.
  ASSERT_TRUE(heard_.waitFor([&] { return heard_.published >= 4; }));
}

TEST_F(RealServer, CompletionAndHover) {
  Open();
  auto items = client_->Complete(bg_, file_, 5, 5, lastLine);
  ASSERT_TRUE(items) << items.error().Message();
  std::map<std::string, CompletionItem> byLabel;
  for (const auto& item : *items) byLabel[item.Label] = item;
  ASSERT_TRUE(byLabel.contains("println"));
  EXPECT_EQ(byLabel["println"].Kind, KindFunction);
  // The insertion text is a snippet; with its placeholder marks taken out, the default argument
  // "value" stays as plain text.
  EXPECT_EQ(stripSnippetPlaceholders(byLabel["println"].Insertion()), "println(value)");
  EXPECT_TRUE(byLabel.contains("Shape") && byLabel.contains("width"));

  // The cursor on the "a" of "bad", rune 20, is UTF-16 column 21 for the server.
  auto hover = client_->Hover(bg_, file_, 5, 20, lastLine);
  ASSERT_TRUE(hover) << hover.error().Message();
  EXPECT_EQ(*hover, "**bad** at 5:21");
  hover = client_->Hover(bg_, file_, 1, 0, "  field width");  // on a blank: the server has nothing
  ASSERT_TRUE(hover);
  // No hover is a success with an empty string, not an error.
  EXPECT_EQ(*hover, "");
}

TEST_F(RealServer, Locations) {
  Open();
  const std::string uri = PathToURI(file_);
  // Ranges leave out their end: in "  field width" the name takes columns 8 to 12, so the end is
  // 13. In the println line it runs from 10 to 15, before the emoji, so runes and UTF-16 units
  // agree there.
  const Location declaration{uri, {{1, 8}, {1, 13}}};
  const Location use{uri, {{5, 10}, {5, 15}}};
  auto definition = client_->Definition(bg_, file_, 5, 12, lastLine);  // inside "width"
  ASSERT_TRUE(definition) << definition.error().Message();
  EXPECT_EQ(*definition, std::vector<Location>{declaration});
  auto withDeclaration = client_->References(bg_, file_, 5, 12, lastLine, true);
  ASSERT_TRUE(withDeclaration);
  EXPECT_EQ(*withDeclaration, (std::vector<Location>{declaration, use}));
  auto withoutDeclaration = client_->References(bg_, file_, 5, 12, lastLine, false);
  ASSERT_TRUE(withoutDeclaration);
  EXPECT_EQ(*withoutDeclaration, std::vector<Location>{use});
  auto implementations = client_->Implementation(bg_, file_, 1, 9, "  field width");
  ASSERT_TRUE(implementations);
  EXPECT_EQ(implementations->size(), 2u);
  auto typeDefinition = client_->TypeDefinition(bg_, file_, 1, 9, "  field width");
  ASSERT_TRUE(typeDefinition);
  // Nothing found is an empty list, not a failed request.
  EXPECT_TRUE(typeDefinition->empty());
}

TEST_F(RealServer, SymbolsNestedAndFlat) {
  Open();
  const std::string uri = PathToURI(file_);
  auto outline = client_->DocumentSymbols(bg_, file_);
  ASSERT_TRUE(outline) << outline.error().Message();
  // The outline comes in document order, parents before children. The fourth value is the nesting
  // depth: width is at 1 inside Shape, while Shape and area are at 0.
  std::vector<Symbol> want = {
      {"Shape", SymbolStruct, "", 0, {uri, {{0, 5}, {0, 10}}}},
      {"width", SymbolField, "Shape", 1, {uri, {{1, 8}, {1, 13}}}},
      {"height", SymbolField, "Shape", 1, {uri, {{2, 8}, {2, 14}}}},
      {"area", SymbolFunction, "", 0, {uri, {{3, 5}, {3, 9}}}},
      {"result", SymbolVariable, "area", 1, {uri, {{4, 6}, {4, 12}}}},
  };
  EXPECT_EQ(*outline, want);

  // The query matches inside names and without regard to place: Shape, width and height contain an
  // "h", area and result do not. This flat answer still names the container, but its depth is 0
  // throughout.
  auto found = client_->WorkspaceSymbols(bg_, "h");
  ASSERT_TRUE(found) << found.error().Message();
  std::vector<Symbol> flat = {
      {"Shape", SymbolStruct, "", 0, {uri, {{0, 5}, {0, 10}}}},
      {"width", SymbolField, "Shape", 0, {uri, {{1, 8}, {1, 13}}}},
      {"height", SymbolField, "Shape", 0, {uri, {{2, 8}, {2, 14}}}},
  };
  EXPECT_EQ(*found, flat);
}

// What a request's callback heard, for the test thread.
template <class T>
Result<T> answerOf(const std::function<Result<RequestID>(Answer<T>)>& ask) {
  // Shared with the callback because an answer may come after the wait below has given up and this
  // function has returned. Sharing also makes the lambda copyable, as std::function needs. The
  // callback may run only once: a second set_value would throw.
  auto promise = std::make_shared<std::promise<Result<T>>>();
  auto future = promise->get_future();
  auto id = ask([promise](Result<T> outcome) { promise->set_value(std::move(outcome)); });
  // A request that could not be sent returns its error at once instead of waiting out the 20
  // seconds.
  if (!id) return Fail(id.error());
  if (future.wait_for(20s) != std::future_status::ready) return Fail(Error("no answer"));
  return future.get();
}

TEST_F(RealServer, RenameAfterItsPreparation) {
  Open();
  const std::string uri = PathToURI(file_);
  EXPECT_TRUE(client_->Capabilities().PrepareRename);
  auto prepared = answerOf<std::optional<PrepareRename>>([&](auto cb) { return client_->PrepareRename(file_, 1, 9, "  field width", cb); });
  ASSERT_TRUE(prepared) << prepared.error().Message();
  ASSERT_TRUE(*prepared && (*prepared)->Range);
  EXPECT_EQ(*(*prepared)->Range, (Range{{1, 8}, {1, 13}}));
  EXPECT_EQ((*prepared)->Placeholder, "width");
  // Column 3 lies inside the word "field" (2 to 7), not the name, so the server refuses; its error
  // code and text must both reach the caller.
  auto refused = answerOf<std::optional<PrepareRename>>([&](auto cb) { return client_->PrepareRename(file_, 1, 3, "  field width", cb); });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(), "jsonrpc: peer error -32803: cannot rename the keyword field");

  auto edit = answerOf<WorkspaceEdit>([&](auto cb) { return client_->Rename(file_, 1, 9, "  field width", "size", cb); });
  ASSERT_TRUE(edit) << edit.error().Message();
  // Both edits are measured against the text before the rename, and carry version 1, the one Open
  // sent.
  EXPECT_EQ(*edit, (WorkspaceEdit{{DocumentEdit{uri, 1, {{{{1, 8}, {1, 13}}, "size"}, {{{5, 10}, {5, 15}}, "size"}}}}}));
}

TEST_F(RealServer, FormattingTheDocumentAndARange) {
  Open();
  auto whole = answerOf<std::vector<TextEdit>>([&](auto cb) { return client_->Format(file_, {2, false}, cb); });
  ASSERT_TRUE(whole) << whole.error().Message();
  std::vector<TextEdit> want = {{{{1, 0}, {1, 13}}, "\tfield width"}, {{{2, 0}, {2, 14}}, "\tfield height"},
                                {{{4, 0}, {4, 12}}, "\tvar result"}, {{{5, 0}, {5, 23}}, "\tprintln(width) \xf0\x9f\x98\x80 bad"}};
  EXPECT_EQ(*whole, want);
  auto part = answerOf<std::vector<TextEdit>>([&](auto cb) { return client_->FormatRange(file_, {{1, 0}, {2, 0}}, {2, false}, cb); });
  ASSERT_TRUE(part);
  EXPECT_EQ(*part, std::vector<TextEdit>(want.begin(), want.begin() + 2));
}

// The quick fix for the server's diagnostic, and a command whose edit the server asks the
// editor to apply, answered once it has been.
TEST_F(RealServer, CodeActionsAndTheEditsOfTheirCommands) {
  Open();
  const std::string uri = PathToURI(file_);
  Diagnostic bad;
  {
    std::lock_guard lock(heard_.mu);
    // Copied under the lock, so the rest of the test can use it without holding mu.
    bad = heard_.diagnostics[CanonicalPath(file_)].at(0);
  }
  auto actions = answerOf<std::vector<CodeAction>>([&](auto cb) { return client_->CodeActions(file_, bad.Range, {bad}, cb); });
  ASSERT_TRUE(actions) << actions.error().Message();
  ASSERT_EQ(actions->size(), 2u);
  const CodeAction& fix = (*actions)[0];
  EXPECT_EQ(fix.Title, "Replace bad with good");
  EXPECT_TRUE(fix.IsPreferred);
  // The diagnostic sent with the request comes back equal, so no field compared was lost on the
  // way there and back.
  EXPECT_EQ(fix.Diagnostics, std::vector<Diagnostic>{bad});
  ASSERT_TRUE(fix.Edit);
  EXPECT_EQ(*fix.Edit, (WorkspaceEdit{{DocumentEdit{uri, std::nullopt, {{bad.Range, "good"}}}}}));
  const CodeAction& shout = (*actions)[1];
  ASSERT_TRUE(shout.Command);

  std::vector<std::string> asked;
  // Runs while the command is still pending: the server finishes the command only after this
  // answer, so asked is filled before answerOf returns.
  client_->SetOnApplyEdit([&](const std::string& label, WorkspaceEdit edit, ApplyEditAnswer answer) {
    const auto& doc = std::get<DocumentEdit>(edit.Changes.at(0));
    asked.push_back(fmt::format("{} v{} {}", label, doc.Version.value_or(0), doc.Edits.at(0).NewText));
    answer(true, "");
  });
  auto ran = answerOf<Json>([&](auto cb) { return client_->ExecuteCommand(*shout.Command, cb); });
  ASSERT_TRUE(ran) << ran.error().Message();
  // The result repeats the true given to answer above.
  EXPECT_EQ(*ran, Json({{"applied", true}}));
  EXPECT_EQ(asked, std::vector<std::string>{"Shout v1 TYPE SHAPE"});
}

TEST_F(RealServer, SignatureHelpAndHighlights) {
  Open();
  const std::string uri = PathToURI(file_);
  EXPECT_EQ(client_->Capabilities().SignatureTriggers, (std::vector<std::string>{"(", ","}));
  // Rune 10 is just after the opening bracket. In the label "println(p1)" the parameter takes
  // columns 8 to 10, end left out.
  auto help = answerOf<SignatureHelp>([&](auto cb) { return client_->SignatureHelp(file_, 5, 10, lastLine, cb); });
  ASSERT_TRUE(help) << help.error().Message();
  EXPECT_EQ(*help, (SignatureHelp{{{"println(p1)", "calls println", {{"p1", 8, 10, ""}}, -1}}, 0, 0}));
  auto highlights = answerOf<std::vector<DocumentHighlight>>([&](auto cb) { return client_->DocumentHighlights(file_, 5, 12, lastLine, cb); });
  ASSERT_TRUE(highlights) << highlights.error().Message();
  EXPECT_EQ(*highlights, (std::vector<DocumentHighlight>{{{{1, 8}, {1, 13}}, HighlightWrite}, {{{5, 10}, {5, 15}}, HighlightRead}}));
}

TEST_F(RealServer, StopIsPolite) {
  // Taken before the stop, to look for the process afterwards.
  pid_t pid = server_->Pid();
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(server_->Stop(bg_));
  // The server left on "exit", well before any signal would have been sent.
  EXPECT_LT(std::chrono::steady_clock::now() - started, Timeouts{}.Exit);
  // Signal 0 delivers nothing and only checks that the process exists. ESRCH also shows that it
  // was reaped, since a zombie would still be found.
  EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH);
  // The client is shared and outlives the stop, but new requests fail with ErrClosed.
  EXPECT_TRUE(Is(client_->Hover(bg_, file_, 0, 0, "").error(), ErrClosed));
  // Leaves server_ null so that TearDown does not stop it a second time.
  server_.reset();
}

}  // namespace
}  // namespace zg::lsp
