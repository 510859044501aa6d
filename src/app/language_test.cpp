// The language session against a server the test plays by hand: requests that go out behind
// the changes queued before them and are answered on the loop, cancellation, and what happens
// to requests when there is no server or it goes.
#include "app/language.hpp"

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "app/language_test_support.hpp"
#include "lsp/test_support.hpp"
#include "lsp/uri.hpp"
#include "platform/test_support.hpp"

namespace zg::app {
namespace {

using namespace std::chrono_literals;

// What the answers said, as they ran on the loop.
struct Answers {
  std::vector<std::string> heard;
  template <class T>
  Language::Answer<T> As(std::string name) {
    return [this, name](const Result<T>& outcome) {
      if (!outcome) {
        heard.push_back(name + ": " + outcome.error().Message());
        return;
      }
      heard.push_back(name + ": ok");
      if constexpr (std::is_same_v<T, std::vector<lsp::CompletionItem>>) {
        for (const auto& item : *outcome) heard.back() += " " + item.Label;
      }
    };
  }
};

class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override { Attach(); }

  // A session attached to a scripted server that has done its handshake.
  void Attach(const Json& capabilities = Json::object()) {
    language_.reset();
    server_ = std::make_unique<lsp::testing::ScriptedServer>();
    server_->Handshake(capabilities);
    lsp::Timeouts timeouts;
    timeouts.Exit = 100ms;  // how long stopping waits for a server that does not read
    language_ = std::make_unique<Language>(profile::Server{}, "Zarvo Golo", [] {}, loop_.Post(), timeouts);
    language_->Attach(server_->client);
  }
  void TearDown() override {
    if (language_) language_->Stop(Context());
  }

  // The next message the session wrote, skipping nothing.
  Json Next() { return server_->Next(); }
  // Text inserted at a position.
  static lsp::ContentChange insert(int line, int character, std::string text) {
    return {{{line, character}, {line, character}}, std::move(text)};
  }
  static Json changeJson(const lsp::ContentChange& c) { return {{"range", lsp::ToJson(c.Range)}, {"text", c.Text}}; }
  const Json incremental = {{"textDocumentSync", {{"openClose", true}, {"change", 2}}}};
  static Language::Text text(std::string t) {
    return [t] { return t; };
  }

