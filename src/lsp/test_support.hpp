#pragma once
// A client wired to a scripted server on the other end of two pipes, for the tests of the
// client and of those who use one. The test plays the server by hand: it reads what the client
// sent and answers; the client's reading loop runs on a thread of its own.

#include <poll.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "lsp/client.hpp"
#include "lsp/framing.hpp"

namespace zg::lsp::testing {

// The client's end of the pipes, whose next writes can be made to fail as a broken pipe would,
// without a byte reaching the server.
class FailingWrites final : public jsonrpc::Stream {
 public:
  explicit FailingWrites(std::shared_ptr<jsonrpc::Stream> stream) : stream_(std::move(stream)) {}
  Result<std::size_t> Read(char* data, std::size_t size) override { return stream_->Read(data, size); }
  Result<void> Write(std::string_view data) override {
    if (failing_ > 0) {
      --failing_;
      return Fail(Error("write: broken pipe"));
    }
    return stream_->Write(data);
  }
  Result<void> Close() override { return stream_->Close(); }
  // The next message fails (the framing writes its header first, so one failed write is one
  // lost message).
  void FailNextMessage() { failing_ = 1; }

 private:
  std::shared_ptr<jsonrpc::Stream> stream_;
  std::atomic<int> failing_{0};
};

class ScriptedServer {
 public:
  explicit ScriptedServer(Timeouts timeouts = {}, std::string root = "/project") {
    auto toClient = MakePipe();
    auto toServer = MakePipe();
    hearing_ = toServer->Read.Get();
    auto ours = jsonrpc::PipeStream::New(std::move(toClient->Read), std::move(toServer->Write));
    auto theirs = jsonrpc::PipeStream::New(std::move(toServer->Read), std::move(toClient->Write));
    server_ = *theirs;
    reader_ = std::make_unique<jsonrpc::BufferedReader>(*server_);
    wire = std::make_shared<FailingWrites>(*ours);
    client = std::make_shared<Client>(wire, std::move(root), "Zarvo Golo", timeouts);
    runner_ = std::jthread([this] { runResult_ = client->Run(); });
  }
  ~ScriptedServer() { (void)Join(); }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  // The next message the client sent, as its raw body, or "<error text>" once it closed.
  std::string NextRaw() {
    auto body = Framing().ReadMessage(*reader_);
    return body ? *body : "<" + body.error().Message() + ">";
  }
  Json Next() {
    std::string raw = NextRaw();
    auto parsed = ParseJson(raw);
    EXPECT_TRUE(parsed) << raw;
    return parsed.value_or(Json());
  }
  void Send(const Json& message) { EXPECT_TRUE(Framing().WriteMessage(*server_, message.dump())); }
  void SendRaw(std::string_view bytes) { EXPECT_TRUE(server_->Write(bytes)); }
  void Reply(const Json& request, const Json& result) {
    Send({{"jsonrpc", "2.0"}, {"id", request["id"]}, {"result", result}});
  }
  // Answers the next message, which must be a request for method, with result; gives the
  // request.
  Json Answer(std::string_view method, const Json& result) {
    Json request = Next();
    EXPECT_EQ(request.value("method", ""), method);
    Reply(request, result);
    return request;
  }
  // The handshake, answered with the server's capabilities.
  void Handshake(const Json& capabilities = Json::object()) {
    auto done = std::async(std::launch::async, [&] { return client->Initialize(Context::Background()); });
    Answer("initialize", {{"capabilities", capabilities}});
    EXPECT_EQ(Next(), Json({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", Json::object()}}));
    EXPECT_TRUE(done.get());
    EXPECT_TRUE(client->Ready());
  }
  // Whether the client has begun writing something the server has not read yet; with a
  // message larger than the pipe holds, the client's writer is then blocked in it.
  bool Hears() const {
    pollfd p{hearing_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }
  // Closes the server's end: the client's reading sees the stream end.
  void HangUp() { EXPECT_TRUE(server_->Close()); }
  // Hangs up and waits for the client's reading loop; gives what it ended with.
  Result<void> Join() {
    (void)server_->Close();
    if (runner_.joinable()) runner_.join();
    return runResult_;
  }

  std::shared_ptr<Client> client;
  std::shared_ptr<FailingWrites> wire;  // the client's end

 private:
  std::shared_ptr<jsonrpc::PipeStream> server_;
  int hearing_ = -1;  // the server's reading descriptor, owned by server_
  std::unique_ptr<jsonrpc::BufferedReader> reader_;
  std::jthread runner_;
  Result<void> runResult_;
};

}  // namespace zg::lsp::testing
