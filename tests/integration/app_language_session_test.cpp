// The language session against the real server peer (golo_lsp_server.js): requests answered on
// the loop and cancelled at the server, and documents kept in step with the editor's text.
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "app/language.hpp"
#include "app/language_test_support.hpp"
#include "buffer/buffer.hpp"
#include "lsp/columns.hpp"
#include "lsp/server.hpp"
#include "golo_peer.hpp"
#include "lsp/uri.hpp"
#include "platform/test_support.hpp"

namespace zg::app {
namespace {

using namespace std::chrono_literals;

class SessionWithServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto missing = zg::testing::GoloOnPath::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    peer_ = std::make_unique<zg::testing::GoloOnPath>();
    log_.emplace("GOLO_LSP_LOG", (peer_->Project() + "/server.log").c_str());
    file_ = peer_->Project() + "/a.golo";
  }
  void TearDown() override {
    if (language_) language_->Stop(Context());
  }

  // Starts the session and waits until it is ready.
  void Start() {
    language_ = std::make_unique<Language>(profile::Server{"golo", {"lsp"}, "get golo", {}}, "Zarvo Golo", [] {},
                                           loop_.Post());
    language_->Start(Context(), peer_->Project());
    ASSERT_TRUE(language_->Ready()) << language_->Status();
  }
  std::string serverLog() { return ReadFile(peer_->Project() + "/server.log").value_or(""); }

  std::unique_ptr<zg::testing::GoloOnPath> peer_;
  std::optional<zg::testing::ScopedEnv> log_;
  std::string file_;
  testing::PostedTasks loop_;
  std::unique_ptr<Language> language_;
};

TEST_F(SessionWithServer, ASlowRequestIsCancelledAtTheServer) {
  zg::testing::ScopedEnv slow("GOLO_LSP_SLOW_MS", "60000");
  Start();
  language_->DidOpen(file_, [] { return std::string("slow down\nfast one\n"); });
  std::vector<std::string> heard;
  auto slowRequest = language_->Complete(file_, 0, 4, "slow down", [&](auto outcome) {
    heard.push_back(outcome ? "slow answered" : "slow: " + outcome.error().Message());
  });
  // Cancelled once the server works on it (one still waiting in the server's queue is dropped
  // there without a word).
  ASSERT_TRUE(zg::testing::WaitUntil([&] { return serverLog().find("slow completion") != std::string::npos; }, 20s));
  language_->Cancel(slowRequest);
  ASSERT_TRUE(zg::testing::WaitUntil([&] { return serverLog().find("cancelled completion") != std::string::npos; }, 20s))
      << serverLog();

  language_->Complete(file_, 1, 4, "fast one", [&](auto outcome) {
    heard.push_back(outcome ? "fast: " + std::to_string(outcome->size()) + " items" : outcome.error().Message());
  });
  while (heard.empty() && loop_.RunNext()) {
  }
  // The document's words "down", "fast", "one", "slow" and the server's println.
  EXPECT_EQ(heard, std::vector<std::string>{"fast: 5 items"});
}

// Random edit scripts typed into a buffer, handed to the session as ranges a few at a time
// (as the editor does once a frame), with requests, reloads and a busy writer between them, to
// a server that applies incremental changes: the server must end with the buffer's exact text.
TEST_F(SessionWithServer, RandomEditsKeepAnIncrementalServerInStep) {
  zg::testing::ScopedEnv sync("GOLO_LSP_SYNC", "incremental");
  zg::testing::ScopedEnv echo("GOLO_LSP_ECHO", "/script");
  auto found = lsp::FindServer(profile::Server{"golo", {"lsp"}, "", {}});
  ASSERT_TRUE(found) << found.error().Message();
  auto server = lsp::StartServerCommand(Context(), *found, {"lsp"}, peer_->Project(), "Zarvo Golo");
  ASSERT_TRUE(server) << server.error().Message();
  auto client = (*server)->Client();
  ASSERT_EQ(client->Capabilities().Sync, lsp::SyncIncremental);
  // The text the server last said it holds, per document.
  std::mutex mu;
  std::map<std::string, std::string> held;
  client->SetOnLog([&](const std::string& message) {
    if (!message.starts_with("text ")) return;
    auto space = message.find(' ', 5);
    auto text = ParseJson(message.substr(space + 1));
    std::lock_guard lock(mu);
    held[message.substr(5, space - 5)] = text ? text->get<std::string>() : "<unreadable>";
  });
  language_ = std::make_unique<Language>(profile::Server{}, "Zarvo Golo", [] {}, loop_.Post());
  language_->Attach(client);

  const std::vector<std::string> pieces = {"x", "y z", "é", "\xf0\x9f\x98\x80", "\n", "ab\ncd", "", "\t", "世界\n", "\n\n"};
  const std::string busy = peer_->Project() + "/busy.golo";
  language_->DidOpen(busy, [] { return std::string(); });
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string path = fmt::format("{}/script{}.golo", peer_->Project(), seed);
    buffer::Buffer buf;
    buf.SetText(seed % 2 ? "func main\n  var \xf0\x9f\x98\x80 = 1\n" : "one line");
    language_->DidOpen(path, [&] { return buf.ValidText(); });
    auto whole = [&] { return buf.ValidText(); };
    for (int frame = 0; frame < 60; ++frame) {
      std::vector<lsp::ContentChange> changes;
      for (int n = 1 + pick(6); n > 0; --n) {
        buffer::Position a{pick(buf.LineCount()), 0}, b{pick(buf.LineCount()), 0};
        a.Col = pick(buf.LineLen(a.Line) + 1);
        b.Col = pick(buf.LineLen(b.Line) + 1);
        if (b.Before(a)) std::swap(a, b);
        if (pick(3) == 0) b = a;  // an insertion
        if (pick(4) == 0) b.Line = a.Line, b.Col = std::min(buf.LineLen(a.Line), a.Col + 1 + pick(3));  // a short deletion
        std::string text = pick(3) == 0 ? "" : pieces[static_cast<std::size_t>(pick(static_cast<int>(pieces.size())))];
        lsp::Range range{{a.Line, lsp::RuneToUTF16(buf.Line(a.Line), a.Col)}, {b.Line, lsp::RuneToUTF16(buf.Line(b.Line), b.Col)}};
        buf.ReplaceRange(a, b, text);
        changes.push_back({range, text});
      }
      language_->DidChange(path, std::move(changes), whole);
      // Between the frames: a request, a reload (never late on, so that a fault in the ranges
      // after it still shows), or a long text for the writer, which makes the next frames join.
      switch (pick(8)) {
        case 0: language_->Hover(path, 0, 0, buf.Line(0), [](const auto&) {}); break;
        case 1:
          if (frame < 20) language_->DidChange(path, whole);
          break;
        case 2:
        case 3: language_->DidChange(busy, [] { return std::string(2 << 20, 'b'); }); break;
        default: break;
      }
    }
    std::string uri = lsp::PathToURI(path), want = buf.ValidText();
    bool same = zg::testing::WaitUntil([&] {
      std::lock_guard lock(mu);
      return held[uri] == want;
    }, 20s);
    std::lock_guard lock(mu);
    ASSERT_TRUE(same) << "seed " << seed << "\nserver: " << Json(held[uri]).dump() << "\neditor: " << Json(want).dump();
  }
  language_->Stop(Context());
  EXPECT_TRUE((*server)->Stop(Context()));
}

}  // namespace
}  // namespace zg::app