  const std::string path_ = "/project/a.golo";
  testing::PostedTasks loop_;
  Answers answers_;
  std::unique_ptr<lsp::testing::ScriptedServer> server_;
  std::unique_ptr<Language> language_;
};

TEST_F(LanguageTest, ARequestGoesOutBehindTheChangesBeforeItAndIsAnsweredOnTheLoop) {
  language_->DidOpen(path_, text("one"));
  language_->DidChange(path_, text("two"));
  auto id = language_->Complete(path_, 0, 3, "two", answers_.As<std::vector<lsp::CompletionItem>>("complete"));
  language_->DidChange(path_, text("three"));
  EXPECT_NE(id, 0u);

  EXPECT_EQ(Next()["method"], "textDocument/didOpen");
  Json change = Next();
  EXPECT_EQ(change["params"]["contentChanges"][0]["text"], "two");
  Json request = Next();
  EXPECT_EQ(request["method"], "textDocument/completion");
  EXPECT_EQ(Next()["params"]["contentChanges"][0]["text"], "three");
  server_->Reply(request, Json::array({{{"label", "twelve"}}}));

  // The answer waits for the loop.
  ASSERT_TRUE(zg::testing::WaitUntil([&] { return loop_.Waiting() > 0; }));
  EXPECT_TRUE(answers_.heard.empty());
  ASSERT_TRUE(loop_.RunNext());
  EXPECT_EQ(answers_.heard, std::vector<std::string>{"complete: ok twelve"});
}

// A request cancelled before the server was asked never goes out; one cancelled after is
// cancelled at the server too; one whose answer was already on its way to the loop is dropped
// there. None of them is answered.
TEST_F(LanguageTest, ACancelledRequestIsNeverAnswered) {
  // A text larger than the pipe holds keeps the writer busy until the server reads it, so the
  // first request is still queued when it is cancelled.
  std::string large(1 << 20, 'x');
  language_->DidOpen(path_, text(large));
  ASSERT_TRUE(zg::testing::WaitUntil([&] { return server_->Hears(); }));
  auto unsent = language_->Hover(path_, 0, 0, "x", answers_.As<std::string>("unsent"));
  language_->Cancel(unsent);
  auto sent = language_->Definition(path_, 0, 0, "x", answers_.As<std::vector<lsp::Location>>("sent"));
  EXPECT_EQ(Next()["method"], "textDocument/didOpen");
  Json definition = Next();
  ASSERT_EQ(definition["method"], "textDocument/definition");  // the hover never went out
  language_->Cancel(sent);
  EXPECT_EQ(Next(), Json({{"jsonrpc", "2.0"}, {"method", "$/cancelRequest"}, {"params", {{"id", definition["id"]}}}}));
  server_->Reply(definition, nullptr);
  ASSERT_TRUE(loop_.RunNext());  // the cancellation's own end, which answers nobody

  auto late = language_->References(path_, 0, 0, "x", answers_.As<std::vector<lsp::Location>>("late"));
  Json references = Next();
  server_->Reply(references, Json::array());
  ASSERT_TRUE(zg::testing::WaitUntil([&] { return loop_.Waiting() > 0; }));
  language_->Cancel(late);  // its answer is posted, not yet run
  language_->Cancel(late);  // twice is nothing more

  auto answered = language_->WorkspaceSymbols("x", answers_.As<std::vector<lsp::Symbol>>("answered"));
  // When the answer to References came back before the writer noted the request as sent, the
  // cancel of it still goes to the server, harmlessly; the symbols request follows.
  Json symbols = Next();
  if (symbols.value("method", "") == "$/cancelRequest") symbols = Next();
  ASSERT_EQ(symbols.value("method", ""), "workspace/symbol");
  server_->Reply(symbols, Json::array());
  while (answers_.heard.empty() && loop_.RunNext()) {
  }
  EXPECT_EQ(answers_.heard, std::vector<std::string>{"answered: ok"});
  language_->Cancel(answered);  // after its answer: ignored
  ASSERT_FALSE(loop_.RunNext(50ms));
}

// A document event that does not reach the server puts the session out of step with it: the
// status says so, and the document's next change sends its whole text instead of its ranges,
// or opens it again when the server never had it. Versions go on increasing; the status
// recovers once the server has the text again, and ranges go again after that.
TEST_F(LanguageTest, AFailedNotificationIsFollowedByTheWholeText) {
  Attach(incremental);
  const std::string other = "/project/b.golo";
  auto waitStatus = [&](const std::string& want) {
    EXPECT_TRUE(zg::testing::WaitUntil([&] { return language_->Status() == want; })) << language_->Status();
  };
  const std::string outOfStep = "LSP: the server is out of step with a.golo: lsp: writing the header: write: broken pipe";
  language_->DidOpen(path_, text("one"));
  EXPECT_EQ(Next()["method"], "textDocument/didOpen");

  // A lost change.
  server_->wire->FailNextMessage();
  language_->DidChange(path_, {insert(0, 3, "two")}, text("onetwo"));
  waitStatus(outOfStep);
  language_->DidChange(path_, {insert(0, 6, "three")}, text("onetwothree"));
  Json change = Next();
  EXPECT_EQ(change["params"]["textDocument"]["version"], 3);
  EXPECT_EQ(change["params"]["contentChanges"], Json::array({{{"text", "onetwothree"}}}));
  waitStatus("LSP: ready");
  language_->DidChange(path_, {insert(0, 0, ">")}, text(">onetwothree"));
  EXPECT_EQ(Next()["params"]["contentChanges"][0]["text"], ">");

  // A lost save.
  server_->wire->FailNextMessage();
  language_->DidSave(path_, text(">onetwothree"));
  waitStatus(outOfStep);
  language_->DidChange(path_, {insert(0, 0, "4")}, text("4>onetwothree"));
  EXPECT_EQ(Next()["params"]["contentChanges"], Json::array({{{"text", "4>onetwothree"}}}));
  waitStatus("LSP: ready");

  // A lost open: the server never had the document, so its next change opens it.
  server_->wire->FailNextMessage();
  language_->DidOpen(other, text("bee"));
  waitStatus("LSP: the server is out of step with b.golo: lsp: writing the header: write: broken pipe");
  EXPECT_FALSE(language_->Knows(other));
  language_->DidChange(other, {insert(0, 3, " two")}, text("bee two"));
  Json open = Next();
  EXPECT_EQ(open["method"], "textDocument/didOpen");
  EXPECT_EQ(open["params"]["textDocument"]["text"], "bee two");
  EXPECT_EQ(open["params"]["textDocument"]["version"], 1);
  EXPECT_TRUE(language_->Knows(other));
  waitStatus("LSP: ready");
}

// Changes given while the writer is busy join the change of their document still queued, up
// to the nearest request, and go as ranges to a server that wants them and as the newest whole
// text to one that does not.
TEST_F(LanguageTest, QueuedChangesJoinUpToTheNextRequest) {
  struct Case {
    Json capabilities;
    bool ranges;
  } cases[] = {{incremental, true}, {Json{{"textDocumentSync", 1}}, false}, {Json::object(), false}};
  for (const auto& c : cases) {
    Attach(c.capabilities);
    const std::string other = "/project/b.golo";
    language_->DidOpen(other, text(std::string(1 << 20, 'x')));  // holds the writer up
    ASSERT_TRUE(zg::testing::WaitUntil([&] { return server_->Hears(); }));
    language_->DidChange(path_, {insert(0, 0, "a")}, text("a"));
    language_->DidChange(other, {insert(0, 0, "o")}, text("o"));
    language_->DidChange(path_, {insert(0, 1, "b"), insert(0, 2, "c")}, text("abc"));
    language_->Hover(path_, 0, 1, "abc", answers_.As<std::string>("hover"));
    language_->DidChange(path_, {insert(0, 3, "d")}, text("abcd"));

    EXPECT_EQ(Next()["method"], "textDocument/didOpen");
    Json first = Next(), second = Next(), hover = Next(), third = Next();
    EXPECT_EQ(first["params"]["textDocument"], Json({{"uri", lsp::PathToURI(path_)}, {"version", 1}}));
    EXPECT_EQ(second["params"]["textDocument"]["uri"], lsp::PathToURI(other));
    EXPECT_EQ(hover["method"], "textDocument/hover");
    EXPECT_EQ(third["params"]["textDocument"]["version"], 2);
    if (c.ranges) {
      EXPECT_EQ(first["params"]["contentChanges"],
                Json::array({changeJson(insert(0, 0, "a")), changeJson(insert(0, 1, "b")), changeJson(insert(0, 2, "c"))}));
      EXPECT_EQ(third["params"]["contentChanges"], Json::array({changeJson(insert(0, 3, "d"))}));
    } else {
      EXPECT_EQ(first["params"]["contentChanges"], Json::array({{{"text", "abc"}}}));
      EXPECT_EQ(third["params"]["contentChanges"], Json::array({{{"text", "abcd"}}}));
    }
  }
}

// A server that has fallen far behind gets the whole text instead of more ranges than it
// could apply faster; so does a change known only by its result (a reload).
TEST_F(LanguageTest, TooManyQueuedChangesOrAReloadSendTheWholeText) {
  Attach(incremental);
  language_->DidOpen("/project/big.golo", text(std::string(1 << 20, 'x')));
  ASSERT_TRUE(zg::testing::WaitUntil([&] { return server_->Hears(); }));
  std::string typed;
  for (std::size_t i = 0; i <= Language::maxQueuedChanges; ++i) {
    typed += 'k';
    language_->DidChange(path_, {insert(0, static_cast<int>(i), "k")}, text(typed));
  }
  language_->Hover(path_, 0, 0, "", answers_.As<std::string>("barrier"));
  language_->DidChange(path_, text("reloaded"));
  EXPECT_EQ(Next()["method"], "textDocument/didOpen");
  EXPECT_EQ(Next()["params"]["contentChanges"], Json::array({{{"text", typed}}}));
  EXPECT_EQ(Next()["method"], "textDocument/hover");
  EXPECT_EQ(Next()["params"]["contentChanges"], Json::array({{{"text", "reloaded"}}}));
}

// The requests only some servers offer go out like the others, and are answered with
// ErrNotOffered, on the loop, by a session whose server does not offer them.
TEST_F(LanguageTest, RequestsSomeServersOfferAreAnsweredOnTheLoop) {
  auto rename = answers_.As<lsp::WorkspaceEdit>("rename");
  language_->Rename(path_, 0, 0, "x", "y", rename);
  ASSERT_TRUE(loop_.RunNext());
  EXPECT_EQ(answers_.heard, std::vector<std::string>{"rename: lsp: the server does not offer textDocument/rename"});

  Attach({{"renameProvider", true}, {"signatureHelpProvider", {{"triggerCharacters", {"("}}}}});
  EXPECT_TRUE(language_->Capabilities().Rename);
  EXPECT_EQ(language_->Capabilities().SignatureTriggers, std::vector<std::string>{"("});
  answers_.heard.clear();
  language_->DidOpen(path_, text("x"));
  language_->Rename(path_, 0, 0, "x", "y", rename);
  EXPECT_EQ(Next()["method"], "textDocument/didOpen");
  server_->Answer("textDocument/rename", {{"changes", {{lsp::PathToURI(path_), Json::array()}}}});
  ASSERT_TRUE(loop_.RunNext());
  EXPECT_EQ(answers_.heard, std::vector<std::string>{"rename: ok"});
}

// An edit the server asks for is handed to the loop; the answer given there reaches the
// server through the writer. Without a receiver the server hears nothing was applied.
TEST_F(LanguageTest, TheServersEditsAreAppliedOnTheLoop) {
  auto ask = [&](int id) {
    server_->Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", "workspace/applyEdit"},
                   {"params", {{"label", "Fix"}, {"edit", {{"changes", {{"file:///p/a.golo", Json::array()}}}}}}}});
  };
  ask(1);
  ASSERT_TRUE(loop_.RunNext());
  EXPECT_EQ(Next(), Json({{"jsonrpc", "2.0"}, {"id", 1}, {"result", {{"applied", false}, {"failureReason", "the editor applies no edits"}}}}));

  std::vector<std::string> applied;
  lsp::ApplyEditAnswer later;
  language_->SetOnApplyEdit([&](const std::string& label, lsp::WorkspaceEdit edit, lsp::ApplyEditAnswer answer) {
    applied.push_back(label + " " + std::to_string(edit.Changes.size()));
    later = std::move(answer);
  });
  ask(2);
  ASSERT_TRUE(loop_.RunNext());
  EXPECT_EQ(applied, std::vector<std::string>{"Fix 1"});
  later(true, "");
  EXPECT_EQ(Next(), Json({{"jsonrpc", "2.0"}, {"id", 2}, {"result", {{"applied", true}}}}));
}

