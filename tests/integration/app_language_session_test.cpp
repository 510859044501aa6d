// The language session against the real server peer (golo_lsp_server.js): requests answered on
// the loop and cancelled at the server, and documents kept in step with the editor's text.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/language.hpp"
#include "app/language_test_support.hpp"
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
  ASSERT_TRUE(zg::testing::WaitUntil([&] { return !language_->Busy(); }));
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

}  // namespace
}  // namespace zg::app
