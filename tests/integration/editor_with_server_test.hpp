#pragma once
// A test of the editor with the integration tests' golo server on PATH, in a project holding
// shapes.golo: SetUp makes the project the working directory (or skips when the server is
// missing), StartEditor opens the file with the server, TearDown stops both and goes back.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "editor_with_server.hpp"
#include "golo_peer.hpp"

namespace zg::testing {

class EditorWithServerTest : public ::testing::Test {
 protected:
  explicit EditorWithServerTest(std::string source) : source_(std::move(source)) {}

  void SetUp() override {
    if (auto missing = GoloOnPath::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    peer_ = std::make_unique<GoloOnPath>();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(peer_->Project());
    file_ = peer_->Project() + "/shapes.golo";
    ASSERT_TRUE(WriteFileAtomic(file_, source_));
  }
  void TearDown() override {
    editor_.reset();
    if (peer_) std::filesystem::current_path(old_);
  }

  void StartEditor() {
    editor_ = std::make_unique<EditorWithServer>(peer_->Project(), file_);
    screen_ = editor_->screen.get();
    app_ = editor_->app.get();
  }
  // Turns the loop (duties, layout, drawing, queued events) until the condition holds.
  template <class Pred>
  bool turnUntil(Pred pred) {
    return editor_->TurnUntil(pred);
  }
  editor::View& view() { return *app_->activeView(); }
  void key(Key k, std::uint8_t mods = ModNone) { screen_->InjectKey(KeyEvent::Of(k, mods)); }
  void type(std::u32string_view text) { screen_->InjectText(text); }

  std::unique_ptr<GoloOnPath> peer_;
  std::filesystem::path old_;
  std::string file_;
  std::unique_ptr<EditorWithServer> editor_;
  MemoryScreen* screen_ = nullptr;
  app::App* app_ = nullptr;

 private:
  std::string source_;
};

}  // namespace zg::testing