TEST_F(LanguageTest, WithoutAServerRequestsAreAnsweredOnTheLoop) {
  testing::PostedTasks loop;
  Language off(profile::Server{}, "Zarvo Golo", [] {}, loop.Post());
  off.DocumentSymbols(path_, answers_.As<std::vector<lsp::Symbol>>("symbols"));
  EXPECT_TRUE(answers_.heard.empty());
  ASSERT_TRUE(loop.RunNext());
  EXPECT_EQ(answers_.heard, std::vector<std::string>{"symbols: lsp: the server is not ready yet"});

  // When the server goes, what it was asked ends with the connection, and what was still
  // queued is answered too.
  std::string large(1 << 20, 'x');
  language_->DidOpen(path_, text(large));
  language_->Hover(path_, 0, 0, "x", answers_.As<std::string>("queued"));
  ASSERT_TRUE(zg::testing::WaitUntil([&] { return server_->Hears(); }));  // the writer is stuck in the text
  answers_.heard.clear();
  language_->Stop(Context());
  while (answers_.heard.empty() && loop_.RunNext()) {
  }
  ASSERT_EQ(answers_.heard.size(), 1u);
  EXPECT_EQ(answers_.heard[0], "queued: jsonrpc: connection closed");
}

}  // namespace
}  // namespace zg::app
