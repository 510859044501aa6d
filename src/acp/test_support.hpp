#pragma once
// Helpers for the tests of agent sessions: a scripted agent at the other end of a pair of pipes
// that the test drives message by message.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "acp/framing.hpp"
#include "jsonrpc/buffered_reader.hpp"
#include "jsonrpc/stream.hpp"
#include "jsonrpc/test_support.hpp"
#include "platform/test_support.hpp"
#include "platform/json.hpp"
#include "platform/process.hpp"

namespace zg::acp::testing {

using namespace std::chrono_literals;

using jsonrpc::testing::BytesStream;

// The agent's side of a session: the test reads what the editor sent with Next and answers
// with Send or Raw.
class ScriptedAgent {
 public:
  ScriptedAgent() {
    auto toEditor = MakePipe();
    auto fromEditor = MakePipe();
    EXPECT_TRUE(toEditor && fromEditor);
    editorSide_ = *jsonrpc::PipeStream::New(std::move(toEditor->Read), std::move(fromEditor->Write));
    agentSide_ = *jsonrpc::PipeStream::New(std::move(fromEditor->Read), std::move(toEditor->Write));
    reader_ = std::jthread([this] { read(); });
  }
  ~ScriptedAgent() { Hangup(); }

  // The stream to give the session.
  std::shared_ptr<jsonrpc::Stream> EditorSide() const { return editorSide_; }

  // The next message from the editor, or null after the timeout.
  Json Next(std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(mu_);
    if (!cv_.wait_for(lock, timeout, [&] { return !inbox_.empty(); })) return Json();
    Json j = std::move(inbox_.front());
    inbox_.pop_front();
    return j;
  }
  // The next message, which must be a request or notification of this method.
  Json Expect(const std::string& method) {
    Json j = Next();
    EXPECT_EQ(j.value("method", ""), method) << j.dump();
    return j;
  }
  // Whether nothing more arrives within the time.
  bool Quiet(std::chrono::milliseconds time = 200ms) {
    std::unique_lock lock(mu_);
    return !cv_.wait_for(lock, time, [&] { return !inbox_.empty(); });
  }

  void Raw(std::string_view bytes) { (void)agentSide_->Write(bytes); }
  void Send(const Json& message) { Raw(message.dump() + "\n"); }
  void Reply(const Json& request, const Json& result) {
    Send(Json{{"jsonrpc", "2.0"}, {"id", request["id"]}, {"result", result}});
  }
  void Notify(const std::string& method, const Json& params) {
    Send(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  // Sends a request of the agent and returns its id.
  int Request(const std::string& method, const Json& params) {
    int id = ++lastID_;
    Send(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    return id;
  }
  // The editor's reply to the agent's request id (other messages in between are kept).
  Json ReplyTo(int id) {
    for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
      std::unique_lock lock(mu_);
      for (auto it = inbox_.begin(); it != inbox_.end(); ++it) {
        if (!it->contains("method") && it->value("id", -1) == id) {
          Json j = std::move(*it);
          inbox_.erase(it);
          return j;
        }
      }
      cv_.wait_for(lock, 20ms);
    }
    return Json();
  }

  // Answers initialize and session/new the usual way.
  void Handshake(const Json& capabilities = Json::object(), const std::string& sessionID = "s1") {
    Reply(Expect("initialize"), Json{{"protocolVersion", 1},
                                     {"agentCapabilities", capabilities},
                                     {"agentInfo", {{"name", "scripted"}, {"version", "0.1"}}}});
    Reply(Expect("session/new"), Json{{"sessionId", sessionID}});
  }

  // The agent goes away: both of its ends close.
  void Hangup() {
    (void)agentSide_->Close();
    if (reader_.joinable()) reader_.join();
  }

 private:
  void read() {
    jsonrpc::BufferedReader reader(*agentSide_);
    Framing framing;
    for (;;) {
      auto line = framing.ReadMessage(reader);
      if (!line) return;
      auto j = ParseJson(*line);
      std::lock_guard lock(mu_);
      inbox_.push_back(j ? *j : Json("unparsable: " + *line));
      cv_.notify_all();
    }
  }

  std::shared_ptr<jsonrpc::PipeStream> editorSide_, agentSide_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Json> inbox_;
  int lastID_ = 100;
  std::jthread reader_;
};

using zg::testing::WaitUntil;

}  // namespace zg::acp::testing
